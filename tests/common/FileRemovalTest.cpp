/*
 * Checks RemoveFile and RemoveFiles under each DeleteMethod (2 the recycle bin, 3 overwrite, 4
 * backup into zip archives) by removing real files under Dir(), then checking the disk, the
 * RemovalOutcome and the run state in State().removal. Shell helpers read the recycle bin, and
 * FolderWatch records a folder's name changes, so a rename before a delete can be seen. NewRun
 * clears what one removal leaves behind, and SetNowForTest fixes the clock that names the backup
 * archives. The host's onDoEvents hook counts the yields, one per 64 KiB overwrite block, and sets
 * StopRequested to stop a run at a chosen point.
 */
#include "common/FileRemoval.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <winioctl.h>

#include <algorithm>
#include <array>

#include "TestSupport.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/ZipArchive.h"

using namespace testing_support;

namespace {

// The overwrite block size: each block written costs one host yield, which is how the tests count
// blocks.
constexpr size_t kBlock = 64 * 1024;

// Fills only the date and time fields; the weekday and milliseconds stay zero. The result is
// handed to SetNowForTest.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

// The number of items in drive C's bin, or -1 when the shell cannot say; method 2 compares the
// count before and after.
int64_t RecycleBinItems() {
  SHQUERYRBINFO info{};
  info.cbSize = sizeof info;
  if (FAILED(SHQueryRecycleBinW(L"C:\\", &info))) return -1;
  return info.i64NumItems;
}

// The names of the items in the recycle bin, as the shell lists them.
std::vector<std::wstring> RecycleBinNames() {
  // Whatever was collected so far (empty if the first shell step fails) is returned; each shell
  // object acquired is released or freed.
  std::vector<std::wstring> names;
  IShellFolder* desktop = nullptr;
  PIDLIST_ABSOLUTE bin = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return names;
  // CSIDL_BITBUCKET is the recycle bin's shell location, bound as a folder below so that its items
  // can be enumerated.
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &bin))) {
    IShellFolder* folder = nullptr;
    if (SUCCEEDED(desktop->BindToObject(bin, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
      IEnumIDList* items = nullptr;
      if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items) == S_OK) {
        PITEMID_CHILD item = nullptr;
        while (items->Next(1, &item, nullptr) == S_OK) {
          STRRET name{};
          wchar_t* text = nullptr;
          // SHGDN_INFOLDER gives each item's name as shown inside the bin, which the test compares
          // with the removed file's name.
          if (SUCCEEDED(folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &name)) &&
              SUCCEEDED(StrRetToStrW(&name, item, &text))) {
            names.push_back(text);
            // The text from StrRetToStrW is task-memory, and so is each item ID; both are freed
            // with CoTaskMemFree.
            CoTaskMemFree(text);
          }
          CoTaskMemFree(item);
        }
        items->Release();
      }
      folder->Release();
    }
    CoTaskMemFree(bin);
  }
  desktop->Release();
  return names;
}

// Records the name changes in one folder (ReadDirectoryChangesW), to see whether
// a file was renamed before it was deleted.
class FolderWatch {
 public:
  // Opens the folder itself, which needs backup semantics, with every kind of sharing so the code
  // being watched can still rename and delete inside it. The handle is overlapped so that Collect
  // can wait with a time limit, and the event is manual-reset, so Collect clears it itself.
  explicit FolderWatch(const std::wstring& folder) {
    dir_ = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    ov_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Armed right away, so changes made after construction and before Collect are already
    // buffered.
    Arm();
  }
  ~FolderWatch() {
    // CancelIo ends the pending read before the handle and its buffer go away.
    CancelIo(dir_);
    CloseHandle(dir_);
    CloseHandle(ov_.hEvent);
  }
  // False when the folder could not be opened or the read could not be started.
  bool ok() const { return armed_; }
  // Every (action, name) reported until nothing more comes for a moment.
  std::vector<std::pair<DWORD, std::wstring>> Collect() {
    std::vector<std::pair<DWORD, std::wstring>> events;
    // Each round waits up to 400 ms; a quiet 400 ms ends the collection.
    while (armed_ && WaitForSingleObject(ov_.hEvent, 400) == WAIT_OBJECT_0) {
      DWORD got = 0;
      if (!GetOverlappedResult(dir_, &ov_, &got, FALSE)) break;
      // Walks the chain of records; a NextEntryOffset of 0 marks the last one, and a result of 0
      // bytes yields nothing.
      for (size_t at = 0; got > 0;) {
        auto* n = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(buffer_.data() + at);
        // FileNameLength is counted in bytes and the name is not null-terminated, hence the
        // explicit length in characters.
        events.emplace_back(n->Action, std::wstring(n->FileName, n->FileNameLength / sizeof(wchar_t)));
        if (n->NextEntryOffset == 0) break;
        at += n->NextEntryOffset;
      }
      // The manual-reset event must be cleared before re-arming, or the next wait would return at
      // once.
      ResetEvent(ov_.hEvent);
      Arm();
    }
    return events;
  }

 private:
  void Arm() {
    // FALSE watches only this folder, not its subfolders, and only for changes of file names.
    armed_ = ReadDirectoryChangesW(dir_, buffer_.data(), static_cast<DWORD>(buffer_.size()), FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &ov_, nullptr) != 0;
  }
  HANDLE dir_;
  OVERLAPPED ov_{};
  // FILE_NOTIFY_INFORMATION records begin on DWORD boundaries, so the buffer holding them is
  // aligned to match.
  alignas(DWORD) std::array<char, 16384> buffer_{};
  bool armed_ = false;
};

