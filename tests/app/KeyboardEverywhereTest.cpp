// Every window of the program from the keyboard: each access key of a window
// names one control (or one menu of its bar), F1 opens the help pages over any
// window, the main window's headings and tip take Enter and Space, and Ctrl+Tab
// walks the plug-in editor's pages.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/FrmAbout.h"
#include "app/FrmDeletetion.h"
#include "app/FrmHelp.h"
#include "app/FrmLog.h"
#include "app/FrmLogDetails.h"
#include "app/FrmOnlineUpdates2.h"
#include "app/FrmShutdownNotice.h"
#include "ietools/FrmCookies.h"
#include "ietools/FrmFavorites.h"
#include "ietools/FrmIECache.h"
#include "options/FrmOptions.h"
#include "options/FrmOverwrite.h"
#include "options/FrmRestoreFailures.h"
#include "options/FrmRestoreProgress.h"
#include "options/FrmUnzip.h"
#include "plugins/FrmKeygen.h"
#include "plugins/FrmPlugin.h"
#include "plugins/FrmPluginManager.h"
#include "regtools/FrmEditPath.h"
#include "regtools/FrmFileAssociation.h"
#include "regtools/FrmInvalidActivex.h"
#include "regtools/FrmInvalidAppPath.h"
#include "regtools/FrmInvalidFile.h"
#include "regtools/FrmInvalidHelp.h"
#include "regtools/FrmOrphanedDLL.h"
#include "regtools/FrmStartupPrograms.h"
#include "regtools/FrmUninstall.h"
#include "ui/InputDialog.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

using Kept = std::vector<std::unique_ptr<ui::Form>>;

// A form of its own, loaded (released with `kept`).
template <class F>
F& Own(Kept& kept) {
  auto form = std::make_unique<F>();
  F& f = *form;
  kept.push_back(std::move(form));
  f.Load();
  return f;
}
// A scanner tool window, its scan stopped before it starts.
template <class F>
ui::Form& Scanner(Kept&) {
  F& w = ui::FormInstance<F>::Get();
  w.tmrScan.Enabled(false);
  return w;
}
template <class F>
ui::Form& Single(Kept&) {
  return ui::FormInstance<F>::Get();
}

ui::Form& OpenMain(Kept&) {
  FrmMain& m = frmMain();
  m.updates.tmrUpdateCheck.Enabled(false);
  return m;
}
ui::Form& OpenLogDetails(Kept& kept) {
  frmLog();
  return Own<FrmLogDetails>(kept);
}
ui::Form& OpenOnlineUpdates(Kept& kept) {
  auto& w = Own<FrmOnlineUpdates2>(kept);
  w.tmrStartDownload.Enabled(false);
  return w;
}
ui::Form& OpenShutdownNotice(Kept& kept) {
  auto& w = Own<FrmShutdownNotice>(kept);
  w.tmrCountdown.Enabled(false);
  return w;
}
ui::Form& OpenFileAssociation(Kept&) {
  auto& w = ui::FormInstance<regtools::FrmFileAssociation>::Get();
  w.tmrLoad.Enabled(false);
  return w;
}

// The pages a window shows one at a time: each is checked on its own.
void MainPage(ui::Form& f, int page) { dynamic_cast<FrmMain&>(f).ShowPage(page); }
void OptionsPage(ui::Form& f, int page) { dynamic_cast<FrmOptions&>(f).tabOptions.Tab(page); }
void EditorPage(ui::Form& f, int page) { dynamic_cast<FrmPlugin&>(f).ShowPage(page); }

struct FormCase {
  const char* name;
  ui::Form& (*open)(Kept&);
  int pages = 1;
  void (*page)(ui::Form&, int) = nullptr;
};

