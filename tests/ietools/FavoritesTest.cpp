// The favorites window on a Favorites folder of the test's own, named through
// a sandboxed Shell Folders key.
#include <windows.h>

#include <algorithm>
#include <tuple>

#include "IETestSupport.h"
#include "app/FrmMain.h"
#include "ietools/FrmFavorites.h"
#include "ietools/FrmIECache.h"

namespace {
using namespace testing_support;

// SetUp writes the Favorites value under this key inside the registry sandbox, and the form finds
// its folder there.
constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// This is the foreground colour expected for a row whose file could not be deleted.
constexpr COLORREF kRed = RGB(255, 0, 0);

// Builds the smallest shortcut text: the [InternetShortcut] section header and one URL line, both
// with CR LF line ends.
std::string Shortcut(const std::string& url) { return "[InternetShortcut]\r\nURL=" + url + "\r\n"; }

class FavoritesTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    // The sandbox is created before SetString, so the Favorites value is written inside the
    // sandbox and sandbox_.reset() in TearDown removes it.
    sandbox_ = std::make_unique<RegistrySandbox>(std::vector<HKEY>{HKEY_CURRENT_USER});
    favorites_ = Dir() + L"Favorites\\";
    MakeDirs(favorites_);
    RegistrySandbox::SetString(HKEY_CURRENT_USER, kShellFolders, L"Favorites", Dir() + L"Favorites");
  }
  void TearDown() override {
    ui::FormInstance<FrmFavorites>::Release();
    ui::FormInstance<FrmIECache>::Release();
    ui::FormInstance<FrmMain>::Release();
    // Some tests point the host at a ShellRecordingHost on their stack. Restoring TestHost after
    // the forms are released means no later code reaches that host once it is gone.
    ui::SetHost(&TestHost());
    sandbox_.reset();
    SweeporaTest::TearDown();
  }

  // The rows as (name, folder, address, file), sorted.
  static std::vector<std::tuple<std::wstring, std::wstring, std::wstring, std::wstring>> Rows(FrmFavorites& w) {
    std::vector<std::tuple<std::wstring, std::wstring, std::wstring, std::wstring>> rows;
    for (int i = 0; i < w.lstvFavorites.ListItems.Count(); ++i)
      rows.emplace_back(w.lstvFavorites.Text(i), w.lstvFavorites.SubItem(i, FrmFavorites::kColFolder),
                        w.lstvFavorites.SubItem(i, FrmFavorites::kColURL), w.RowFile(i));
    // Sorting makes the comparison independent of the order in which the form lists the files.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  static int RowOfFile(FrmFavorites& w, const std::wstring& file) {
    for (int i = 0; i < w.lstvFavorites.ListItems.Count(); ++i)
      if (w.RowFile(i) == file) return i;
    // -1 means no row lists that file. The delete tests use it to check that a row has gone.
    return -1;
  }

  // a.url and a.url.url (both named "a"), Links\b.URL, Links\Deep\c.url with a
  // single line, an empty shortcut and a text file.
  void MakeFavorites() {
    // a.url and a.url.url are both expected to show as "a". empty.url and notes.txt are expected
    // to be left out of the list, and the single-line c.url to show an empty address.
    WriteBytes(favorites_ + L"a.url", Shortcut("http://a.test/"));
    WriteBytes(favorites_ + L"a.url.url", Shortcut("http://aa.test/"));
    WriteBytes(favorites_ + L"Links\\b.URL",
               "[DEFAULT]\r\nBASEURL=http://base.test/\r\n[InternetShortcut]\r\nURL=http://b.test/\r\nIconIndex=0\r\n");
    WriteBytes(favorites_ + L"Links\\Deep\\c.url", "[InternetShortcut]");
    WriteBytes(favorites_ + L"empty.url", "");
    WriteBytes(favorites_ + L"notes.txt", Shortcut("http://txt.test/"));
  }

  std::unique_ptr<RegistrySandbox> sandbox_;
  std::wstring favorites_;
};

TEST_F(FavoritesTest, ListsShortcutsOfNestedFoldersWithTheirAddresses) {
  MakeFavorites();
  FrmFavorites& w = frmFavorites();
  // The registry holds the folder without a trailing backslash, yet FavoritesFolder is expected to
  // end in one.
  EXPECT_EQ(w.FavoritesFolder, favorites_);
  using R = std::tuple<std::wstring, std::wstring, std::wstring, std::wstring>;
  // b.URL is listed despite its upper-case extension, and the Folder column holds the path
  // relative to the Favorites folder, with an empty value at the top level.
  EXPECT_EQ(Rows(w), (std::vector<R>{
                         {L"a", L"", L"http://a.test/", favorites_ + L"a.url"},
                         {L"a", L"", L"http://aa.test/", favorites_ + L"a.url.url"},
                         {L"b", L"Links", L"http://b.test/", favorites_ + L"Links\\b.URL"},
                         {L"c", L"Links\\Deep", L"", favorites_ + L"Links\\Deep\\c.url"},
                     }));
  EXPECT_EQ(w.lblTotalFiles.Caption(), L"Total number of Favorites: 4");
  EXPECT_EQ(w.Caption(), L"Internet Explorer Favorites");
}