class FileRemovalTest : public SweeporaTest {
 protected:
  // Every test starts with an existing backup folder, so that method 4 can write its archive.
  void SetUp() override {
    SweeporaTest::SetUp();
    State().removal.BackupFolder = Dir() + L"backup\\";
    MakeDirs(State().removal.BackupFolder);
  }

  // An attributes value of 0 leaves the file's attributes as they were written.
  std::wstring Make(const std::wstring& name, const std::string& data, DWORD attributes = 0) {
    std::wstring path = Dir() + name;
    WriteBytes(path, data);
    if (attributes) SetFileAttributesW(path.c_str(), attributes);
    return path;
  }

  // Clears what one removal leaves in the run state, as a new run would.
  static void NewRun() {
    auto& r = State().removal;
    r.DeleteFailed = false;
    r.BackedUpCount = 0;
    // Clearing the drive makes the next backup open a new archive, as the archive-naming checks
    // rely on.
    r.BackupDrive.clear();
    // Needed after a stopped overwrite, or the next removal would stop at once.
    State().found.StopRequested = false;
  }

  // Returns the entry names in archive order, or none when the archive cannot be opened.
  static std::vector<std::wstring> EntryNames(const std::wstring& archive) {
    ZipArchive zip;
    std::vector<std::wstring> names;
    if (!zip.Open(archive)) return names;
    for (const auto& e : zip.Entries()) names.push_back(e.name);
    return names;
  }

  // The entry name of a file of this test's folder: its path below C:\, "/" separated.
  std::wstring EntryOf(const std::wstring& path) const {
    // substr(3) drops "C:\", so "C:\a\b.txt" becomes "a/b.txt".
    std::wstring rel = path.substr(3);
    std::replace(rel.begin(), rel.end(), L'\\', L'/');
    return rel;
  }
};

TEST_F(FileRemovalTest, EveryMethodRemovesReadOnlyHiddenSystemAndNonAnsiFiles) {
  struct Kind {
    std::wstring name;
    DWORD attributes;
  };
  // Names of this run only, so that the recycle bin's earlier items do not count.
  const std::wstring run = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
  const std::vector<Kind> kinds = {
      {L"readonly " + run + L".txt", FILE_ATTRIBUTE_READONLY},
      {L"hidden " + run + L".txt", FILE_ATTRIBUTE_HIDDEN},
      {L"system " + run + L".sys", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
      {L"\u0391\u03b8\u03ae\u03bd\u03b1 \u6771\u4eac " + run + L".txt", 0},
  };
  for (uint8_t method = 1; method <= 4; ++method) {
    SCOPED_TRACE("DeleteMethod " + std::to_string(method));
    NewRun();
    State().removal.DeleteMethod = method;
    const int64_t binBefore = RecycleBinItems();
    std::vector<std::wstring> paths;
    for (const auto& k : kinds) {
      // Each method works in its own folder, m1 to m4, and every file's content names the file it
      // belongs to.
      std::wstring path = Make(L"m" + std::to_wstring(method) + L"\\" + k.name, "content of " + Narrow(k.name),
                               k.attributes);
      // This guards that the attributes really took hold before the removal is tried.
      ASSERT_EQ(GetFileAttributesW(path.c_str()) & k.attributes, k.attributes);
      paths.push_back(path);
      EXPECT_TRUE(RemoveFile(path)) << Narrow(k.name);
      EXPECT_FALSE(Exists(path)) << Narrow(k.name);
    }
    EXPECT_FALSE(State().removal.DeleteFailed);
    if (method == 2) {
      // Other test programs may use the recycle bin at the same time: look for the names.
      EXPECT_GE(RecycleBinItems(), binBefore + static_cast<int64_t>(kinds.size()));
      std::vector<std::wstring> inBin = RecycleBinNames();
      for (const auto& k : kinds)
        EXPECT_NE(std::find(inBin.begin(), inBin.end(), k.name), inBin.end()) << "not in the recycle bin: "
                                                                               << Narrow(k.name);
    }
    // Backup makes one archive with an entry for each file, in removal order, named by EntryOf,
    // keeping its attributes and content.
    if (method == 4) {
      EXPECT_EQ(State().removal.BackedUpCount, static_cast<int32_t>(kinds.size()));
      ZipArchive zip;
      ASSERT_TRUE(zip.Open(State().removal.ZipFileName));
      ASSERT_EQ(zip.Entries().size(), kinds.size());
      for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(zip.Entries()[i].name, EntryOf(paths[i]));
        EXPECT_EQ(zip.Entries()[i].attributes & kinds[i].attributes, kinds[i].attributes);
        std::string data;
        ASSERT_TRUE(zip.Extract(i, data));
        EXPECT_EQ(data, "content of " + Narrow(kinds[i].name));
      }
    } else {
      // The other methods back nothing up.
      EXPECT_EQ(State().removal.BackedUpCount, 0);
    }
  }
}

TEST_F(FileRemovalTest, FileOpenElsewhereStaysWithItsDataUnderEveryMethod) {
  for (uint8_t method = 1; method <= 4; ++method) {
    SCOPED_TRACE("DeleteMethod " + std::to_string(method));
    NewRun();
    State().removal.DeleteMethod = method;
    std::wstring path = Make(L"m" + std::to_wstring(method) + L"\\locked.txt", std::string(100000, 'L'));
    // The handle shares reading and writing but not deletion, so no method can delete the file
    // while it is open.
    HANDLE other = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(RemoveFile(path));
    EXPECT_TRUE(State().removal.DeleteFailed);
    // Under backup, no entry is made for a file that cannot be removed.
    EXPECT_EQ(State().removal.BackedUpCount, 0);  // nothing is backed up that cannot go
    CloseHandle(other);
    // EXPECT_TRUE rather than EXPECT_EQ keeps a 100000-character comparison out of the log; not
    // one byte may change.
    EXPECT_TRUE(ReadBytes(path) == std::string(100000, 'L')) << "data changed";
  }
}

