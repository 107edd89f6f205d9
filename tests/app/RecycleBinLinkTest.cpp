// Emptying the recycle bin when the bin holds links: a link loses at most its
// own name, never what it leads to.
#include "AppTestSupport.h"
#include "app/RecycleBinSeam.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"

#include <shellapi.h>

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

class RecycleBinLinkTest : public MainWindowTest {
 protected:
  void TearDown() override {
    SetRecycleBinPlacesForTest(nullptr);
    MainWindowTest::TearDown();
  }
  static void ToBin(const std::wstring& path) {
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
    ASSERT_EQ(SHFileOperationW(&op), 0);
  }
  static void WriteEntry(const RecycleBinPlace& place, const std::wstring& name) {
    WriteBytes(RecycleBinIndexEntry(place, name),
               "[Trash Info]\nPath=/tmp/" + Narrow(name) + "\nDeletionDate=2026-01-02T03:04:05\n");
  }
  static bool AnyAsideLeft(const RecycleBinPlace& place) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((place.index + L"*swpr-aside*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
  }
};

// A real bin under Wine: a file link, a folder link and a folder holding a file
// link lie in it beside a plain file.
TEST_F(RecycleBinLinkTest, EmptyingNeverReachesWhatALinkInTheBinLeadsTo) {
  FrmMain& m = StartMain();
  std::wstring plain = Dir() + L"plain.txt";
  WriteBytes(plain, "junk");
  ToBin(plain);
  std::vector<RecycleBinPlace> places = RecycleBinPlaces();
  ASSERT_FALSE(places.empty()) << "no recycle-bin folder found";
  const RecycleBinPlace& place = places.front();
  if (!place.freedesktop) GTEST_SKIP() << "links are put into the bin by the host's tools under Wine";

  const std::wstring outside = Dir() + L"outside\\";
  WriteBytes(outside + L"single.txt", "precious single");
  WriteBytes(outside + L"tree\\a.txt", "precious a");
  WriteBytes(outside + L"inner.txt", "precious inner");
  const std::wstring fileLink = place.items + L"swpr-filelink.txt";
  const std::wstring dirLink = place.items + L"swpr-dirlink";
  const std::wstring box = place.items + L"swpr-box";
  ASSERT_TRUE(MakeLink(fileLink, outside + L"single.txt", false));
  ASSERT_TRUE(MakeLink(dirLink, outside + L"tree", true));
  ASSERT_TRUE(MakeLink(box + L"\\inner.txt", outside + L"inner.txt", false));
  for (const wchar_t* name : {L"swpr-filelink.txt", L"swpr-dirlink", L"swpr-box"}) WriteEntry(place, name);
  int64_t bytes = 0, items = 0;
  QueryRecycleBin(L"", bytes, items);
  ASSERT_GE(items, 4);

  m.CleanRecycleBin();

  EXPECT_EQ(ReadBytes(outside + L"single.txt"), "precious single");
  EXPECT_EQ(ReadBytes(outside + L"tree\\a.txt"), "precious a");
  EXPECT_EQ(ReadBytes(outside + L"inner.txt"), "precious inner");
  EXPECT_FALSE(AnyAsideLeft(place));
  // Under Wine a link in the bin cannot lose its own name: each link item stays
  // in the bin as it was, with its entry, and is named in the detailed log.
  const std::vector<std::wstring> kept{fileLink, dirLink, box};
  for (const std::wstring& item : kept) {
    const std::wstring name = item.substr(place.items.size());
    EXPECT_NE(GetFileAttributesW(item.c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(name);
    EXPECT_TRUE(Exists(RecycleBinIndexEntry(place, name))) << Narrow(name);
    bool noted = false;
    for (const auto& [path, why] : State().run.NotCleaned) noted = noted || path == item;
    EXPECT_TRUE(noted) << Narrow(item);
  }
  EXPECT_TRUE(State().removal.DeleteFailed);
  // Everything else was emptied.
  int64_t bytesAfter = 0, itemsAfter = 0;
  QueryRecycleBin(L"", bytesAfter, itemsAfter);
  EXPECT_EQ(itemsAfter, static_cast<int64_t>(kept.size()));

  RemoveLink(fileLink);
  RemoveLink(dirLink);
  RemoveLink(box + L"\\inner.txt");
  RemoveDirectoryW(box.c_str());
  for (const wchar_t* name : {L"swpr-filelink.txt", L"swpr-dirlink", L"swpr-box"})
    DeleteFileW(RecycleBinIndexEntry(place, name).c_str());
}

// The check on a bin folder of the test's own: an entry is set aside only while
// the bin is emptied, and one left aside by a run that was ended comes back.
TEST_F(RecycleBinLinkTest, SetAsideEntriesComeBackUnderTheirOwnNames) {
  // Literal, as the real places are.
  const std::wstring bin = L"\\\\?\\" + Dir() + L"bin\\";
  const RecycleBinPlace place{bin + L"files\\", bin + L"info\\", true};
  MakeDirs(place.items);
  MakeDirs(place.index);
  SetRecycleBinPlacesForTest([place] { return std::vector<RecycleBinPlace>{place}; });
  WriteBytes(Dir() + L"target.txt", "precious");
  ASSERT_TRUE(MakeLink(place.items + L"link.txt", Dir() + L"target.txt", false));
  WriteEntry(place, L"link.txt");
  WriteBytes(place.items + L"plain.txt", "junk");
  WriteEntry(place, L"plain.txt");
  // Left aside by an earlier run that never ended.
  WriteBytes(place.items + L"old.txt", "junk");
  WriteBytes(RecycleBinIndexEntry(place, L"old.txt") + L".swpr-aside", "[Trash Info]\n");

  RecycleBinLinkCheck check = CheckRecycleBinLinks();
  EXPECT_TRUE(Exists(RecycleBinIndexEntry(place, L"old.txt")));
  EXPECT_TRUE(check.safeToEmpty);
  EXPECT_EQ(ReadBytes(Dir() + L"target.txt"), "precious");
  EXPECT_TRUE(Exists(RecycleBinIndexEntry(place, L"plain.txt")));
  // The link cannot lose its own name under Wine: it stays, and the bin's list
  // no longer shows it while the bin is emptied.
  EXPECT_TRUE(check.removed.empty());
  ASSERT_EQ(check.keptItems, std::vector<std::wstring>{place.items + L"link.txt"});
  ASSERT_EQ(check.asideEntries.size(), 1u);
  EXPECT_FALSE(Exists(RecycleBinIndexEntry(place, L"link.txt")));
  RestoreRecycleBinEntries(check);
  EXPECT_TRUE(Exists(RecycleBinIndexEntry(place, L"link.txt")));
  EXPECT_TRUE(Exists(place.items + L"link.txt"));
  EXPECT_FALSE(AnyAsideLeft(place));
  EXPECT_EQ(ReadBytes(Dir() + L"target.txt"), "precious");
  RemoveLink(place.items + L"link.txt");
}

// A bin that cannot be found (its folders could not be named) is never emptied:
// a plain file put into it stays, and the log says why.
TEST_F(RecycleBinLinkTest, ABinThatCannotBeLookedAtIsNotEmptied) {
  FrmMain& m = StartMain();
  std::wstring plain = Dir() + L"kept-in-bin.txt";
  WriteBytes(plain, "junk");
  ToBin(plain);
  std::vector<RecycleBinPlace> real = RecycleBinPlaces();
  ASSERT_FALSE(real.empty());
  SetRecycleBinPlacesForTest([] { return std::vector<RecycleBinPlace>{{L"", L"", true}}; });
  State().run.NotCleaned.clear();
  m.CleanRecycleBin();
  const RecycleBinPlace& place = real.front();
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((place.items + L"kept-in-bin*").c_str(), &fd);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << "the bin was emptied";
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  ASSERT_EQ(State().run.NotCleaned.size(), 1u);
  EXPECT_EQ(State().run.NotCleaned[0].first, L"Recycle Bin");
  SetRecycleBinPlacesForTest(nullptr);
  m.CleanRecycleBin();  // the real bin again: emptied
  h = FindFirstFileW((place.items + L"kept-in-bin*").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}
}  // namespace
