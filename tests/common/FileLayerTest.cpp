// The file layer against hostile names and links: every byte outside the target survives.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/RestoreWriter.h"
#include "common/ProgramState.h"
#include "ui/UiHost.h"

using namespace testing_support;

namespace {

// Fixture for the file-layer checks. Every path is built under Dir(), and the helpers below only
// record what files::WalkTree hands out, so each check judges the walk by its output alone.
class FileLayerTest : public SweeporaTest {
 protected:
  // Every path the walk hands out, in order; folders end in "\".
  std::vector<std::wstring> Walk(const std::wstring& root, size_t* unjoinable = nullptr) {
    // Entries are kept exactly in the order handed out, duplicates included, because the ordering
    // checks compare positions in this vector.
    std::vector<std::wstring> seen;
    // Returning Continue for every entry lets the walk cover the whole tree. unjoinable stays null
    // when a caller does not count the names the walk passed over.
    files::WalkTree(
        root, [&](const files::Listed& e) { seen.push_back(e.path); return files::Visit::Continue; }, unjoinable);
    return seen;
  }
  // A plain linear search; where an entry stands is checked separately when it matters.
  static bool Has(const std::vector<std::wstring>& v, const std::wstring& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
};

// Literal turns a full drive path into its "\\?\" form and keeps a trailing dot, as in "C:\a\b."
// to "\\?\C:\a\b.". A share gains "UNC\", and a path already literal is kept. Relative,
// drive-relative, rootless and "\\.\" device forms all come back empty, which is how refusal
// shows.
TEST_F(FileLayerTest, LiteralFormsAndJoinableNames) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\a\\b.", L"\\\\?\\C:\\a\\b."},
      {L"\\\\srv\\share\\x", L"\\\\?\\UNC\\srv\\share\\x"},
      {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
      {L"", L""},
      {L"a\\b", L""},
      {L"C:a", L""},
      {L"\\a", L""},
      {L"\\\\.\\C:\\x", L""},
  };
  // Narrow turns the wide input into text for the failure message, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(files::Literal(c.in), c.out) << Narrow(c.in);
  // Refused names: empty, "." and "..", any name holding "\" or "/", and one holding a control
  // character.
  for (const wchar_t* bad : {L"", L".", L"..", L"..\\", L"a\\b", L"a/b", L"a\x01"})
    EXPECT_FALSE(files::IsJoinableName(bad)) << Narrow(bad);
  // Trailing dots and spaces, a name of only dots, a leading dot and non-ASCII letters all stay
  // joinable, so entries with such names remain reachable through their literal path.
  for (const wchar_t* good : {L"a.", L"a ", L"...", L".x", L"\x00e9t\x00e9"})
    EXPECT_TRUE(files::IsJoinableName(good)) << Narrow(good);
}

TEST_F(FileLayerTest, WalkKeepsTrailingDotsAndPassesOverNamesThatCannotBeJoined) {
  const std::wstring root = Dir() + L"walk\\";
  MakeDirs(root + L"sub\\");
  // Only the "\\?\" form can create a name ending in a dot; through an ordinary path the dot would
  // be trimmed and this would write "ledger" instead.
  WriteBytes(L"\\\\?\\" + root + L"ledger.", "");
  // A same-named file without the dot, holding bytes, so any mix-up between the two names shows in
  // a read.
  WriteBytes(root + L"ledger", "full");
  WriteBytes(root + L"sub\\x.tmp", "x");
  // MakeUnixEntry makes entries whose names contain a backslash, which cannot be joined into a
  // Windows path. The walk must count both of them as unjoinable, which is the 2 checked below.
  ASSERT_TRUE(MakeUnixEntry(root, "..\\", false));
  ASSERT_TRUE(MakeUnixEntry(root, "a\\b", true));
  size_t unjoinable = 0;
  auto seen = Walk(root, &unjoinable);
  EXPECT_TRUE(Has(seen, root + L"ledger."));
  EXPECT_TRUE(Has(seen, root + L"ledger"));
  EXPECT_TRUE(Has(seen, root + L"sub\\"));
  EXPECT_TRUE(Has(seen, root + L"sub\\x.tmp"));
  EXPECT_EQ(unjoinable, 2u);
  // Had "..\" been joined onto root, a path climbing above root would appear here; none may.
  for (const auto& p : seen) EXPECT_EQ(p.find(L"..\\"), std::wstring::npos) << Narrow(p);
  // Files of a folder come before its subfolders' contents.
  auto pos = [&](const std::wstring& p) { return std::find(seen.begin(), seen.end(), p) - seen.begin(); };
  EXPECT_LT(pos(root + L"ledger"), pos(root + L"sub\\"));
  EXPECT_LT(pos(root + L"sub\\"), pos(root + L"sub\\x.tmp"));
}

TEST_F(FileLayerTest, WalkNeverEntersALinkMetBelowItsRoot) {
  const std::wstring root = Dir() + L"w\\";
  const std::wstring outside = Dir() + L"outside\\";
  MakeDirs(root);
  MakeDirs(outside + L"tree\\");
  WriteBytes(outside + L"tree\\precious.txt", "precious");
  // A folder link inside root that leads to a tree outside it; the walk may report the link but
  // must never go through it.
  ASSERT_TRUE(MakeLink(root + L"link", outside + L"tree", true));
  // An empty look-alike beside the link: "link." must never lead into "link".
  MakeDirs(L"\\\\?\\" + root + L"link.\\");
  auto seen = Walk(root);
  EXPECT_TRUE(Has(seen, root + L"link\\"));   // reported, so it can be removed as a link
  EXPECT_TRUE(Has(seen, root + L"link.\\"));
  // Nothing from outside\tree may show up, whether reached through "link" or through its
  // look-alike "link.".
  for (const auto& p : seen) EXPECT_EQ(p.find(L"precious"), std::wstring::npos) << Narrow(p);
  // A root behind a link is walked (a junction on the way to a profile is
  // common), but never a link met below it.
  EXPECT_TRUE(Has(Walk(root + L"link\\"), root + L"link\\precious.txt"));
  // An empty root, a relative root, a bare drive and a drive-relative root each make WalkTree
  // return false.
  for (const wchar_t* bad : {L"", L"rel\\", L"C:", L"C:x\\"})
    EXPECT_FALSE(files::WalkTree(bad, [](const files::Listed&) { return files::Visit::Continue; })) << Narrow(bad);
}

TEST_F(FileLayerTest, DeleteActsOnTheNameGivenAndNeverThroughALink) {
  const std::wstring d = Dir();
  WriteBytes(L"\\\\?\\" + d + L"ledger.", "");
  WriteBytes(d + L"ledger", "full");
  WriteBytes(d + L"target.txt", "precious");
  ASSERT_TRUE(MakeLink(d + L"filelink.txt", d + L"target.txt", false));
  WriteBytes(d + L"ro.txt", "r");
  // The read-only attribute is set here so that the delete further down has to get past it.
  SetFileAttributesW((d + L"ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  // why is reused across the calls below; each refusal is read right after the call that set it.
  files::Refusal why{};
  // Only the trailing-dot file goes; "ledger", with its bytes, is a different file and must stay.
  EXPECT_TRUE(files::DeleteFileNow(d + L"ledger.", &why));
  EXPECT_EQ(ReadBytes(d + L"ledger"), "full");
  EXPECT_FALSE(Exists(L"\\\\?\\" + d + L"ledger."));

  // Either outcome is allowed here. What must hold is that target.txt keeps its bytes, and that
  // any refusal is reported as Link.
  bool linkGone = files::DeleteFileNow(d + L"filelink.txt", &why);
  EXPECT_EQ(ReadBytes(d + L"target.txt"), "precious");
  if (!linkGone) {
    EXPECT_EQ(why, files::Refusal::Link);
  }

  EXPECT_TRUE(files::DeleteFileNow(d + L"ro.txt", &why));
  EXPECT_FALSE(files::DeleteFileNow(d + L"missing.txt", &why));
  EXPECT_EQ(why, files::Refusal::Missing);
  // A relative name is refused as BadName rather than resolved against the current folder.
  EXPECT_FALSE(files::DeleteFileNow(L"relative.txt", &why));
  EXPECT_EQ(why, files::Refusal::BadName);
}

TEST_F(FileLayerTest, FolderRemovalTakesOnlyEmptyFoldersAndNeverATarget) {
  const std::wstring d = Dir();
  MakeDirs(d + L"empty\\");
  MakeDirs(d + L"full\\");
  WriteBytes(d + L"full\\f.txt", "f");
  MakeDirs(d + L"emptytarget\\");
  ASSERT_TRUE(MakeLink(d + L"dirlink", d + L"emptytarget", true));
  EXPECT_TRUE(files::RemoveEmptyFolder(d + L"empty\\"));
  // A folder that still holds a file is refused, and the file inside it stays.
  EXPECT_FALSE(files::RemoveEmptyFolder(d + L"full\\"));
  EXPECT_TRUE(Exists(d + L"full\\f.txt"));
  // The result is not checked, since removing the link itself and refusing are both acceptable.
  // Only the empty folder the link leads to must survive.
  files::RemoveEmptyFolder(d + L"dirlink\\");
  EXPECT_TRUE(Exists(d + L"emptytarget"));
}

TEST_F(FileLayerTest, ReplacingWriteNeverWritesThroughALink) {
  const std::wstring d = Dir();
  // The first call creates the file and the second replaces it; afterwards the file holds only the
  // last text.
  EXPECT_TRUE(files::WriteFileReplacing(d + L"list.txt", "one"));
  EXPECT_TRUE(files::WriteFileReplacing(d + L"list.txt", "two"));
  EXPECT_EQ(ReadBytes(d + L"list.txt"), "two");
  WriteBytes(d + L"target.txt", "precious");
  ASSERT_TRUE(MakeLink(d + L"link.txt", d + L"target.txt", false));
  // A link standing at the target name makes the write fail, and the file it leads to keeps its
  // bytes.
  EXPECT_FALSE(files::WriteFileReplacing(d + L"link.txt", "evil"));
  EXPECT_EQ(ReadBytes(d + L"target.txt"), "precious");
  // A link where the new text is first written is never written through: the
  // write fails and both files keep their bytes.
  ASSERT_TRUE(MakeLink(d + L"list.txt.new~", d + L"target.txt", false));
  EXPECT_FALSE(files::WriteFileReplacing(d + L"list.txt", "three"));
  EXPECT_EQ(ReadBytes(d + L"list.txt"), "two");
  EXPECT_EQ(ReadBytes(d + L"target.txt"), "precious");
  // The planted link is taken away before the next case.
  RemoveLink(d + L"list.txt.new~");
  // A half file left there by a write that ended early gives way.
  WriteBytes(d + L"other.txt.new~", "half");
  // A stale "other.txt.new~" does not block the write; it is replaced, and the final file gets the
  // new text.
  EXPECT_TRUE(files::WriteFileReplacing(d + L"other.txt", "four"));
  EXPECT_EQ(ReadBytes(d + L"other.txt"), "four");
}

}  // namespace

// Where the platform's final-path query gives up (Wine: past about 260
// characters), the layer still finds where a handle is: a long name is removed
// and walked, never taken for a link.
TEST_F(FileLayerTest, LongNamesAndPathsAreRemovedAndWalkedNeverTakenForLinks) {
  // 251 'n' characters plus ".tmp" make 255 characters, the longest single name NTFS accepts.
  const std::wstring longName = std::wstring(251, L'n') + L".tmp";  // 255 characters
  // Two 120-character folders push every path below deep past 260 characters.
  const std::wstring deep = Dir() + std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b') + L"\\";
  const std::vector<std::wstring> paths = {Dir() + longName, deep + L"f.tmp", deep + longName};
  // This guards the premise: without a path longer than 300 characters, the case would test
  // nothing unusual.
  ASSERT_GT(paths[1].size(), 300u);
  State().removal.BackupFolder = Dir() + L"backup\\";
  MakeDirs(State().removal.BackupFolder);
  // Method 2, the recycle bin, is left out; plain delete, overwrite and backup each remove every
  // path.
  for (uint8_t method : {1, 3, 4}) {
    for (const std::wstring& path : paths) {
      // The listed case passes the walk's record and true; the by-name case passes null and false.
      // This way both ways of checking a file are exercised.
      for (bool listed : {true, false}) {
        SCOPED_TRACE("method " + std::to_string(method) + (listed ? ", listed, " : ", by name, ") +
                     std::to_string(path.size()) + " characters");
        // The file is written anew each round, because the round before removed it.
        WriteBytes(path, "junk");
        files::Seen seen;
        // The record is fetched by walking from Dir(). This also proves the walk reaches long
        // names and gives them a known record.
        files::WalkTree(Dir(), [&](const files::Listed& e) {
          if (e.path == path) seen = e.seen;
          return files::Visit::Continue;
        });
        // A default Seen has known false, so this catches a walk that passed the path by.
        ASSERT_TRUE(seen.known) << "the walk did not reach it";
        State().removal.DeleteMethod = method;
        RemovalOutcome outcome;
        EXPECT_TRUE(RemoveFile(path, listed ? &seen : nullptr, listed, &outcome)) << Narrow(files::RefusalText(outcome.why));
        EXPECT_FALSE(Exists(path));
      }
    }
  }
  // Called once all the method-4 rounds are over, before the direct deletes below.
  FinishBackupArchive();
  for (const std::wstring& path : paths) {
    WriteBytes(path, "junk");
    files::Refusal why = files::Refusal::None;
    // DeleteFileNow is applied to the same long paths directly, without going through RemoveFile.
    EXPECT_TRUE(files::DeleteFileNow(path, &why)) << Narrow(files::RefusalText(why));
    EXPECT_FALSE(Exists(path));
  }
  // deep held only files that are gone now, so it is empty and must go; the folder of 'a's above
  // it stays.
  EXPECT_TRUE(files::RemoveEmptyFolder(deep));
}

// A restore replaces an existing file whose path is longer than 260 characters.
TEST_F(FileLayerTest, ARestoreReplacesAFileWhosePathIsLongerThan260) {
  // substr(3) drops "C:\", so below is relative to the drive root; the target is rebuilt under
  // "C:\" from the checked entry.
  const std::wstring below = Dir().substr(3) + std::wstring(120, L'c') + L"\\" + std::wstring(120, L'd') + L"\\";
  // Two names are tried: a short one, and a 255-character one under the same long folders.
  for (const std::wstring& name : {std::wstring(L"f.txt"), std::wstring(251, L'n') + L".txt"}) {
    SCOPED_TRACE(name.size());
    std::wstring entry = below + name, relative;
    // Entry names use "/" as their separator, as they do inside an archive.
    std::replace(entry.begin(), entry.end(), L'\\', L'/');
    ASSERT_TRUE(restore::CheckEntryName(entry, relative));
    const std::wstring target = L"C:\\" + relative;
    // Old bytes are placed at the target so that TargetExists is true and Commit has to replace
    // them.
    WriteBytes(target, "old");
    const std::string fresh = "restored content";
    restore::RestoreFile file;
    restore::Refusal why = restore::Refusal::None;
    // The calls run in the order Prepare, Begin, Write, Commit, and each step reports its refusal
    // through why.
    ASSERT_TRUE(file.Prepare(L"C:\\", relative, &why)) << Narrow(restore::RefusalText(why));
    EXPECT_TRUE(file.TargetExists());
    ASSERT_TRUE(file.Begin(&why)) << Narrow(restore::RefusalText(why));
    ASSERT_TRUE(file.Write(reinterpret_cast<const unsigned char*>(fresh.data()), fresh.size()));
    // The zlib crc32, started at 0, runs over exactly the bytes written, so Commit gets the size
    // and checksum of that data.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(fresh.data()), static_cast<uInt>(fresh.size())));
    restore::FileTimes times;
    GetSystemTimeAsFileTime(&times.modified);
    times.accessed = times.created = times.modified;
    EXPECT_TRUE(file.Commit(fresh.size(), crc, times, FILE_ATTRIBUTE_NORMAL, &why)) << Narrow(restore::RefusalText(why));
    EXPECT_EQ(ReadBytes(target), fresh);
  }
}

// A folder path far longer than any path (a damaged list line) is judged
// without a crash: the platform's long-name query is never handed one.
TEST_F(FileLayerTest, AFolderPathLongerThanAnyPathIsJudgedWithoutACrash) {
  MakeDirs(Dir() + L"real\\");
  // Each tail is longer than any single name can be. The first and third make the folder path
  // longer than 32767 characters, which is more than any Windows path can hold.
  for (const std::wstring& tail : {std::wstring(70000, L'x'), std::wstring(2000, L'y') + L"\\z",
                                   L"x\\" + std::wstring(40000, L'q')}) {
    const std::wstring folder = Dir() + L"real\\" + tail;
    SCOPED_TRACE(folder.size());
    // The point is that both calls return at all. CheckPath with PathUse::Empty answers true, and
    // no protected folder is found.
    EXPECT_TRUE(files::CheckPath(folder, files::PathUse::Empty));
    EXPECT_FALSE(files::HoldsProtectedFolder(folder));
  }
}

// ------------------------------------------------------------------ removal checks

namespace {

using namespace testing_support;

class RemovalCheckTest : public SweeporaTest {
 protected:
  // What a walk of `folder` saw of the entry `path`.
  static files::Seen SeenBy(const std::wstring& folder, const std::wstring& path) {
    // A default Seen, with known false, comes back when the walk never reaches path; callers
    // assert known.
    files::Seen seen;
    files::WalkTree(folder, [&](const files::Listed& e) {
      if (e.path == path) seen = e.seen;
      return files::Visit::Continue;
    });
    return seen;
  }
};

TEST_F(RemovalCheckTest, AFileReplacedOrChangedAfterTheScanStays) {
  const std::wstring d = Dir() + L"scan\\";
  WriteBytes(d + L"replaced.tmp", "old");
  WriteBytes(d + L"grown.tmp", "");
  WriteBytes(d + L"same.tmp", "junk");
  // The records are taken right after the files are written, before any of the changes below.
  const files::Seen replaced = SeenBy(d, d + L"replaced.tmp");
  const files::Seen grown = SeenBy(d, d + L"grown.tmp");
  const files::Seen same = SeenBy(d, d + L"same.tmp");
  ASSERT_TRUE(replaced.known && grown.known && same.known);
  // After the scan: another file takes the first name, the empty one is written to.
  ASSERT_TRUE(DeleteFileW((d + L"replaced.tmp").c_str()));
  WriteBytes(d + L"keep-id-apart.tmp", "x");  // so the new file cannot reuse the old index
  WriteBytes(d + L"replaced.tmp", "new and precious");
  // grown.tmp was empty at scan time, so its size and content now differ from the record.
  WriteBytes(d + L"grown.tmp", "written after the scan");

  // Under plain delete, overwrite and backup alike, both files must be refused as Changed and keep
  // their new bytes.
  for (uint8_t method : {1, 3, 4}) {
    SCOPED_TRACE(method);
    State().removal.DeleteMethod = method;
    State().removal.BackupFolder = Dir() + L"backup\\";
    MakeDirs(State().removal.BackupFolder);
    RemovalOutcome outcome;
    // The replaced file is checked by name (false) and the grown one as listed (true); either way
    // the change is caught.
    EXPECT_FALSE(RemoveFile(d + L"replaced.tmp", &replaced, false, &outcome));
    EXPECT_EQ(outcome.why, files::Refusal::Changed);
    EXPECT_FALSE(RemoveFile(d + L"grown.tmp", &grown, true, &outcome));
    EXPECT_EQ(outcome.why, files::Refusal::Changed);
  }
  EXPECT_EQ(ReadBytes(d + L"replaced.tmp"), "new and precious");
  EXPECT_EQ(ReadBytes(d + L"grown.tmp"), "written after the scan");
  State().removal.DeleteMethod = 1;
  RemovalOutcome outcome;
  // same.tmp is unchanged since its scan, so it goes, and bytes counts its 4 bytes of "junk".
  EXPECT_TRUE(RemoveFile(d + L"same.tmp", &same, true, &outcome));
  EXPECT_EQ(outcome.bytes, 4u);
}

// A plain delete of a listed file: a read-only one goes, its size counted; what
// stands under the name at delete time must still be that file, where named.
TEST_F(RemovalCheckTest, APlainDeleteOfAListedFileChecksWhatStandsUnderItsName) {
  const std::wstring d = Dir() + L"scan\\";
  const std::wstring outside = Dir() + L"outside\\";
  WriteBytes(d + L"readonly.tmp", "12345");
  WriteBytes(d + L"folder.tmp", "x");
  WriteBytes(d + L"moved.tmp", "precious");
  MakeDirs(outside);
  ASSERT_TRUE(SetFileAttributesW((d + L"readonly.tmp").c_str(), FILE_ATTRIBUTE_READONLY));
  const files::Seen readonly = SeenBy(d, d + L"readonly.tmp");
  const files::Seen folder = SeenBy(d, d + L"folder.tmp");
  const files::Seen moved = SeenBy(d, d + L"moved.tmp");
  ASSERT_TRUE(readonly.known && folder.known && moved.known);
  // After the scan: an empty folder takes one name; the other file moves out
  // and a link to it takes its name (the same file, reached elsewhere).
  ASSERT_TRUE(DeleteFileW((d + L"folder.tmp").c_str()));
  // An empty folder now stands under the name the file had at scan time.
  ASSERT_TRUE(CreateDirectoryW((d + L"folder.tmp").c_str(), nullptr));
  ASSERT_TRUE(MoveFileW((d + L"moved.tmp").c_str(), (outside + L"moved.tmp").c_str()));
  ASSERT_TRUE(MakeLink(d + L"moved.tmp", outside + L"moved.tmp", false));

  State().removal.DeleteMethod = 1;
  RemovalOutcome outcome;
  // The read-only file goes, and bytes records its 5 bytes.
  EXPECT_TRUE(RemoveFile(d + L"readonly.tmp", &readonly, false, &outcome));
  EXPECT_EQ(outcome.bytes, 5u);
  EXPECT_FALSE(Exists(d + L"readonly.tmp"));
  // Refused, and folder.tmp must still be a folder afterwards.
  EXPECT_FALSE(RemoveFile(d + L"folder.tmp", &folder, false, &outcome));
  EXPECT_NE(GetFileAttributesW((d + L"folder.tmp").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // The link now named moved.tmp reaches the very file that was scanned, yet it is refused as
  // Link, and the file outside keeps its bytes.
  EXPECT_FALSE(RemoveFile(d + L"moved.tmp", &moved, false, &outcome));
  EXPECT_EQ(outcome.why, files::Refusal::Link);
  EXPECT_EQ(ReadBytes(outside + L"moved.tmp"), "precious");
  RemoveLink(d + L"moved.tmp");
}

TEST_F(RemovalCheckTest, AFolderSwappedForALinkAfterTheScanLeadsNowhere) {
  const std::wstring d = Dir() + L"scan\\";
  const std::wstring outside = Dir() + L"outside\\";
  WriteBytes(d + L"sub\\f.tmp", "junk");
  WriteBytes(outside + L"f.tmp", "precious");
  const files::Seen seen = SeenBy(d, d + L"sub\\f.tmp");
  ASSERT_TRUE(seen.known);
  // The real sub, with its f.tmp, is moved aside. A folder link named sub then points at outside,
  // which holds a different f.tmp.
  ASSERT_TRUE(MoveFileW((d + L"sub").c_str(), (d + L"moved").c_str()));
  ASSERT_TRUE(MakeLink(d + L"sub", outside, true));
  // All four methods, the recycle bin included, must refuse the path that now leads through the
  // link.
  for (uint8_t method : {1, 2, 3, 4}) {
    SCOPED_TRACE(method);
    State().removal.DeleteMethod = method;
    State().removal.BackupFolder = Dir() + L"backup\\";
    MakeDirs(State().removal.BackupFolder);
    EXPECT_FALSE(RemoveFile(d + L"sub\\f.tmp", &seen));
    EXPECT_EQ(ReadBytes(outside + L"f.tmp"), "precious");
  }
  RemoveLink(d + L"sub");
}

TEST_F(RemovalCheckTest, TheRecycleBinTakesAFileOrItStays) {
  const std::wstring d = Dir();
  WriteBytes(d + L"bin.tmp", "to the bin");
  State().removal.DeleteMethod = 2;
  RemovalOutcome outcome;
  // Both outcomes are accepted, because the bin may refuse the file; the two branches check the
  // state each one leaves behind.
  bool recycled = RemoveFile(d + L"bin.tmp", nullptr, false, &outcome);
  if (recycled) {
    EXPECT_FALSE(Exists(d + L"bin.tmp"));
  } else {
    // Not taken: the file is exactly where it was, and the run says why.
    EXPECT_EQ(outcome.why, files::Refusal::NotRecycled);
    EXPECT_EQ(ReadBytes(d + L"bin.tmp"), "to the bin");
  }
  // No second name is ever left behind.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((d + L"~swpr*").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  // The search handle is closed only when one was opened.
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

TEST_F(RemovalCheckTest, AnUnattendedRunAnswersEveryBoxItselfAndKeepsTheText) {
  // The vector is static so that the capture-less lambda can push into it, and it is cleared
  // because a static outlives a single run.
  static std::vector<std::wstring> seenTexts;
  seenTexts.clear();
  // With a sink set, MsgBox answers the box by itself and hands the box's text to the sink.
  ui::SetUnattendedSink([](const std::wstring& text) { seenTexts.push_back(text); });
  struct Case {
    UINT flags;
    int answer;
  } cases[] = {{MB_OK, IDOK}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL}, {MB_OKCANCEL, IDCANCEL}};
  for (const Case& c : cases) EXPECT_EQ(ui::Host().MsgBox(nullptr, L"question", L"Sweepora", c.flags), c.answer);
  // The sink is cleared so that the boxes of later tests are not answered by it.
  ui::SetUnattendedSink(nullptr);
  // Four boxes give four recorded texts, one for each.
  EXPECT_EQ(seenTexts.size(), 4u);
}

}  // namespace

namespace {

TEST_F(RemovalCheckTest, TheBinIsNeverHandedANameWithATrailingDot) {
  const std::wstring d = Dir();
  WriteBytes(L"\\\\?\\" + d + L"report.", "junk");
  WriteBytes(d + L"report", "precious");
  State().removal.DeleteMethod = 2;
  RemovalOutcome outcome;
  // Under method 2 the trailing-dot name is refused as BadName. Afterwards both "report." and
  // "report" still stand, each with its own bytes.
  EXPECT_FALSE(RemoveFile(d + L"report.", nullptr, false, &outcome));
  EXPECT_EQ(outcome.why, files::Refusal::BadName);
  EXPECT_EQ(ReadBytes(d + L"report"), "precious");
  EXPECT_TRUE(Exists(L"\\\\?\\" + d + L"report."));
}

}  // namespace