TEST_F(FileRemovalTest, DeleteMethodOutsideOneToFourFails) {
  // 0, 5 and 255 lie outside the four methods; each is refused, counted as a failure, and leaves
  // the file.
  for (uint8_t method : {0, 5, 255}) {
    SCOPED_TRACE("DeleteMethod " + std::to_string(method));
    NewRun();
    State().removal.DeleteMethod = method;
    std::wstring path = Make(L"f.txt", "x");
    EXPECT_FALSE(RemoveFile(path));
    EXPECT_TRUE(Exists(path));
    EXPECT_TRUE(State().removal.DeleteFailed);
  }
}

TEST_F(FileRemovalTest, MissingFileFailsWithoutCountingExceptUnderBackup) {
  State().removal.DeleteMethod = 1;
  EXPECT_FALSE(RemoveFile(Dir() + L"missing.txt"));
  EXPECT_FALSE(State().removal.DeleteFailed);  // resetting its attributes failed: nothing to count
  State().removal.DeleteMethod = 4;
  // Under backup the missing file counts as a failure, and no archive is left under the name
  // chosen for it.
  EXPECT_FALSE(RemoveFile(Dir() + L"missing.txt"));
  EXPECT_TRUE(State().removal.DeleteFailed);
  EXPECT_EQ(State().removal.BackedUpCount, 0);
  EXPECT_FALSE(Exists(State().removal.ZipFileName));
}

TEST_F(FileRemovalTest, OverwriteGoesBlockByBlockAndAStopKeepsTheFile) {
  // 2 × 65536 + 100 = 131172 bytes, three blocks with 100 bytes in the last one. The file is all
  // 0xFF, so any written byte shows.
  const std::string original(2 * kBlock + 100, '\xFF');
  for (uint8_t random : {0, 1}) {
    // Stops at yield 1, 2 or 3; 0 never stops.
    for (int stopAt : {1, 2, 3, 0}) {
      SCOPED_TRACE("WipeRandom " + std::to_string(random) + ", stop at yield " + std::to_string(stopAt));
      NewRun();
      State().removal.DeleteMethod = 3;
      State().removal.WipeRandom = random;
      std::wstring path = Make(L"wipe.bin", original);
      int yields = 0;
      TestHost().onDoEvents = [&] {
        if (++yields == stopAt) State().found.StopRequested = true;
      };
      bool removed = RemoveFile(path);
      TestHost().onDoEvents = nullptr;
      if (stopAt == 0) {
        EXPECT_TRUE(removed);
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(yields, 3);  // one yield per 64 KiB block
        EXPECT_FALSE(State().removal.DeleteFailed);
        continue;
      }
      EXPECT_FALSE(removed);
      EXPECT_TRUE(State().removal.DeleteFailed);
      // The run ends at the yield that asked for the stop, and no yield comes after it.
      EXPECT_EQ(yields, stopAt);
      std::string data = ReadBytes(path);
      ASSERT_EQ(data.size(), original.size());
      // A stop at yield k leaves k−1 blocks written: stopAt 3 gives 131072 bytes written, stopAt 1
      // gives none.
      const size_t done = (stopAt - 1) * kBlock;
      std::array<size_t, 256> counts{};
      for (size_t i = 0; i < done; ++i) ++counts[static_cast<unsigned char>(data[i])];
      EXPECT_TRUE(std::all_of(data.begin() + done, data.end(), [](char c) { return c == '\xFF'; }))
          << "bytes after the stop were written";
      // With nothing written there is nothing to count.
      if (done == 0) continue;
      if (random == 0) {
        // With WipeRandom 0, every written byte is zero.
        EXPECT_EQ(counts[0], done);
      } else {
        // Values 0 to 100, each of 1 to 99 about equally often, 0 and 100 half as
        // often (rounding to the nearest integer of u * 100).
        size_t above = 0;
        for (int v = 101; v < 256; ++v) above += counts[v];
        EXPECT_EQ(above, 0u);
        // middle is the average count of each value from 1 to 99; for stopAt 3 the sample is
        // 131072 bytes.
        double middle = static_cast<double>(done - counts[0] - counts[100]) / 99.0;
        // Each value from 1 to 99 must reach 70% of the average, while 0 and 100 must fall between
        // 30% and 70%, around half.
        for (int v = 1; v <= 99; ++v) EXPECT_GT(counts[v], middle * 0.7) << "value " << v;
        EXPECT_GT(counts[0], middle * 0.3);
        EXPECT_LT(counts[0], middle * 0.7);
        EXPECT_GT(counts[100], middle * 0.3);
        EXPECT_LT(counts[100], middle * 0.7);
      }
    }
  }
}

TEST_F(FileRemovalTest, EmptyFileIsDeletedWithoutWriting) {
  State().removal.DeleteMethod = 3;
  for (uint8_t rename : {0, 1}) {
    State().removal.WipeRename = rename;
    std::wstring path = Make(L"empty.txt", "");
    TestHost().doEventsCount = 0;
    EXPECT_TRUE(RemoveFile(path));
    EXPECT_FALSE(Exists(path));
    // An empty file is deleted without a single overwrite block, so no yield happens.
    EXPECT_EQ(TestHost().doEventsCount, 0);
  }
}