// Every window the program has.
const FormCase kForms[] = {
    {"FrmMain", &OpenMain, 3, &MainPage},
    {"FrmLog", &Single<FrmLog>},
    {"FrmLogDetails", &OpenLogDetails},
    {"FrmDeletetion", &Single<FrmDeletetion>},
    {"FrmOptions", [](Kept& k) -> ui::Form& { return Own<FrmOptions>(k); }, 9, &OptionsPage},
    {"FrmUnzip", [](Kept& k) -> ui::Form& { return Own<FrmUnzip>(k); }},
    {"FrmRestoreProgress", [](Kept& k) -> ui::Form& { return Own<FrmRestoreProgress>(k); }},
    {"FrmRestoreFailures", [](Kept& k) -> ui::Form& { return Own<FrmRestoreFailures>(k); }},
    {"FrmOverwrite", [](Kept& k) -> ui::Form& { return Own<FrmOverwrite>(k); }},
    {"InputDialog", [](Kept& k) -> ui::Form& { return Own<ui::InputDialog>(k); }},
    {"FrmOnlineUpdates2", &OpenOnlineUpdates},
    {"FrmAbout", [](Kept& k) -> ui::Form& { return Own<FrmAbout>(k); }},
    {"FrmHelp", &Single<FrmHelp>},
    {"FrmShutdownNotice", &OpenShutdownNotice},
    {"FrmOrphanedDLL", &Scanner<regtools::FrmOrphanedDLL>},
    {"FrmInvalidFile", &Scanner<regtools::FrmInvalidFile>},
    {"FrmInvalidAppPath", &Scanner<regtools::FrmInvalidAppPath>},
    {"FrmInvalidHelp", &Scanner<regtools::FrmInvalidHelp>},
    {"FrmInvalidActivex", &Scanner<regtools::FrmInvalidActivex>},
    {"FrmStartupPrograms", &Single<regtools::FrmStartupPrograms>},
    {"FrmUninstall", &Single<regtools::FrmUninstall>},
    {"FrmFileAssociation", &OpenFileAssociation},
    {"FrmEditAppPath", [](Kept& k) -> ui::Form& { return Own<regtools::FrmEditAppPath>(k); }},
    {"FrmEditHelp", [](Kept& k) -> ui::Form& { return Own<regtools::FrmEditHelp>(k); }},
    {"FrmEditUnInstall", [](Kept& k) -> ui::Form& { return Own<regtools::FrmEditUnInstall>(k); }},
    {"FrmEditFileAssociation", [](Kept& k) -> ui::Form& { return Own<regtools::FrmEditFileAssociation>(k); }},
    {"FrmIECache", &Single<FrmIECache>},
    {"FrmCookies", [](Kept& k) -> ui::Form& { return Own<FrmCookies>(k); }},
    {"FrmFavorites", &Single<FrmFavorites>},
    {"FrmPluginManager", &Single<FrmPluginManager>},
    {"FrmPlugin", &Single<FrmPlugin>, 3, &EditorPage},
    {"FrmKeygen", &Single<FrmKeygen>},
};

// The access key a caption gives ("&&" is a plain "&"), upper-cased; 0 for none.
wchar_t AccessKey(const std::wstring& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] == L'&') {
      ++i;
      continue;
    }
    return static_cast<wchar_t>(towupper(text[i + 1]));
  }
  return 0;
}

