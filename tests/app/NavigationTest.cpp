// The main window's navigation as a user drives it: page buttons with their
// captions and marker, the Updates page's check, the keyboard's page keys,
// every menu item and tile with the window it opens, the popup menus of the
// Help button and two tiles, the hover frames; and one run driven through the
// window's own controls from a click on a box to the summary's totals.
#include <windowsx.h>

#include <algorithm>

#include "AppTestSupport.h"
#include "FakeBrowser.h"
#include "LoopbackServer.h"
#include "app/BackgroundJob.h"
#include "app/FrmAbout.h"
#include "app/FrmHelp.h"
#include "app/FrmLog.h"
#include "app/HttpClient.h"
#include "app/UpdateCheck.h"
#include "app/ProgramVersion.h"
#include "common/ProgramState.h"
#include "ietools/FrmFavorites.h"
#include "ietools/FrmIECache.h"
#include "plugins/FrmPluginManager.h"
#include "regtools/FrmFileAssociation.h"
#include "regtools/FrmInvalidActivex.h"
#include "regtools/FrmInvalidAppPath.h"
#include "regtools/FrmInvalidFile.h"
#include "regtools/FrmInvalidHelp.h"
#include "regtools/FrmOrphanedDLL.h"
#include "regtools/FrmStartupPrograms.h"
#include "regtools/FrmUninstall.h"