TEST_F(FileRemovalTest, OnlyWipeRenameOneGivesARandomNameBeforeTheDelete) {
  State().removal.DeleteMethod = 3;
  MakeDirs(Dir() + L"w\\");
  // Only WipeRename 1 renames; 2, 255 and 0 delete the file under its own name.
  for (uint8_t rename : {1, 2, 255, 0}) {
    SCOPED_TRACE("WipeRename " + std::to_string(rename));
    State().removal.WipeRename = rename;
    std::wstring path = Make(L"w\\victim.txt", "secret");
    // The watch starts after the file exists, so only the name changes caused by the removal are
    // seen.
    FolderWatch watch(Dir() + L"w");
    ASSERT_TRUE(watch.ok());
    EXPECT_TRUE(RemoveFile(path));
    EXPECT_FALSE(Exists(path));
    auto events = watch.Collect();
    std::wstring renamedTo;
    bool renamedFrom = false, removedOriginal = false, removedRenamed = false;
    // A rename shows as an old-name event and then a new-name event; a removal counts as the
    // renamed name's only after that name is known.
    for (const auto& [action, name] : events) {
      if (action == FILE_ACTION_RENAMED_OLD_NAME && name == L"victim.txt") renamedFrom = true;
      if (action == FILE_ACTION_RENAMED_NEW_NAME) renamedTo = name;
      if (action == FILE_ACTION_REMOVED && name == L"victim.txt") removedOriginal = true;
      if (action == FILE_ACTION_REMOVED && !renamedTo.empty() && name == renamedTo) removedRenamed = true;
    }
    if (rename == 1) {
      EXPECT_TRUE(renamedFrom);
      // A number below 1000 with at most three decimals: "483.117", "250.5", "17".
      ASSERT_FALSE(renamedTo.empty());
      size_t dot = renamedTo.find(L'.');
      std::wstring whole = renamedTo.substr(0, dot);
      // The whole part has one to three digits.
      EXPECT_TRUE(!whole.empty() && whole.size() <= 3 &&
                  std::all_of(whole.begin(), whole.end(), iswdigit))
          << Narrow(renamedTo);
      if (dot != std::wstring::npos) {
        std::wstring decimals = renamedTo.substr(dot + 1);
        // The decimals have one to three digits with no trailing zero, so a name reads "250.5",
        // never "250.500".
        EXPECT_TRUE(!decimals.empty() && decimals.size() <= 3 && decimals.back() != L'0' &&
                    std::all_of(decimals.begin(), decimals.end(), iswdigit))
            << Narrow(renamedTo);
      }
      // The random name is the one deleted; the original name is never removed as such.
      EXPECT_TRUE(removedRenamed);
      EXPECT_FALSE(removedOriginal);
    } else {
      EXPECT_FALSE(renamedFrom);
      EXPECT_TRUE(renamedTo.empty());
      EXPECT_TRUE(removedOriginal);
    }
  }
}

// The name goes first: a file whose name cannot go (made read-only after the
// scan, so the delete is refused) loses not one byte, and a rename already made
// is taken back.
TEST_F(FileRemovalTest, OverwriteGivesUpTheNameBeforeTheFirstByte) {
  State().removal.DeleteMethod = 3;
  const std::wstring folder = Dir() + L"ro\\";
  const std::string original(3 * kBlock, 'K');
  for (uint8_t rename : {0, 1}) {
    SCOPED_TRACE("WipeRename " + std::to_string(rename));
    NewRun();
    State().removal.WipeRename = rename;
    const std::wstring path = Make(L"ro\\kept.bin", original);
    // The record is taken before the attribute change, so it still matches and only the delete of
    // the name can refuse.
    files::Seen seen;
    files::WalkTree(folder, [&](const files::Listed& e) {
      if (e.path == path) seen = e.seen;
      return files::Visit::Continue;
    });
    ASSERT_TRUE(seen.known);
    // Made read-only after the scan, so the delete is refused.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    int yields = 0;
    // Any yield would mean an overwrite block had begun.
    TestHost().onDoEvents = [&] { ++yields; };
    RemovalOutcome outcome;
    EXPECT_FALSE(RemoveFile(path, &seen, false, &outcome));
    TestHost().onDoEvents = nullptr;
    EXPECT_EQ(outcome.why, files::Refusal::InUse);
    EXPECT_TRUE(State().removal.DeleteFailed);
    EXPECT_EQ(yields, 0) << "an overwrite block was begun";
    EXPECT_EQ(ReadBytes(path), original);
    std::vector<std::wstring> names;
    // The folder must hold only kept.bin, with no random name left behind by a rename.
    files::WalkTree(folder, [&](const files::Listed& e) {
      names.emplace_back(e.name);
      return files::Visit::Continue;
    });
    EXPECT_EQ(names, std::vector<std::wstring>{L"kept.bin"});
    // The file is made writable and deleted so that the next round's Make can create it again.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(DeleteFileW(path.c_str()));
  }
}

namespace {

// The bytes the file system holds for a file (its allocation); 0 when it cannot be asked.
uint64_t AllocatedBytes(const std::wstring& path) {
  // Only FILE_READ_ATTRIBUTES is asked for, with full sharing, which is enough to read the file's
  // standard information.
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FILE_STANDARD_INFO standard{};
  const bool ok = GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
  CloseHandle(h);
  // AllocationSize is what the file system holds for the file, and 0 is returned when the query
  // fails.
  return ok ? static_cast<uint64_t>(standard.AllocationSize.QuadPart) : 0;
}

}  // namespace