TEST_F(FavoritesTest, NoFavoritesFolderGivesAnEmptyList) {
  // The three values are an empty value, a bare drive letter and a folder that does not exist.
  // Each pass releases the form, so the next frmFavorites() call reads the registry value again.
  for (const std::wstring& value : {std::wstring(), std::wstring(L"C"), Dir() + L"Missing"}) {
    RegistrySandbox::SetString(HKEY_CURRENT_USER, kShellFolders, L"Favorites", value);
    FrmFavorites& w = frmFavorites();
    EXPECT_EQ(w.lstvFavorites.ListItems.Count(), 0) << Narrow(value);
    EXPECT_EQ(w.lblTotalFiles.Caption(), L"Total number of Favorites: 0") << Narrow(value);
    ui::FormInstance<FrmFavorites>::Release();
  }
}

// By these cases, only a URL line inside [InternetShortcut] counts, and everything after its first
// "=" is returned as it stands, even a second "URL=" or a non-web scheme.
TEST_F(FavoritesTest, AddressIsTheUrlValueOfTheInternetShortcutSection) {
  struct Case {
    std::string content;
    std::wstring address;
  } cases[] = {
      {Shortcut("http://plain.test/"), L"http://plain.test/"},
      {"[DEFAULT]\r\nBASEURL=http://base.test/\r\n[InternetShortcut]\r\nURL=http://real.test/\r\n", L"http://real.test/"},
      {"[InternetShortcut]\r\nIconIndex=1\r\nURL=http://third.test/\r\n", L"http://third.test/"},
      {"URL=http://nosection.test/\r\n", L""},
      {"[Other]\r\nURL=http://other.test/\r\n[InternetShortcut]\r\nIconIndex=0\r\n", L""},
      {Shortcut("URL=http://twice.test/"), L"URL=http://twice.test/"},
      {Shortcut("javascript:alert(1)"), L"javascript:alert(1)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // n gives each case a file of its own, so no case reads the previous case's file.
    const std::wstring file = Dir() + L"case" + std::to_wstring(n++) + L".url";
    WriteBytes(file, c.content);
    EXPECT_EQ(ReadShortcutAddress(file), c.address) << c.content;
  }
}

TEST_F(FavoritesTest, DeleteSelectedRemovesTheListedFileOnly) {
  MakeFavorites();
  FrmFavorites& w = frmFavorites();
  const int row = RowOfFile(w, favorites_ + L"a.url.url");
  ASSERT_GE(row, 0);
  // The row index is looked up by file, because rows a.url and a.url.url both show the name "a".
  w.lstvFavorites.Checked(row, true);
  w.cmdDeleteSelected_Click();
  EXPECT_FALSE(Exists(favorites_ + L"a.url.url"));
  EXPECT_TRUE(Exists(favorites_ + L"a.url"));
  EXPECT_TRUE(Exists(favorites_ + L"Links\\b.URL"));
  EXPECT_EQ(w.lstvFavorites.ListItems.Count(), 3);
  EXPECT_EQ(RowOfFile(w, favorites_ + L"a.url.url"), -1);
  // After a deletion the total label reports the count deleted instead of the total.
  EXPECT_EQ(w.lblTotalFiles.Caption(), L"Deleted 1 favorites");
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(FavoritesTest, DeleteAllLeavesAReadOnlyShortcutRedAndUnticked) {
  MakeFavorites();
  const std::wstring locked = favorites_ + L"Links\\b.URL";
  // A read-only file makes its deletion fail while every other listed file is still deleted.
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  FrmFavorites& w = frmFavorites();
  w.cmdSelectAll_Click();
  // This queues OK as the answer to a message box shown during mnuDeleteAll_Click.
  TestHost().msgBoxAnswers.push_back(IDOK);
  w.mnuDeleteAll_Click();
  EXPECT_TRUE(Exists(locked));
  for (const wchar_t* gone : {L"a.url", L"a.url.url", L"Links\\Deep\\c.url"}) EXPECT_FALSE(Exists(favorites_ + gone));
  ASSERT_EQ(w.lstvFavorites.ListItems.Count(), 1);
  EXPECT_EQ(w.RowFile(0), locked);
  EXPECT_EQ(w.lstvFavorites.ForeColor(0), kRed);
  // A failed row stays in the list, turns red and is unticked, and it is not counted in "Deleted
  // 3".
  EXPECT_FALSE(w.lstvFavorites.Checked(0));
  EXPECT_EQ(w.lblTotalFiles.Caption(), L"Deleted 3 favorites");
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].text, L"The files marked in red could not be deleted.");
  EXPECT_EQ(TestHost().messages[0].title, ui::kAppTitle);
  // A file that went since it was listed fails the same way and is not counted.
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(locked.c_str());
  TestHost().msgBoxAnswers.push_back(IDOK);
  w.mnuDeleteAll_Click();
  EXPECT_EQ(w.lstvFavorites.ListItems.Count(), 1);
  EXPECT_EQ(w.lblTotalFiles.Caption(), L"Deleted 0 favorites");
}