std::wstring TextOf(HWND w) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Which shown control of the window answers to each access key: buttons of
// every kind and frames, labels that show their "&" (they hand the key to the
// box after them), and the menus of the window's bar.
std::map<wchar_t, std::vector<std::wstring>> AccessKeys(HWND form) {
  std::map<wchar_t, std::vector<std::wstring>> keys;
  struct Walk {
    HWND form;
    std::map<wchar_t, std::vector<std::wstring>>* keys;
  } walk{form, &keys};
  EnumChildWindows(
      form,
      [](HWND w, LPARAM lp) -> BOOL {
        auto& [formWnd, keysOut] = *reinterpret_cast<Walk*>(lp);
        if (!IsWindowVisible(w)) return TRUE;
        wchar_t cls[32] = {};
        GetClassNameW(w, cls, 32);
        const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
        const bool button = _wcsicmp(cls, WC_BUTTONW) == 0;
        const bool label = _wcsicmp(cls, WC_STATICW) == 0 && !(style & SS_NOPREFIX) &&
                           (style & SS_TYPEMASK) <= SS_SIMPLE;
        if (!button && !label) return TRUE;
        const std::wstring text = TextOf(w);
        if (wchar_t key = AccessKey(text)) (*keysOut)[key].push_back(text);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  if (HMENU bar = GetMenu(form))
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(bar, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      if (wchar_t key = AccessKey(text)) keys[key].push_back(std::wstring(L"menu ") + text);
    }
  return keys;
}

class KeyboardEverywhereTest : public MainWindowTest {
 protected:
  void TearDown() override {
    kept_.clear();
    ReleaseAll();
    MainWindowTest::TearDown();
  }
  static void ReleaseAll() {
    ui::FormInstance<FrmPlugin>::Release();
    ui::FormInstance<FrmPluginManager>::Release();
    ui::FormInstance<FrmKeygen>::Release();
    ui::FormInstance<FrmIECache>::Release();
    ui::FormInstance<FrmFavorites>::Release();
    ui::FormInstance<FrmHelp>::Release();
    ui::FormInstance<FrmDeletetion>::Release();
    ui::FormInstance<regtools::FrmOrphanedDLL>::Release();
    ui::FormInstance<regtools::FrmInvalidFile>::Release();
    ui::FormInstance<regtools::FrmInvalidAppPath>::Release();
    ui::FormInstance<regtools::FrmInvalidHelp>::Release();
    ui::FormInstance<regtools::FrmInvalidActivex>::Release();
    ui::FormInstance<regtools::FrmStartupPrograms>::Release();
    ui::FormInstance<regtools::FrmUninstall>::Release();
    ui::FormInstance<regtools::FrmFileAssociation>::Release();
  }
  // Opens the window of `c`, shown and active, the focus on its first tab stop.
  ui::Form& Open(const FormCase& c) {
    ui::Form& f = c.open(kept_);
    f.Show();
    SetForegroundWindow(f.hwnd());
    f.RestoreFocus();
    return f;
  }
  Kept kept_;
};

TEST_F(KeyboardEverywhereTest, EachAccessKeyOfAWindowNamesOneControl) {
  StartMain();
  for (const FormCase& c : kForms) {
    ui::Form& f = Open(c);
    ASSERT_TRUE(f.IsLoaded()) << c.name;
    for (int page = 0; page < c.pages; ++page) {
      if (c.page) c.page(f, page);
      for (const auto& [key, owners] : AccessKeys(f.hwnd())) {
        std::string names;
        for (const std::wstring& o : owners) names += " \"" + Narrow(o) + "\"";
        EXPECT_EQ(owners.size(), 1u) << c.name << " page " << page << ": Alt+" << static_cast<char>(key)
                                     << " is shared by" << names;
      }
    }
    f.Hide();
  }
}

// The Favorites window's Delete answers to its own key: Deselect all no longer
// takes Alt+D first.
TEST_F(KeyboardEverywhereTest, FavoritesDeleteAndDeselectAllHaveTheirOwnKeys) {
  StartMain();
  FrmFavorites& w = frmFavorites();
  w.Show();
  const auto keys = AccessKeys(w.hwnd());
  ASSERT_TRUE(keys.count(L'D'));
  EXPECT_EQ(keys.at(L'D'), std::vector<std::wstring>{L"&Delete"});
  EXPECT_EQ(AccessKey(w.cmdDeselectAll.Caption()), L'L');
}

TEST_F(KeyboardEverywhereTest, F1OpensTheHelpPagesOverEveryWindow) {
  StartMain();
  for (const FormCase& c : kForms) {
    if (std::string(c.name) == "FrmHelp") continue;  // the help pages themselves
    SCOPED_TRACE(c.name);
    ui::Form& f = Open(c);
    ASSERT_TRUE(f.IsLoaded());
    HWND focus = GetFocus();
    ASSERT_TRUE(focus && (focus == f.hwnd() || IsChild(f.hwnd(), focus)));
    TestHost().modalShown.clear();
    HWND helpOwner = nullptr;
    TestHost().modalScript.push_back([&](ui::Form& help) { helpOwner = GetWindow(help.hwnd(), GW_OWNER); });
    PressKey(VK_F1);
    if (&f == &frmMain()) {
      // The main window opens them on their own, as its Help menu does.
      TestHost().modalScript.clear();
      ASSERT_TRUE(frmHelpExists());
      EXPECT_TRUE(frmHelp().Visible());
      ui::FormInstance<FrmHelp>::Release();
    } else {
      EXPECT_EQ(TestHost().modalShown, std::vector<std::wstring>{L"FrmHelp"});
      EXPECT_EQ(helpOwner, f.hwnd()) << "the help opens over the window F1 was pressed in";
    }
    if (f.IsLoaded()) f.Hide();
  }
}

// The group headings without a box of their own, and the tip, are tab stops:
// Enter or Space on one does what a click does.
TEST_F(KeyboardEverywhereTest, HeadingsAndTheTipAreReachedAndAnswerEnterAndSpace) {
  WriteBytes(ProgramDir() + L"\\tips.txt", "First tip\r\nSecond tip\r\nThird tip\r\n");
  FrmMain& m = StartMain();
  m.Show();
  SetForegroundWindow(m.hwnd());
  struct Heading {
    ui::Label* label;
    ui::CheckBox* inGroup;  // a box of the heading's group that can be ticked
  } headings[] = {{&m.lblMiscellaneous, &m.chkClipBoard}, {&m.lblInternet, &m.chkCache}, {&m.lblFirefox, nullptr}};
  // Tab reaches each of them from the box before.
  m.chkSelectAllFolderFiles.SetFocus();
  std::set<HWND> reached;
  for (int i = 0; i < 80; ++i) {
    PressKey(VK_TAB);
    reached.insert(GetFocus());
  }
  for (const Heading& h : headings) EXPECT_TRUE(reached.count(h.label->hwnd())) << Narrow(h.label->Name());
  EXPECT_TRUE(reached.count(m.lblTip.hwnd()));

  for (const Heading& h : headings) {
    if (!h.inGroup) continue;
    h.label->SetFocus();
    ASSERT_EQ(GetFocus(), h.label->hwnd());
    const int before = h.inGroup->Value();
    PressKey(VK_RETURN);
    const int once = h.inGroup->Value();
    EXPECT_NE(once, before) << Narrow(h.label->Name()) << ": Enter selects all or none";
    PressKey(VK_SPACE);
    EXPECT_EQ(h.inGroup->Value(), before) << Narrow(h.label->Name()) << ": Space selects back";
    EXPECT_EQ(GetFocus(), h.label->hwnd());
  }
  m.lblTip.SetFocus();
  const std::wstring tip = m.lblTip.Caption();
  PressKey(VK_RETURN);
  EXPECT_NE(m.lblTip.Caption(), tip) << "Enter shows the next tip";
}

TEST_F(KeyboardEverywhereTest, CtrlTabWalksThePluginEditorsPages) {
  StartMain();
  FrmPlugin& e = frmPlugin();
  e.Show();
  SetForegroundWindow(e.hwnd());
  e.RestoreFocus();
  ASSERT_EQ(e.Page(), 0);
  struct Step {
    UINT key;
    unsigned modifiers;
    int page;
    ui::CommandButton* focused;
  } steps[] = {
      {VK_TAB, kCtrl, 1, &e.tabRegistry},       {VK_TAB, kCtrl, 2, &e.tabIni},
      {VK_TAB, kCtrl, 0, &e.tabFiles},          {VK_TAB, kCtrl | kShift, 2, &e.tabIni},
      {VK_PRIOR, kCtrl, 1, &e.tabRegistry},     {VK_NEXT, kCtrl, 2, &e.tabIni},
  };
  for (const Step& s : steps) {
    PressKey(s.key, s.modifiers);
    EXPECT_EQ(e.Page(), s.page) << "key " << s.key << " modifiers " << s.modifiers;
    EXPECT_EQ(GetFocus(), s.focused->hwnd());
    EXPECT_TRUE(e.lstvINI.Visible() == (s.page == 2));
  }
  // A plain Tab still walks the controls.
  PressKey(VK_TAB);
  EXPECT_EQ(e.Page(), 2);
}

}  // namespace