// A sparse file: only its data is overwritten, its holes stay holes (writing
// them would allocate its whole apparent length), and every byte of data is
// reached, also data that does not begin on a page.
TEST_F(FileRemovalTest, OverwriteWritesOnlyTheDataOfASparseFile) {
  // A 64 MiB apparent length, of which only the two islands hold data.
  constexpr uint64_t kLength = 64ull << 20;
  const std::wstring path = Dir() + L"sparse.bin";
  const std::string islandA(100 * 1024, 'D'), islandB(50, 'E');
  // A sits at 1 MiB; B sits at 40 MiB + 100, which is not aligned to a page or a block.
  constexpr uint64_t kAtA = 1ull << 20, kAtB = (40ull << 20) + 100;
  auto makeSparse = [&] {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    // The result is ignored: where sparse files are not supported, the file ends up fully
    // allocated and is skipped below.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);  // where it is needed
    ASSERT_TRUE(files::SeekTo(h, kAtA) && files::WriteAll(h, islandA.data(), islandA.size()));
    ASSERT_TRUE(files::SeekTo(h, kAtB) && files::WriteAll(h, islandB.data(), islandB.size()));
    // Seeking to the end and setting it there extends the file to 64 MiB without writing the gap.
    ASSERT_TRUE(files::SeekTo(h, kLength) && SetEndOfFile(h));
    CloseHandle(h);
  };
  makeSparse();
  const uint64_t before = AllocatedBytes(path);
  // An allocation under half the length shows that the file has holes.
  if (before == 0 || before >= kLength / 2) GTEST_SKIP() << "the file system here makes no sparse files";

  State().removal.DeleteMethod = 3;
  // No rename, and zeros, so the overwritten islands can be recognized.
  State().removal.WipeRename = 0;
  State().removal.WipeRandom = 0;
  // Stopped at the last block: everything before it is done, and the file stays to be looked at.
  int yields = 0;
  TestHost().onDoEvents = [&] {
    // 64 MiB / 64 KiB = 1024 blocks, so the stop comes at the 1024th yield, the last block.
    if (++yields == static_cast<int>(kLength / kBlock)) State().found.StopRequested = true;
  };
  RemovalOutcome outcome;
  EXPECT_FALSE(RemoveFile(path, nullptr, false, &outcome));
  TestHost().onDoEvents = nullptr;
  EXPECT_EQ(outcome.why, files::Refusal::Stopped);
  // The allocation grows by at most one block, which shows that the holes were not written.
  EXPECT_LE(AllocatedBytes(path), before + kBlock);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string a(islandA.size(), 'x'), b(islandB.size(), 'x');
  // Both islands read back as zeros, B's unaligned start included.
  EXPECT_TRUE(files::ReadAt(h, kAtA, a.data(), a.size()) && files::ReadAt(h, kAtB, b.data(), b.size()));
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  CloseHandle(h);
  // The apparent length stays at 64 MiB.
  EXPECT_EQ(static_cast<uint64_t>(size.QuadPart), kLength);
  EXPECT_EQ(a, std::string(a.size(), '\0'));
  EXPECT_EQ(b, std::string(b.size(), '\0'));

  // A fresh sparse file, with no stop this time, is overwritten in full and removed.
  NewRun();
  makeSparse();
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(Exists(path));
}

// The data is shared with b.txt, so an overwrite would destroy it; only the name a.txt goes, with
// no block yielded.
TEST_F(FileRemovalTest, HardLinkedFileIsNotOverwrittenOnlyItsNameGoes) {
  State().removal.DeleteMethod = 3;
  std::wstring path = Make(L"a.txt", "data of both names");
  ASSERT_TRUE(CreateHardLinkW((Dir() + L"b.txt").c_str(), path.c_str(), nullptr));
  TestHost().doEventsCount = 0;
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadBytes(Dir() + L"b.txt"), "data of both names");
  EXPECT_EQ(TestHost().doEventsCount, 0);
  EXPECT_FALSE(State().removal.DeleteFailed);
}