namespace {
using namespace testing_support;
using app_tests::FakeBrowser;
using app_tests::LoopbackServer;
using app_tests::MainWindowTest;
using app_tests::Route;

constexpr DWORD kWaitMs = 20000;
constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

// True when `upper` is drawn over `lower`: both children of one window, and
// `upper` comes first in their z-order.
bool DrawnOver(HWND upper, HWND lower) {
  if (!upper || !lower) return false;
  for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
    if (w == upper) return true;
  return false;
}

// The top-level windows of this thread that belong to a form of this name.
std::vector<HWND> FormWindows(const std::wstring& name) {
  struct Search {
    std::wstring name;
    std::vector<HWND> found;
  } search{name, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        wchar_t cls[64] = {};
        GetClassNameW(w, cls, 64);
        if (wcscmp(cls, L"SweeporaForm") == 0)
          if (auto* f = reinterpret_cast<ui::Form*>(GetWindowLongPtrW(w, GWLP_USERDATA)); f && s->name == f->FormName())
            s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A click of the left button in the middle of a control, as the mouse gives it.
void MouseClick(const ui::Control& c) {
  RECT r{};
  GetClientRect(c.hwnd(), &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  SendMessageW(c.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(c.hwnd(), WM_LBUTTONUP, 0, at);
  ui::PumpPendingMessages();
}

void MouseMove(HWND over) {
  RECT r{};
  GetClientRect(over, &r);
  SendMessageW(over, WM_MOUSEMOVE, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
}

// A menu command as choosing the item with the mouse or its keys sends it.
void ChooseMenuItem(FrmMain& m, const ui::MenuItem& item) {
  ASSERT_NE(item.Id(), 0u);
  SendMessageW(m.hwnd(), WM_COMMAND, MAKEWPARAM(item.Id(), 0), 0);
}

class NavigationTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(server.Started());
    FakeBrowser::Install();
    SetProgramVersionForTest(L"6.0.1");
    // Every check of the Updates page goes to this test's own server.
    app_tests::WriteSettings(L"[Updates]\r\nServer=" + server.Address() + L"\r\n");
    server.Set("/updates/swpr/latest.txt", Route{200, "6.0.1"});
    HttpLimits quick;  // a check that cannot reach the server ends soon
    quick.connectMs = quick.sendMs = quick.receiveMs = 5000;
    quick.totalMs = 15000;
    SetUpdateLimitsForTest(quick, std::nullopt);
  }
  void TearDown() override {
    if (frmMainExists()) frmMain().updates.Cancel();
    ui::FormInstance<regtools::FrmStartupPrograms>::Release();
    ui::FormInstance<regtools::FrmUninstall>::Release();
    ui::FormInstance<regtools::FrmFileAssociation>::Release();
    ui::FormInstance<regtools::FrmOrphanedDLL>::Release();
    ui::FormInstance<regtools::FrmInvalidFile>::Release();
    ui::FormInstance<regtools::FrmInvalidHelp>::Release();
    ui::FormInstance<regtools::FrmInvalidAppPath>::Release();
    ui::FormInstance<regtools::FrmInvalidActivex>::Release();
    ui::FormInstance<FrmFavorites>::Release();
    ui::FormInstance<FrmIECache>::Release();
    ui::FormInstance<FrmPluginManager>::Release();
    ReleaseFrmHelp();
    FakeBrowser::Uninstall();
    SetProgramVersionForTest(std::nullopt);
    SetUpdateLimitsForTest(std::nullopt, std::nullopt);
    MainWindowTest::TearDown();
  }
  FrmMain& Shown() {
    FrmMain& m = StartMain();
    m.Show();
    return m;
  }
  // Waits until the Updates page's check (started by its timer) has answered.
  static bool CheckDone(FrmMain& m) {
    return PumpMessagesUntil([&] { return !m.updates.tmrUpdateCheck.Enabled() && !m.updates.CheckRunning(); },
                             kWaitMs);
  }

  LoopbackServer server;
  RegistrySandbox registry{{HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}};
};

// ------------------------------------------------------------ pages
TEST_F(NavigationTest, PageButtonsSwitchPagesAsTheTableSays) {
  FrmMain& m = Shown();
  ui::Image* buttons[3] = {&m.imgPageMain, &m.imgPageTools, &m.imgPageUpdates};
  ui::Label* captions[3] = {&m.lblPageMain, &m.lblPageTools, &m.lblPageUpdates};
  const int markerLeft[3] = {45, 1310, 2565};
  // One control that lives on each page.
  ui::Control* onPage[3] = {&m.chkRecycleBin, &m.imgTileStartup, &m.updates.lblInstalled};

  auto expectPage = [&](int page) {
    EXPECT_EQ(m.tabPages.Tab(), page);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(captions[i]->ForeColor(), i == page ? kBlack : kWhite) << "caption " << i;
      EXPECT_EQ(IsWindowVisible(onPage[i]->hwnd()) != FALSE, i == page) << "page " << i;
    }
    EXPECT_EQ(m.imgPageMarker.Left(), markerLeft[page]);
    EXPECT_EQ(m.imgPageMarker.Top(), 1215);
    EXPECT_EQ(m.cmdClean.Visible(), page == 0);
    EXPECT_EQ(m.cmdStop.Visible(), page == 0);
    // Nothing of another page shows.
    for (int other = 0; other < 3; ++other) {
      if (other == page) continue;
      for (ui::Control* c : m.tabPages.PageControls(other)) {
        EXPECT_FALSE(IsWindowVisible(c->hwnd())) << Narrow(c->Name()) << " of page " << other;
      }
    }
  };
  EXPECT_NE(std::find(m.tabPages.PageControls(0).begin(), m.tabPages.PageControls(0).end(), &m.chkCleanMozillaDownloads),
            m.tabPages.PageControls(0).end());
  EXPECT_EQ(std::find(m.tabPages.PageControls(0).begin(), m.tabPages.PageControls(0).end(), &m.cmdClean),
            m.tabPages.PageControls(0).end());
  // The window starts on Main, with the Updates timer off.
  expectPage(0);
  EXPECT_FALSE(m.updates.tmrUpdateCheck.Enabled());
  EXPECT_FALSE(m.updates.cmdDownload.Visible());

  struct Step {
    int page;
    int checks;  // update checks run so far
  } steps[] = {{1, 0}, {2, 1}, {2, 2}, {0, 2}, {2, 3}, {1, 3}, {0, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE("to page " + std::to_string(s.page));
    MouseClick(*buttons[s.page]);
    // Only the Updates button starts a check, and every click on it does.
    ASSERT_TRUE(CheckDone(m));
    expectPage(s.page);
    EXPECT_EQ(server.Hits("/updates/swpr/latest.txt"), s.checks);
  }
  // The captions act as their buttons do.
  MouseClick(m.lblPageTools);
  expectPage(1);
  EXPECT_TRUE(TestHost().messages.empty());
  // The pages made when first shown stand over the page area, each tile over
  // its hover frame, and no other page's control is lost from the table.
  const struct {
    ui::Control* tile;
    ui::Control* title;
    ui::Control* frame;
  } tiles[] = {{&m.imgTileStartup, &m.lblTileStartup, &m.shpTileStartupHover},
               {&m.imgTileRegistry, &m.lblTileRegistry, &m.shpTileRegistryHover},
               {&m.imgTilePlugins, &m.lblTilePlugins, &m.shpTilePluginsHover}};
  for (const auto& t : tiles) {
    EXPECT_TRUE(DrawnOver(t.tile->hwnd(), t.frame->hwnd())) << Narrow(t.tile->Name());
    EXPECT_TRUE(DrawnOver(t.title->hwnd(), m.tabPages.hwnd())) << Narrow(t.title->Name());
    EXPECT_TRUE(DrawnOver(t.frame->hwnd(), m.tabPages.hwnd())) << Narrow(t.frame->Name());
  }
  EXPECT_TRUE(DrawnOver(m.updates.lblInstalled.hwnd(), m.tabPages.hwnd()));
  EXPECT_EQ(m.tabPages.PageControls(1).size(), 24u);
  EXPECT_EQ(m.tabPages.PageControls(2).size(), 6u);
}

TEST_F(NavigationTest, DownloadButtonIsTheChecksOnTheUpdatesPageOnly) {
  server.Set("/updates/swpr/latest.txt", Route{200, "6.0.2"});
  FrmMain& m = Shown();
  m.imgPageUpdates_Click();
  ASSERT_TRUE(CheckDone(m));
  EXPECT_TRUE(IsWindowVisible(m.updates.cmdDownload.hwnd()));
  EXPECT_EQ(m.updates.lblInstalled.Caption(), L"6.0.1");
  EXPECT_EQ(m.updates.lblLatest.Caption(), L"6.0.2");
  EXPECT_EQ(FakeBrowser::Navigations().back(), server.Address() + L"/updates/swpr/update_v6.htm");
  // It stands where Stop stands, and goes with every other page.
  EXPECT_EQ(m.updates.cmdDownload.Left(), m.cmdStop.Left());
  EXPECT_EQ(m.updates.cmdDownload.Top(), m.cmdStop.Top());
  m.imgPageTools_Click();
  EXPECT_FALSE(m.updates.cmdDownload.Visible());
  m.imgPageMain_Click();
  EXPECT_FALSE(m.updates.cmdDownload.Visible());

  // Download opens the download window modally over the main window.
  m.imgPageUpdates_Click();
  ASSERT_TRUE(CheckDone(m));
  HWND owner = nullptr;
  TestHost().modalScript.push_back([&](ui::Form& f) { owner = GetWindow(f.hwnd(), GW_OWNER); });
  SendMessageW(m.updates.cmdDownload.hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(TestHost().modalShown, std::vector<std::wstring>{L"FrmOnlineUpdates2"});
  EXPECT_EQ(owner, m.hwnd());

  // A server that cannot be reached: the one message, and what was shown stays.
  app_tests::WriteSettings(L"[Updates]\r\nServer=http://127.0.0.1:" + std::to_wstring(LoopbackServer::ClosedPort()) +
                           L"\r\n");
  TestHost().msgBoxAnswers.push_back(IDOK);
  m.imgPageUpdates_Click();
  ASSERT_TRUE(CheckDone(m));
  ASSERT_EQ(TestHost().messages.size(), 1u);
  // The message, then its cause on a line of its own.
  EXPECT_EQ(TestHost().messages[0].text.rfind(
                L"Sweepora was unable to connect to the update server (Quorvent).\nPlease try again later.\n", 0),
            0u);
  EXPECT_EQ(m.updates.lblLatest.Caption(), L"6.0.2");
  EXPECT_TRUE(m.updates.cmdDownload.Visible());
}

TEST_F(NavigationTest, ControlsKeepTheirOwnVisibilityAcrossPages) {
  FrmMain& m = Shown();
  ASSERT_FALSE(m.pgClean.Visible());
  m.imgPageTools_Click();
  // Shown from code while its page is away: it waits for its page.
  m.pgClean.Visible(true);
  EXPECT_FALSE(IsWindowVisible(m.pgClean.hwnd()));
  EXPECT_TRUE(m.pgClean.Visible());
  // Hidden on its page: it stays hidden when the page comes back.
  EXPECT_FALSE(IsWindowVisible(m.imgCurrent.hwnd()));
  m.imgPageMain_Click();
  EXPECT_TRUE(IsWindowVisible(m.pgClean.hwnd()));
  EXPECT_FALSE(IsWindowVisible(m.imgCurrent.hwnd()));
  EXPECT_FALSE(IsWindowVisible(m.shpTileStartupHover.hwnd()));
}

TEST_F(NavigationTest, CtrlTabAndCtrlPageKeysMoveBetweenPages) {
  FrmMain& m = Shown();
  m.chkRecycleBin.SetFocus();
  struct Case {
    UINT key;
    bool shift;
    int page;
  } cases[] = {{VK_TAB, false, 1},   {VK_TAB, false, 2},   {VK_TAB, false, 0},   {VK_TAB, true, 2},
               {VK_PRIOR, false, 1}, {VK_PRIOR, false, 0}, {VK_NEXT, false, 1}};
  for (const Case& c : cases) {
    PressKey(c.key, kCtrl | (c.shift ? kShift : kNoModifier));
    EXPECT_EQ(m.tabPages.Tab(), c.page);
    EXPECT_EQ(m.lblPageMain.ForeColor(), c.page == 0 ? kBlack : kWhite);
    if (c.page == 2) {
      ASSERT_TRUE(CheckDone(m));
    }
    // The focus is on a control the user can see.
    HWND focus = GetFocus();
    EXPECT_TRUE(focus && IsWindowVisible(focus));
  }
  EXPECT_EQ(server.Hits("/updates/swpr/latest.txt"), 2);
  // A plain Tab still walks the controls and changes no page.
  PressKey(VK_TAB);
  EXPECT_EQ(m.tabPages.Tab(), 1);
}

TEST_F(NavigationTest, TilesAreTabStopsAndEnterOpensThem) {
  FrmMain& m = Shown();
  m.imgPageTools_Click();
  m.cmdExit.SetFocus();
  std::vector<HWND> seen;
  for (int i = 0; i < 10; ++i) {
    PressKey(VK_TAB);
    seen.push_back(GetFocus());
  }
  for (ui::Image* tile : {&m.imgTileStartup, &m.imgTileUninstall, &m.imgTileFileAssociations, &m.imgTileRegistry,
                          &m.imgTileIE, &m.imgTilePlugins})
    EXPECT_NE(std::find(seen.begin(), seen.end(), tile->hwnd()), seen.end()) << Narrow(tile->Name());
  // The tile with the focus shows its frame; the one it left shows none.
  m.imgTileIE.SetFocus();
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), m.imgTilePlugins.hwnd());
  EXPECT_TRUE(IsWindowVisible(m.shpTilePluginsHover.hwnd()));
  PressKey(VK_TAB, kShift);
  EXPECT_EQ(GetFocus(), m.imgTileIE.hwnd());
  EXPECT_TRUE(IsWindowVisible(m.shpTileIEHover.hwnd()));
  EXPECT_FALSE(m.shpTilePluginsHover.Visible());
  m.imgTileStartup.SetFocus();
  PressKey(VK_RETURN);
  EXPECT_EQ(FormWindows(L"FrmStartupPrograms").size(), 1u);
  // The Registry tile's menu opens below the tile from the keyboard.
  m.imgTileRegistry.SetFocus();
  TestHost().popupAnswers.push_back(0);
  PressKey(VK_SPACE);
  ASSERT_EQ(TestHost().popupsShown.size(), 1u);
  EXPECT_EQ(TestHost().popupsShown[0].first, m.mnuRegistry.Submenu());
  RECT r{};
  GetWindowRect(m.imgTileRegistry.hwnd(), &r);
  EXPECT_EQ(TestHost().popupsShown[0].second.x, r.left);
  EXPECT_EQ(TestHost().popupsShown[0].second.y, r.bottom);
}

// ------------------------------------------------------------ windows
// Every menu item and tile that opens a window: the window, modal over the main
// window, or the one modeless window of its kind.
TEST_F(NavigationTest, EveryMenuItemAndTileOpensItsWindow) {
  FrmMain& m = Shown();
  enum How { kMenu, kTile };
  struct Case {
    const char* what;
    How how;
    ui::MenuItem* item;  // kMenu
    ui::Image* tile;     // kTile
    const wchar_t* form;
    bool modal;
  } cases[] = {
      {"File > Options", kMenu, &m.mnuOptions, nullptr, L"FrmOptions", true},
      {"Options button", kTile, nullptr, &m.imgOptions, L"FrmOptions", true},
      {"Plugins > Manage", kMenu, &m.mnuManagePlugin, nullptr, L"FrmPluginManager", true},
      {"Plugins tile", kTile, nullptr, &m.imgTilePlugins, L"FrmPluginManager", true},
      {"Help > About", kMenu, &m.mnuAbout, nullptr, L"FrmAbout", true},
      {"Tools > Startup programs", kMenu, &m.mnuStartup, nullptr, L"FrmStartupPrograms", false},
      {"Startup tile", kTile, nullptr, &m.imgTileStartup, L"FrmStartupPrograms", false},
      {"Tools > Uninstall programs", kMenu, &m.mnuUninstall, nullptr, L"FrmUninstall", false},
      {"Uninstall tile", kTile, nullptr, &m.imgTileUninstall, L"FrmUninstall", false},
      {"Tools > File associations", kMenu, &m.mnuFileAssociations, nullptr, L"FrmFileAssociation", false},
      {"File associations tile", kTile, nullptr, &m.imgTileFileAssociations, L"FrmFileAssociation", false},
      {"Orphaned shared DLLs", kMenu, &m.mnuOrphanedDLL, nullptr, L"FrmOrphanedDLL", false},
      {"Orphaned file/path references", kMenu, &m.mnuOrphanedFilePath, nullptr, L"FrmInvalidFile", false},
      {"Orphaned help file references", kMenu, &m.mnuOrphanedHelpFile, nullptr, L"FrmInvalidHelp", false},
      {"Orphaned application paths", kMenu, &m.mnuOrphanedApplicationPath, nullptr, L"FrmInvalidAppPath", false},
      {"Orphaned ActiveX", kMenu, &m.mnuOrphanedActivex, nullptr, L"FrmInvalidActivex", false},
      {"IE Favorites", kMenu, &m.mnuIEFavorites, nullptr, L"FrmFavorites", false},
      {"IE cache", kMenu, &m.mnuIECache, nullptr, L"FrmIECache", false},
      {"Help Contents", kMenu, &m.mnuHelpIndex, nullptr, L"FrmHelp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tiles stand on the Tools page, the Options button on every page.
    if (c.how == kTile) m.ShowPage(FrmMain::kPageTools);
    auto open = [&] {
      if (c.how == kMenu)
        ChooseMenuItem(m, *c.item);
      else
        MouseClick(*c.tile);
    };
    if (c.modal) {
      HWND owner = nullptr;
      std::wstring shown;
      TestHost().modalShown.clear();
      TestHost().modalScript.push_back([&](ui::Form& f) {
        shown = f.FormName();
        owner = GetWindow(f.hwnd(), GW_OWNER);
      });
      open();
      EXPECT_EQ(shown, c.form);
      EXPECT_EQ(owner, m.hwnd());
      EXPECT_EQ(TestHost().modalShown, std::vector<std::wstring>{c.form});
      EXPECT_TRUE(TestHost().modalScript.empty());
      TestHost().modalScript.clear();
    } else {
      open();
      std::vector<HWND> first = FormWindows(c.form);
      ASSERT_EQ(first.size(), 1u);
      EXPECT_TRUE(IsWindowVisible(first[0]));
      EXPECT_EQ(GetWindow(first[0], GW_OWNER), nullptr);  // a tool window of its own
      // Opening it again shows that same window; no second one is made.
      open();
      EXPECT_EQ(FormWindows(c.form), first);
      // Esc closes it as its Close button does, from wherever the focus is in it.
      const HWND w = first[0];
      if (!IsChild(w, GetFocus())) {
        SetForegroundWindow(w);
        SetFocus(GetNextDlgTabItem(w, nullptr, FALSE));
      }
      ASSERT_TRUE(IsChild(w, GetFocus()));
      PressKey(VK_ESCAPE);
      EXPECT_TRUE(FormWindows(c.form).empty());
    }
    m.ShowPage(FrmMain::kPageMain);
  }
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(NavigationTest, HelpButtonAndMenuTilesPopUpTheirMenusAtTheMouse) {
  FrmMain& m = Shown();
  struct Case {
    const char* what;
    ui::Image* image;
    ui::MenuItem* menu;
    ui::MenuItem* choice;
    const wchar_t* form;  // the window the chosen item opens
  } cases[] = {
      {"Help button", &m.imgHelp, &m.mnuHelp, &m.mnuAbout, L"FrmAbout"},
      {"Registry tile", &m.imgTileRegistry, &m.mnuRegistry, &m.mnuOrphanedDLL, L"FrmOrphanedDLL"},
      {"Internet Explorer tile", &m.imgTileIE, &m.mnuIEselector, &m.mnuIEFavorites, L"FrmFavorites"},
  };
  m.ShowPage(FrmMain::kPageTools);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.menu->Submenu(), nullptr);
    TestHost().popupsShown.clear();
    TestHost().modalShown.clear();
    // Nothing chosen: nothing opens.
    TestHost().popupAnswers.push_back(0);
    SetCursorPos(300, 200);
    MouseClick(*c.image);
    ASSERT_EQ(TestHost().popupsShown.size(), 1u);
    EXPECT_EQ(TestHost().popupsShown[0].first, c.menu->Submenu());
    POINT mouse{};
    GetCursorPos(&mouse);
    EXPECT_EQ(TestHost().popupsShown[0].second.x, mouse.x);
    EXPECT_EQ(TestHost().popupsShown[0].second.y, mouse.y);
    EXPECT_TRUE(FormWindows(c.form).empty());
    // An item chosen: its window.
    TestHost().popupAnswers.push_back(c.choice->Id());
    if (std::wstring(c.form) == L"FrmAbout") TestHost().modalScript.push_back([](ui::Form&) {});
    MouseClick(*c.image);
    EXPECT_EQ(TestHost().popupsShown.size(), 2u);
    if (std::wstring(c.form) == L"FrmAbout")
      EXPECT_EQ(TestHost().modalShown, std::vector<std::wstring>{L"FrmAbout"});
    else
      EXPECT_EQ(FormWindows(c.form).size(), 1u);
  }
  // The same Help menu as the menu bar's title.
  HMENU bar = GetMenu(m.hwnd());
  bool onBar = false;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) onBar = onBar || GetSubMenu(bar, i) == m.mnuHelp.Submenu();
  EXPECT_TRUE(onBar);
}

// ------------------------------------------------------------ hover frames and cursor
TEST_F(NavigationTest, HoverFramesShowOverTheirButtonsAndGoWithTheirArea) {
  FrmMain& m = Shown();
  m.ShowPage(FrmMain::kPageTools);
  struct Pair {
    ui::Image* image;
    ui::Image* frame;
  } tiles[] = {{&m.imgTileStartup, &m.shpTileStartupHover},
               {&m.imgTileUninstall, &m.shpTileUninstallHover},
               {&m.imgTileFileAssociations, &m.shpTileFileAssociationsHover},
               {&m.imgTileRegistry, &m.shpTileRegistryHover},
               {&m.imgTileIE, &m.shpTileIEHover},
               {&m.imgTilePlugins, &m.shpTilePluginsHover}};
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  for (const Pair& p : tiles) {
    SCOPED_TRACE(Narrow(p.image->Name()));
    EXPECT_FALSE(p.frame->Visible());
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    MouseMove(p.image->hwnd());
    EXPECT_TRUE(IsWindowVisible(p.frame->hwnd()));
    EXPECT_EQ(GetCursor(), hand);
    // The frame stands round its picture, behind it.
    EXPECT_LT(p.frame->Left(), p.image->Left());
    EXPECT_GT(p.frame->Left() + p.frame->Width(), p.image->Left() + p.image->Width());
  }
  // Straight from tile to tile: every frame stays until the page area sees the mouse.
  for (const Pair& p : tiles) EXPECT_TRUE(p.frame->Visible());
  MouseMove(m.hwnd());  // the window's background hides only the top bar's frames
  for (const Pair& p : tiles) EXPECT_TRUE(p.frame->Visible());
  MouseMove(m.tabPages.hwnd());
  for (const Pair& p : tiles) EXPECT_FALSE(p.frame->Visible());

  // The top bar's two frames: shown over their buttons, hidden by the background.
  MouseMove(m.imgOptions.hwnd());
  MouseMove(m.imgHelp.hwnd());
  EXPECT_TRUE(IsWindowVisible(m.shpOptionsHover.hwnd()));
  EXPECT_TRUE(IsWindowVisible(m.shpHelpHover.hwnd()));
  MouseMove(m.tabPages.hwnd());
  EXPECT_TRUE(m.shpOptionsHover.Visible());
  MouseMove(m.shpTopBar.hwnd());
  EXPECT_FALSE(m.shpOptionsHover.Visible());
  EXPECT_FALSE(m.shpHelpHover.Visible());
  MouseMove(m.imgOptions.hwnd());
  SendMessageW(m.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_FALSE(m.shpOptionsHover.Visible());

  // The page buttons and the captions that act as links show the hand too.
  for (ui::Control* c : std::initializer_list<ui::Control*>{&m.imgPageMain, &m.imgPageUpdates, &m.lblPageTools,
                                                            &m.lblOptions}) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    MouseMove(c->hwnd());
    EXPECT_EQ(GetCursor(), hand) << Narrow(c->Name());
  }
}

// ------------------------------------------------------------ a run through the controls
// A category box ticked by a click of its own, Clean pressed as a button is,
// and the summary's totals read: nothing calls a handler directly.
TEST_F(NavigationTest, TickABoxCleanAndReadTheSummaryThroughTheWindow) {
  const std::wstring tmp = Dir() + L"tmp\\";
  WriteBytes(tmp + L"a.tmp", std::string(1000, 'a'));
  WriteBytes(tmp + L"b.log", std::string(48, 'b'));
  FrmMain& m = Shown();
  Tick({});
  // Clean is not reachable from another page; back on Main it is.
  m.imgPageTools_Click();
  EXPECT_FALSE(IsWindowVisible(m.cmdClean.hwnd()));
  MouseClick(m.imgPageMain);
  ASSERT_TRUE(IsWindowVisible(m.chkTemp.hwnd()));
  SendMessageW(m.chkTemp.hwnd(), BM_CLICK, 0, 0);
  ASSERT_EQ(m.chkTemp.Value(), 1);
  ExpectSummary();
  SendMessageW(m.cmdClean.hwnd(), BM_CLICK, 0, 0);
  ASSERT_TRUE(summaryShown);
  EXPECT_EQ(summaryFiles, L"2");
  EXPECT_EQ(summarySpace, L"1.02 KB");
  EXPECT_NE(summaryLog.find(L"Temporary files... Files Deleted: 2"), std::wstring::npos) << Narrow(summaryLog);
  EXPECT_FALSE(Exists(tmp + L"a.tmp"));
  EXPECT_FALSE(Exists(tmp + L"b.log"));
  EXPECT_FALSE(State().run.RunInProgress);
  // A second click unticks the box, and a run then removes nothing more.
  WriteBytes(tmp + L"c.tmp", "c");
  SendMessageW(m.chkTemp.hwnd(), BM_CLICK, 0, 0);
  ASSERT_EQ(m.chkTemp.Value(), 0);
  ExpectSummary();
  summaryShown = false;
  SendMessageW(m.cmdClean.hwnd(), BM_CLICK, 0, 0);
  ASSERT_TRUE(summaryShown);
  EXPECT_EQ(summaryFiles, L"0");
  EXPECT_TRUE(Exists(tmp + L"c.tmp"));
}

}  // namespace