TEST_F(FavoritesTest, DoubleClickOpensOnlyWebAddresses) {
  WriteBytes(favorites_ + L"one.url", Shortcut("http://one.test/"));
  // The recording host keeps the shell starts in a list instead of running them. It is set before
  // the form is created.
  ietools_tests::ShellRecordingHost host;
  ui::SetHost(&host);
  FrmFavorites& w = frmFavorites();
  ASSERT_EQ(w.lstvFavorites.ListItems.Count(), 1);
  w.lstvFavorites.Selected(0, true);
  struct Case {
    std::wstring address;
    bool opened;
  } cases[] = {
      {L"http://one.test/", true},          {L"HTTPS://two.test/a?b", true},       {L"ftp://files.test/", true},
      {L"javascript:alert(1)", false},      {L"file:///C:/windows/win.ini", false}, {L"res://shdocvw.dll/x", false},
      {L"C:\\windows\\notepad.exe", false}, {L"", false},                          {L"http:", false},
  };
  for (const Case& c : cases) {
    host.starts.clear();
    // Writing the URL cell directly shows that double-click reads the address from the cell, not
    // from the file.
    w.lstvFavorites.SubItem(0, FrmFavorites::kColURL, c.address);
    w.lstvFavorites_DblClick();
    // By these cases, only http, https and ftp open, their scheme in any letter case; "http:" with
    // nothing after it does not.
    ASSERT_EQ(host.starts.size(), c.opened ? 1u : 0u) << Narrow(c.address);
    if (c.opened) {
      EXPECT_EQ(host.starts[0].operation, L"Open");
      EXPECT_EQ(host.starts[0].file, c.address);
      EXPECT_EQ(host.starts[0].show, SW_SHOWNORMAL);
    }
  }
  // No selected row: nothing opens.
  w.lstvFavorites.Selected(0, false);
  host.starts.clear();
  w.lstvFavorites_DblClick();
  EXPECT_TRUE(host.starts.empty());
}

TEST_F(FavoritesTest, ToolsMenuOpensTheInternetExplorerTools) {
  ietools_tests::ShellRecordingHost host;
  ui::SetHost(&host);
  FrmMain& m = frmMain();
  // All four Internet Explorer tool items on the main menu are expected to be enabled.
  for (ui::MenuItem* item : {&m.mnuIEselector, &m.mnuIEFavorites, &m.mnuIECache, &m.mnuIEApplet})
    EXPECT_TRUE(item->Enabled()) << Narrow(item->Caption());
  // The recording browser is installed before the cache viewer is opened from the menu, so that
  // viewer gets the recording browser.
  ietools::SetPreviewBrowserFactoryForTest(&ietools_tests::MakeRecordingBrowser);
  ASSERT_TRUE(m.DispatchMenuCommand(m.mnuIECache.Id()));
  ASSERT_TRUE(ui::FormInstance<FrmIECache>::Exists());
  ASSERT_TRUE(m.DispatchMenuCommand(m.mnuIEFavorites.Id()));
  ASSERT_TRUE(ui::FormInstance<FrmFavorites>::Exists());
  EXPECT_TRUE(frmFavorites().Visible());
  EXPECT_EQ(GetWindow(frmFavorites().hwnd(), GW_OWNER), nullptr);  // modeless, no owner
  ASSERT_TRUE(m.DispatchMenuCommand(m.mnuIEApplet.Id()));
  // The applet item makes exactly one shell start, and that start runs rundll32.exe.
  ASSERT_EQ(host.starts.size(), 1u);
  EXPECT_EQ(host.starts[0].file, L"rundll32.exe");
  // TearDown does not reset the preview factory, so this test releases the viewer and clears the
  // factory itself.
  ui::FormInstance<FrmIECache>::Release();
  ietools::SetPreviewBrowserFactoryForTest(nullptr);
}

}  // namespace