TEST_F(FileRemovalTest, SymbolicLinkLosesOnlyItsOwnName) {
  // The target is read-only so that any change to its attributes would show.
  std::wstring target = Make(L"target.txt", "the target's data", FILE_ATTRIBUTE_READONLY);
  std::wstring link = Dir() + L"link.txt";
  // The result is ignored; whether the link exists decides between running the checks and skipping
  // them.
  CreateSymbolicLinkW(link.c_str(), target.c_str(), 0);
  if (!Exists(link)) {
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this system does not create symbolic links (Wine 8 reports success and creates nothing); "
                    "the host-side check removal_unix_symlink covers links made with ln -s";
  }
  for (uint8_t method = 1; method <= 4; ++method) {
    SCOPED_TRACE("DeleteMethod " + std::to_string(method));
    // The link is made again for each method, since the method before removed it.
    if (!Exists(link)) {
      ASSERT_TRUE(CreateSymbolicLinkW(link.c_str(), target.c_str(), 0));
    }
    State().removal.DeleteMethod = method;
    // The link's own name goes, reported as removed; what it points to stays as it was.
    EXPECT_TRUE(RemoveFile(link));
    EXPECT_FALSE(Exists(link));
    EXPECT_EQ(ReadBytes(target), "the target's data");
    // The target is still read-only afterwards.
    EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY);
  }
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileRemovalTest, BackupArchivesFollowTheDriveAndTheTime) {
  auto& r = State().removal;
  r.DeleteMethod = 4;
  const std::wstring backup = r.BackupFolder;
  // A folder on D: lets a single run cross drives.
  const std::wstring onD = L"D:\\swtests\\common_tests\\FileRemovalTest_Backup\\";
  RemoveTree(onD);
  MakeDirs(onD);
  ASSERT_TRUE(Exists(onD)) << "the test prefix has no drive D:";
  // The same folder is spelled with an upper-case and a lower-case drive letter, and both must
  // land in one archive.
  const std::wstring driveC = L"C" + Dir().substr(1), lowerC = L"c" + Dir().substr(1);

  // C, c, C: one archive, named when the first file came.
  SetNowForTest(Time(2009, 3, 5, 8, 4, 7));
  EXPECT_TRUE(RemoveFile(Make(L"c1.txt", "c1")));
  SetNowForTest(Time(2009, 3, 5, 8, 4, 9));
  WriteBytes(lowerC + L"c2.txt", "c2");
  EXPECT_TRUE(RemoveFile(lowerC + L"c2.txt"));
  SetNowForTest(Time(2009, 3, 5, 8, 4, 11));
  EXPECT_TRUE(RemoveFile(Make(L"c3.txt", "c3")));
  EXPECT_EQ(r.BackedUpCount, 3);
  // Named by the first file's time, 08:04:07 on 5 March 2009: "05032009" then "8", "04" and "7".
  // The hour and second lose their leading zero.
  EXPECT_EQ(r.ZipFileName, backup + L"C_050320098047.zip");
  EXPECT_EQ(EntryNames(backup + L"C_050320098047.zip"),
            (std::vector<std::wstring>{EntryOf(driveC + L"c1.txt"), EntryOf(driveC + L"c2.txt"),
                                       EntryOf(driveC + L"c3.txt")}));

  // A new run: C, D, C give three archives.
  NewRun();
  SetNowForTest(Time(2009, 12, 31, 23, 59, 57));
  // From here, C, then D, then C again: each change of drive starts a new archive named by the
  // time it came.
  EXPECT_TRUE(RemoveFile(Make(L"c4.txt", "c4")));
  SetNowForTest(Time(2009, 12, 31, 23, 59, 59));
  WriteBytes(onD + L"d1.txt", "d1");
  EXPECT_TRUE(RemoveFile(onD + L"d1.txt"));
  SetNowForTest(Time(2010, 1, 1, 0, 0, 0));
  EXPECT_TRUE(RemoveFile(Make(L"c5.txt", "c5")));
  EXPECT_EQ(r.BackedUpCount, 3);
  EXPECT_FALSE(r.DeleteFailed);
  EXPECT_EQ(EntryNames(backup + L"C_31122009235957.zip"), std::vector<std::wstring>{EntryOf(driveC + L"c4.txt")});
  // The entry for the D: file is its path below "D:\".
  EXPECT_EQ(EntryNames(backup + L"D_31122009235959.zip"),
            std::vector<std::wstring>{L"swtests/common_tests/FileRemovalTest_Backup/d1.txt"});
  // 00:00:00 on 1 January 2010 gives "01012010" then "0", "00" and "0".
  EXPECT_EQ(EntryNames(backup + L"C_010120100000.zip"), std::vector<std::wstring>{EntryOf(driveC + L"c5.txt")});
  EXPECT_FALSE(Exists(onD + L"d1.txt"));

  // The same name again in a later run grows that archive; its entries stay.
  NewRun();
  SetNowForTest(Time(2009, 3, 5, 8, 4, 7));
  // The same time gives the same name, so this entry is appended after c1 to c3.
  EXPECT_TRUE(RemoveFile(Make(L"c6.txt", "c6")));
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(backup + L"C_050320098047.zip"));
  ASSERT_EQ(zip.Entries().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    std::string data;
    ASSERT_TRUE(zip.Extract(i, data));
    EXPECT_EQ(data, "c" + std::to_string(i == 3 ? 6 : i + 1));
  }
  RemoveTree(onD);
  // The result is ignored; the folder only goes when it is empty.
  RemoveDirectoryW(L"D:\\swtests\\common_tests");  // when no other test uses it
}

TEST_F(FileRemovalTest, BackupThatCannotBeWrittenLeavesTheFile) {
  auto& r = State().removal;
  r.DeleteMethod = 4;
  SetNowForTest(Time(2009, 3, 5, 8, 4, 7));
  struct Case {
    const char* what;
    std::wstring folder;
    bool damaged;
  };
  // Two ways the backup can fail: the folder is missing, or a damaged file stands at the archive's
  // name.
  const std::vector<Case> cases = {
      {"backup folder missing", Dir() + L"missing\\", false},
      {"damaged archive of the same name", Dir() + L"backup\\", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewRun();
    r.BackupFolder = c.folder;
    const std::wstring archive = c.folder + L"C_050320098047.zip";
    const std::string garbage = "this is not a zip archive, and it must stay as it is";
    // The garbage is placed at the exact name the archive would get.
    if (c.damaged) WriteBytes(archive, garbage);
    std::wstring path = Make(L"keep.txt", "keep me");
    EXPECT_FALSE(RemoveFile(path));
    EXPECT_EQ(ReadBytes(path), "keep me");
    EXPECT_TRUE(r.DeleteFailed);
    EXPECT_EQ(r.BackedUpCount, 0);
    // ZipFileName holds the name tried, even though nothing was written to it.
    EXPECT_EQ(r.ZipFileName, archive);
    if (c.damaged) {
      // The damaged file keeps its bytes, and the missing folder is not created.
      EXPECT_EQ(ReadBytes(archive), garbage);
    } else {
      EXPECT_FALSE(Exists(c.folder));
    }
  }
}

TEST_F(FileRemovalTest, ArchiveTimeTextDropsLeadingZerosOfHourAndSecond) {
  // Day, month, four-digit year, hour, two-digit minute and second, with the leading zero dropped
  // from hour and second. So 01:23:45 and 12:34:05 both give "12345".
  const std::vector<std::pair<SYSTEMTIME, std::wstring>> cases = {
      {Time(2009, 3, 5, 8, 4, 7), L"050320098047"},
      {Time(2009, 12, 31, 23, 59, 59), L"31122009235959"},
      {Time(2009, 1, 2, 1, 23, 45), L"0201200912345"},  // the same text as 12:34:05
      {Time(2009, 1, 2, 12, 34, 5), L"0201200912345"},
  };
  for (const auto& [t, text] : cases) {
    SetNowForTest(t);
    // MakeZipName puts folder, prefix, time text and ".zip" together into ZipFileName.
    MakeZipName(L"X:\\b\\", L"C_");
    EXPECT_EQ(State().removal.ZipFileName, L"X:\\b\\C_" + text + L".zip");
  }
}

TEST_F(FileRemovalTest, EntryNameIsThePathBelowTheRoot) {
  // The drive or share part is dropped, ".." is resolved, both separators become "/", a root alone
  // gives an empty name, and a trailing dot stays.
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"C:\\a\\b.txt", L"a/b.txt"},
      {L"c:\\x\\..\\y.txt", L"y.txt"},
      {L"C:\\a/b\\c.txt", L"a/b/c.txt"},
      {L"\\\\srv\\share\\d\\f.txt", L"d/f.txt"},
      {L"C:\\", L""},
      {L"C:\\a\\report.", L"a/report."},  // a trailing dot is part of the name
  };
  for (const auto& [path, entry] : cases) EXPECT_EQ(ZipEntryNameForPath(path), entry) << Narrow(path);
}

TEST_F(FileRemovalTest, OverwriteValuesRoundTiesToEven) {
  // The value is r / 65536 × 100, rounded with ties to even: 0x2000 is 8192, giving 12.5 and then
  // 12, while 0x6000 gives 37.5 and then 38.
  const std::vector<std::pair<uint16_t, int>> cases = {
      {0, 0},        {0x2000, 12},  // 0.125 * 100 = 12.5
      {0x6000, 38},                 // 37.5
      {0xA000, 62},                 // 62.5
      {0xE000, 88},                 // 87.5
      {0x8000, 50},  {0x8001, 50},   {0xFEB8, 99},  {0xFEB9, 100},  // 99.4995 and 99.5010
      {0xFFFF, 100}, {0x0147, 0},    {0x0148, 1},  // 0.4990 and 0.5005
  };
  for (const auto& [r, v] : cases) EXPECT_EQ(WipeValueFromRandom(r), v) << r;
}

}  // namespace

// ------------------------------------------------------------------ a list at once

namespace {

// A tree of `count` small files in a few folders, with what a walk saw of each
// (file index, size), in walk order.
struct ListedFiles {
  std::vector<std::wstring> paths;
  std::vector<files::Seen> seen;
};

ListedFiles MakeListed(const std::wstring& root, int count) {
  // File i goes into folder d(i % 5) and holds i % 7 bytes.
  for (int i = 0; i < count; ++i)
    WriteBytes(root + L"d" + std::to_wstring(i % 5) + L"\\f" + std::to_wstring(i) + L".tmp",
               std::string(static_cast<size_t>(i % 7), 'x'));
  ListedFiles out;
  // Kept in walk order; folders are skipped.
  files::WalkTree(root, [&](const files::Listed& e) {
    if (!e.IsFolder()) {
      out.paths.push_back(e.path);
      out.seen.push_back(e.seen);
    }
    return files::Visit::Continue;
  });
  return out;
}

std::vector<BatchRemoval> RemoveAll(const std::vector<std::wstring>& paths, const std::vector<files::Seen>& seen,
                                    const std::function<bool(size_t)>& poll) {
  // The items point into the caller's vectors, which outlive the call.
  return RemoveFiles(paths.size(), [&](size_t i) { return RemovalItem{&paths[i], &seen[i]}; }, poll);
}

}  // namespace

// A long list goes on several threads: each file is removed once, by its own
// checks, and what the results say went is exactly what left the disk.
TEST_F(FileRemovalTest, ALongListIsRemovedTogetherAndEachFileCountsOnce) {
  State().removal.DeleteMethod = 1;
  const std::wstring root = Dir() + L"many\\";
  // The 600 files hold the sum of i % 7 for i from 0 to 599: 85 × 21 + (0+1+2+3+4) = 1795 bytes.
  ListedFiles list = MakeListed(root, 600);
  ASSERT_EQ(list.paths.size(), 600u);
  // A file held open elsewhere, a file replaced since the walk, the same name
  // twice (once in capitals, once with the walk's record) and a name that is gone.
  const size_t locked = 10, replaced = 20, twice = 30;
  // The handle shares only reading, so deleting that file is refused as InUse.
  HANDLE other = CreateFileW(list.paths[locked].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(DeleteFileW(list.paths[replaced].c_str()));
  // A file made in between, so the new file cannot take over the old one's index and match the
  // walk's record.
  WriteBytes(root + L"keep-id-apart.tmp", "x");
  WriteBytes(list.paths[replaced], "new and precious");
  std::wstring upper = list.paths[twice];
  // An upper-case copy of the name: a different string for the same file, since names are compared
  // without regard to case.
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  // Right after the first: were they not kept apart, threads would take all three at once.
  list.paths.insert(list.paths.begin() + twice + 1, {upper, list.paths[twice]});
  // The upper-case name gets an empty record; the second copy gets the walk's record.
  list.seen.insert(list.seen.begin() + twice + 1, {files::Seen{}, list.seen[twice]});
  // A name never made, with an empty record, must come back as Missing.
  list.paths.push_back(root + L"never-there.tmp");
  list.seen.push_back({});

  size_t polls = 0, lastNext = 0;
  bool ordered = true;
  const auto results = RemoveAll(list.paths, list.seen, [&](size_t next) {
    ++polls;
    if (next == twice + 1 || next == twice + 2) return true;  // the second names go last, alone
    // All other asks must come with a next index that never goes back.
    ordered = ordered && next >= lastNext;
    lastNext = next;
    return true;
  });
  CloseHandle(other);
  ASSERT_EQ(results.size(), list.paths.size());
  EXPECT_GE(polls, 1u);
  EXPECT_LT(polls, list.paths.size());  // polled by time, not per file: the files went together
  EXPECT_TRUE(ordered);
  uint64_t bytes = 0;
  size_t removed = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(Narrow(list.paths[i]));
    // Every entry ends done, whether removed or refused.
    EXPECT_TRUE(results[i].done);
    if (results[i].removed) {
      ++removed;
      bytes += results[i].outcome.bytes;
      EXPECT_FALSE(Exists(list.paths[i]));
    }
  }
  EXPECT_EQ(removed, 598u);  // 600 less the locked and the replaced; the twice-named file once
  uint64_t expected = 0;
  for (int i = 0; i < 600; ++i) expected += static_cast<uint64_t>(i % 7);
  uint64_t keptBytes = 0;
  // The kept sizes come from the walk's records, so replaced counts its old size, not its new one.
  for (size_t i : {locked, replaced}) keptBytes += list.seen[i].size;
  EXPECT_EQ(bytes, expected - keptBytes);
  EXPECT_EQ(results[locked].outcome.why, files::Refusal::InUse);
  EXPECT_EQ(results[replaced].outcome.why, files::Refusal::Changed);
  EXPECT_EQ(ReadBytes(list.paths[replaced]), "new and precious");
  EXPECT_TRUE(Exists(list.paths[locked]));
  const size_t n = list.paths.size();
  EXPECT_EQ(results[n - 1].outcome.why, files::Refusal::Missing);
  // Of the three names for one file, exactly one removes it.
  EXPECT_EQ(results[twice].removed + results[twice + 1].removed + results[twice + 2].removed, 1);
  // The failures (locked, replaced, missing, and the two names that found nothing) set
  // DeleteFailed.
  EXPECT_TRUE(State().removal.DeleteFailed);
}

// A stop during a long list: the files no thread had begun stay, and the
// results name exactly the files that went. Any other method goes one file
// after the other, asked before each.
TEST_F(FileRemovalTest, AStoppedListLeavesWhatWasNotBegunAndOtherMethodsGoOneByOne) {
  State().removal.DeleteMethod = 1;
  ListedFiles list = MakeListed(Dir() + L"stop\\", 2000);
  ASSERT_EQ(list.paths.size(), 2000u);
  int polls = 0;
  // The first ask comes before any thread starts; the second stops them.
  auto results = RemoveAll(list.paths, list.seen, [&](size_t) { return ++polls < 2; });
  size_t done = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    // Every file begun was removed, and every file removed is gone from the disk.
    EXPECT_EQ(results[i].done, results[i].removed) << i;
    EXPECT_EQ(results[i].removed, !Exists(list.paths[i])) << i;
    done += results[i].done;
  }
  EXPECT_LT(done, list.paths.size());
  // A stop is not a failure.
  EXPECT_FALSE(State().removal.DeleteFailed);

  // Stopped before the first file: nothing goes.
  std::vector<std::wstring> left;
  std::vector<files::Seen> leftSeen;
  for (size_t i = 0; i < results.size(); ++i)
    if (!results[i].done) {
      left.push_back(list.paths[i]);
      leftSeen.push_back(list.seen[i]);
    }
  // At least 300 files must be left for the overwrite part below.
  ASSERT_GE(left.size(), 300u);
  // The first ask answers false, so no file is begun.
  results = RemoveAll(left, leftSeen, [](size_t) { return false; });
  for (size_t i = 0; i < left.size(); ++i) EXPECT_TRUE(!results[i].done && Exists(left[i])) << i;

  // The overwrite: one file after the other, each asked for before it begins.
  State().removal.DeleteMethod = 3;
  left.resize(300);
  leftSeen.resize(300);
  std::vector<size_t> asked;
  results = RemoveAll(left, leftSeen, [&](size_t next) {
    asked.push_back(next);
    // True for 0 to 249; the ask for 250 answers false and ends the run.
    return next < 250;
  });
  // 251 asks in all, numbered 0 to 250 in order, with one ask before each file.
  ASSERT_EQ(asked.size(), 251u);
  for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], i);
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(results[i].removed, i < 250) << i;
    EXPECT_EQ(Exists(left[i]), i >= 250) << i;
  }
}
