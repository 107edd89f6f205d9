// The main window's navigation: the top bar with its Options and Help buttons,
// the three page buttons with the marker under the chosen one, and the Tools
// page's six tiles. Every handler here only switches the page, opens a window,
// pops up a menu or starts an operation of the run; none keeps state of its own.
#include <algorithm>

#include "app/FrmMain.h"
#include "resource.h"
#include "ui/UiHost.h"

namespace {
// Twips. The marker stands under the chosen page button, at these places.
constexpr int kMarkerLeft[3] = {45, 1310, 2565};
constexpr int kMarkerTop = 1215;
constexpr int kMarkerWidth = 1200, kMarkerHeight = 345;
constexpr int kBarHeight = 1560;  // the top bar; the page area starts below it
constexpr int kFormWidth = 10560, kFormHeight = 8100;
constexpr int kIcon32 = 480, kIcon48 = 720;
constexpr int kHoverRim = 45;  // a hover frame stands this far round its picture

const COLORREF kBarColor = RGB(32, 84, 150);
const COLORREF kHoverColor = RGB(255, 186, 60);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
COLORREF PageColor() { return GetSysColor(COLOR_BTNFACE); }

void SendToBottom(ui::Control& c) {
  if (c.hwnd()) SetWindowPos(c.hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
}  // namespace

// The top bar, with the buttons that stand on every page; FrmMain::Layout adds
// page 0's own controls. The Tools and Updates pages get their windows when
// first shown (MakePage): a hidden run never shows them, and every window made
// costs each start its share.
void FrmMain::NavigationLayout(std::vector<ui::ControlDef>& d) {
  // Page buttons: a 32-pixel picture over its caption; the marker behind the caption.
  struct PageButton {
    ui::Image* image;
    const wchar_t* imageName;
    ui::Label* caption;
    const wchar_t* captionName;
    const wchar_t* text;
  } pages[3] = {{&imgPageMain, L"imgPageMain", &lblPageMain, L"lblPageMain", L"Main"},
                {&imgPageTools, L"imgPageTools", &lblPageTools, L"lblPageTools", L"Tools"},
                {&imgPageUpdates, L"imgPageUpdates", &lblPageUpdates, L"lblPageUpdates", L"Updates"}};
  for (int i = 0; i < 3; ++i) {
    const int left = kMarkerLeft[i];
    d.push_back({pages[i].image, pages[i].imageName, L"", left + (kMarkerWidth - kIcon32) / 2, 300, kIcon32, kIcon32});
    d.push_back({pages[i].caption, pages[i].captionName, pages[i].text, left + 30, kMarkerTop + 45, kMarkerWidth - 60,
                 255, SS_CENTER});
  }
  d.push_back({&imgPageMarker, L"imgPageMarker", L"", kMarkerLeft[0], kMarkerTop, kMarkerWidth, kMarkerHeight});
  // Options and Help, each with its hover frame round it.
  d.push_back({&imgOptions, L"imgOptions", L"", 7740, 300, kIcon32, kIcon32});
  d.push_back({&lblOptions, L"lblOptions", L"Options", 8310, 412, 900, 255});
  d.push_back({&imgHelp, L"imgHelp", L"", 9660, 300, kIcon32, kIcon32});
  d.push_back({&shpOptionsHover, L"shpOptionsHover", L"", 7740 - kHoverRim, 300 - kHoverRim, kIcon32 + 2 * kHoverRim,
               kIcon32 + 2 * kHoverRim, 0, false});
  d.push_back({&shpHelpHover, L"shpHelpHover", L"", 9660 - kHoverRim, 300 - kHoverRim, kIcon32 + 2 * kHoverRim,
               kIcon32 + 2 * kHoverRim, 0, false});
  d.push_back({&shpTopBar, L"shpTopBar", L"", 0, 0, kFormWidth, kBarHeight});
  // The Updates page's Download button stands where cmdStop stands.
  const auto stop = std::find_if(d.begin(), d.end(), [this](const ui::ControlDef& def) { return def.control == &cmdStop; });
  if (stop != d.end()) {
    const ui::ControlDef download{&updates.cmdDownload, L"cmdDownload", L"&Download", stop->left, stop->top,
                                  stop->width,          stop->height,  0,             false};
    d.push_back(download);
  }
  d.push_back({&tabPages, L"tabPages", L"", 0, kBarHeight, kFormWidth, kFormHeight - kBarHeight});
}

// The Tools page's tiles, in their order (two columns of three): picture,
// title, description and hover frame, with the names and texts they are made with.
std::vector<FrmMain::ToolTile> FrmMain::ToolTiles() {
  return {
      {&imgTileStartup, L"imgTileStartup", &lblTileStartup, L"lblTileStartup", L"Startup Programs",
       &lblTileStartupText, L"lblTileStartupText", L"Manage programs that startup with Windows.",
       &shpTileStartupHover, L"shpTileStartupHover", IDI_TILE_STARTUP},
      {&imgTileUninstall, L"imgTileUninstall", &lblTileUninstall, L"lblTileUninstall", L"Uninstall Programs",
       &lblTileUninstallText, L"lblTileUninstallText", L"Manage installed programs on your computer.",
       &shpTileUninstallHover, L"shpTileUninstallHover", IDI_TILE_UNINSTALL},
      {&imgTileFileAssociations, L"imgTileFileAssociations", &lblTileFileAssociations, L"lblTileFileAssociations",
       L"File Associations", &lblTileFileAssociationsText, L"lblTileFileAssociationsText",
       L"Review file type associations.", &shpTileFileAssociationsHover, L"shpTileFileAssociationsHover",
       IDI_TILE_FILE_ASSOCIATIONS},
      {&imgTileRegistry, L"imgTileRegistry", &lblTileRegistry, L"lblTileRegistry", L"Registry Cleanup",
       &lblTileRegistryText, L"lblTileRegistryText", L"Cleanup the Windows system registry.", &shpTileRegistryHover,
       L"shpTileRegistryHover", IDI_TILE_REGISTRY},
      {&imgTileIE, L"imgTileIE", &lblTileIE, L"lblTileIE", L"Internet Explorer", &lblTileIEText, L"lblTileIEText",
       L"Internet Explorer favorites, cache, and options.", &shpTileIEHover, L"shpTileIEHover", IDI_TILE_IE},
      {&imgTilePlugins, L"imgTilePlugins", &lblTilePlugins, L"lblTilePlugins", L"Plugins", &lblTilePluginsText,
       L"lblTilePluginsText", L"Expand Sweepora functionality.", &shpTilePluginsHover, L"shpTilePluginsHover",
       IDI_TILE_PLUGINS},
  };
}

std::vector<ui::ControlDef> FrmMain::ToolsPageLayout() {
  std::vector<ui::ControlDef> d;
  int i = 0;
  for (const ToolTile& t : ToolTiles()) {
    const int left = i % 2 == 0 ? 720 : 5640;
    const int top = 2040 + (i / 2) * 1560;
    ++i;
    // A tile is a tab stop: Enter or Space acts as its click (KeyPreview).
    d.push_back({t.image, t.imageName, L"", left, top, kIcon48, kIcon48, WS_TABSTOP});
    d.push_back({t.title, t.titleName, t.titleText, left + 960, top + 60, 3720, 285});
    d.push_back({t.text, t.textName, t.description, left + 960, top + 390, 3720, 480});
    d.push_back({t.frame, t.frameName, L"", left - 60, top - 60, kIcon48 + 120, kIcon48 + 120, 0, false});
  }
  return d;
}

void FrmMain::StackBackgrounds() {
  // Drawing order, bottom up: page area and top bar, the tip box's
  // background, the hover frames, the marker; everything else stands above.
  for (ui::Control* c : std::initializer_list<ui::Control*>{
           &imgPageMarker, &shpOptionsHover, &shpHelpHover, &shpTileStartupHover, &shpTileUninstallHover,
           &shpTileFileAssociationsHover, &shpTileRegistryHover, &shpTileIEHover, &shpTilePluginsHover, &shpTipBox,
           &shpTopBar, &tabPages})
    SendToBottom(*c);
}

void FrmMain::MakePage(int page) {
  if (!IsLoaded()) return;
  if (page == kPageTools && !imgTileStartup.hwnd()) {
    AddControls(ToolsPageLayout());
    StackBackgrounds();  // new windows may come below the page area
    for (const ToolTile& t : ToolTiles()) {
      t.frame->Color(kHoverColor);
      t.image->Color(PageColor());
      t.image->Picture(t.icon);
      t.title->Bold(true);
      for (ui::Control* c : std::initializer_list<ui::Control*>{t.image, t.title, t.text, t.frame})
        tabPages.AddToPage(kPageTools, *c);
    }
  } else if (page == kPageUpdates && !updates.lblUpdatesHeading.hwnd()) {
    AddControls(updates.Controls(480, 1800));
    StackBackgrounds();
    updates.PageMade();
    for (ui::Control* c : std::initializer_list<ui::Control*>{&updates.lblUpdatesHeading, &updates.lblInstallerVer,
                                                              &updates.lblInstalled, &updates.lblLatestVersion,
                                                              &updates.lblLatest, &updates.webUpdatePage})
      tabPages.AddToPage(kPageUpdates, *c);
  }
}

void FrmMain::BindNavigationEvents() {
  updates.Bind(*this);
  shpTopBar.Color(kBarColor);
  tabPages.Color(PageColor());
  imgPageMarker.Color(PageColor());
  for (ui::Image* frame : {&shpOptionsHover, &shpHelpHover}) frame->Color(kHoverColor);
  struct Pictured {
    ui::Image* image;
    int icon;
  } pictures[] = {{&imgPageMain, IDI_PAGE_MAIN},
                  {&imgPageTools, IDI_PAGE_TOOLS},
                  {&imgPageUpdates, IDI_PAGE_UPDATES},
                  {&imgOptions, IDI_OPTIONS},
                  {&imgHelp, IDI_HELP}};
  for (const Pictured& p : pictures) {
    p.image->Color(kBarColor);
    p.image->Picture(p.icon);
  }
  for (ui::Label* l : {&lblTitle, &lblVersionCaption, &lblVersion, &lblOptions}) {
    l->ForeColor(kWhite);
    l->BackColor(kBarColor);
  }

  // Pages: 1 the tiles, 2 the update check (both made when first shown); 0
  // everything else that is not on the top bar or one of the window's own
  // buttons (the category boxes, the options, the run's progress and status,
  // the tip box).
  tabPages.Pages(3);
  const std::initializer_list<ui::Control*> everywhere{
      &tabPages,     &shpTopBar,      &lblTitle,       &lblVersionCaption, &lblVersion,      &imgPageMain,
      &imgPageTools, &imgPageUpdates, &lblPageMain,    &lblPageTools,      &lblPageUpdates,  &imgPageMarker,
      &imgOptions,   &lblOptions,     &imgHelp,        &shpOptionsHover,   &shpHelpHover,    &cmdClean,
      &cmdStop,      &cmdExit,        &updates.cmdDownload};
  for (ui::Control* c : ControlList())
    if (std::find(everywhere.begin(), everywhere.end(), c) == everywhere.end()) tabPages.AddToPage(kPageMain, *c);

  // Clicks.
  imgPageMain.onClick.Bind<&FrmMain::imgPageMain_Click>(this);
  lblPageMain.onClick.Bind<&FrmMain::imgPageMain_Click>(this);
  imgPageTools.onClick.Bind<&FrmMain::imgPageTools_Click>(this);
  lblPageTools.onClick.Bind<&FrmMain::imgPageTools_Click>(this);
  imgPageUpdates.onClick.Bind<&FrmMain::imgPageUpdates_Click>(this);
  lblPageUpdates.onClick.Bind<&FrmMain::imgPageUpdates_Click>(this);
  imgOptions.onClick.Bind<&FrmMain::imgOptions_Click>(this);
  lblOptions.onClick.Bind<&FrmMain::imgOptions_Click>(this);
  imgHelp.onMouseUp.Bind<&FrmMain::imgHelp_MouseUp>(this);
  imgTileStartup.onClick.Bind<&FrmMain::imgTileStartup_Click>(this);
  imgTileUninstall.onClick.Bind<&FrmMain::imgTileUninstall_Click>(this);
  imgTileFileAssociations.onClick.Bind<&FrmMain::imgTileFileAssociations_Click>(this);
  imgTileRegistry.onMouseUp.Bind<&FrmMain::imgTileRegistry_MouseUp>(this);
  imgTileIE.onMouseUp.Bind<&FrmMain::imgTileIE_MouseUp>(this);
  imgTilePlugins.onClick.Bind<&FrmMain::imgTilePlugins_Click>(this);
  // Mouse moves: hover frames and the hand cursor.
  imgOptions.onMouseMove.Bind<&FrmMain::imgOptions_MouseMove>(this);
  imgHelp.onMouseMove.Bind<&FrmMain::imgHelp_MouseMove>(this);
  imgTileStartup.onMouseMove.Bind<&FrmMain::imgTileStartup_MouseMove>(this);
  imgTileUninstall.onMouseMove.Bind<&FrmMain::imgTileUninstall_MouseMove>(this);
  imgTileFileAssociations.onMouseMove.Bind<&FrmMain::imgTileFileAssociations_MouseMove>(this);
  imgTileRegistry.onMouseMove.Bind<&FrmMain::imgTileRegistry_MouseMove>(this);
  imgTileIE.onMouseMove.Bind<&FrmMain::imgTileIE_MouseMove>(this);
  imgTilePlugins.onMouseMove.Bind<&FrmMain::imgTilePlugins_MouseMove>(this);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&imgPageMain, &imgPageTools, &imgPageUpdates,
                                                            &lblPageMain, &lblPageTools, &lblPageUpdates, &lblOptions})
    c->onMouseMove.Bind<&FrmMain::Link_MouseMove>(this);
  tabPages.onMouseMove.Bind<&FrmMain::tabPages_MouseMove>(this);
  // The top bar is the window's own background as far as the mouse goes.
  shpTopBar.onMouseMove.Bind<&FrmMain::Form_MouseMove>(this);

  ShowPage(kPageMain);
}

void FrmMain::ShowPage(int page) {
  if (page < kPageMain || page > kPageUpdates) return;
  MakePage(page);
  tabPages.Tab(page);
  // The chosen caption is black on the marker; the others white on the bar.
  ui::Label* captions[3] = {&lblPageMain, &lblPageTools, &lblPageUpdates};
  for (int i = 0; i < 3; ++i) {
    captions[i]->ForeColor(i == page ? kBlack : kWhite);
    captions[i]->BackColor(i == page ? PageColor() : kBarColor);
  }
  imgPageMarker.Move(kMarkerLeft[page], kMarkerTop, kMarkerWidth, kMarkerHeight);
  // Every opening of the Updates page checks again.
  if (page == kPageUpdates) updates.Open();
  cmdClean.Visible(page == kPageMain);
  cmdStop.Visible(page == kPageMain);
  if (page != kPageUpdates) updates.cmdDownload.Visible(false);
  // The focus never stays on a control the switch has hidden.
  HWND focus = GetFocus();
  if (hwnd() && focus && IsChild(hwnd(), focus) && !IsWindowVisible(focus))
    if (HWND first = GetNextDlgTabItem(hwnd(), nullptr, FALSE)) ::SetFocus(first);
}

void FrmMain::PopupAtMouse(ui::MenuItem& menu) {
  POINT at{};
  GetCursorPos(&at);
  if (UINT id = ui::Host().PopupMenu(hwnd(), menu.Submenu(), at)) DispatchMenuCommand(id);
}

void FrmMain::imgHelp_MouseUp(const ui::MouseArgs&) { PopupAtMouse(mnuHelp); }
void FrmMain::imgTileRegistry_MouseUp(const ui::MouseArgs&) { PopupAtMouse(mnuRegistry); }
void FrmMain::imgTileIE_MouseUp(const ui::MouseArgs&) { PopupAtMouse(mnuIEselector); }

void FrmMain::Link_MouseMove(const ui::MouseArgs&) { SetCursor(LoadCursorW(nullptr, IDC_HAND)); }

void FrmMain::imgOptions_MouseMove(const ui::MouseArgs& e) {
  Link_MouseMove(e);
  shpOptionsHover.Visible(true);
}
void FrmMain::imgHelp_MouseMove(const ui::MouseArgs& e) {
  Link_MouseMove(e);
  shpHelpHover.Visible(true);
}
void FrmMain::imgTileStartup_MouseMove(const ui::MouseArgs& e) {
  Link_MouseMove(e);
  shpTileStartupHover.Visible(true);
}
void FrmMain::imgTileUninstall_MouseMove(const ui::MouseArgs& e) {
  Link_MouseMove(e);
  shpTileUninstallHover.Visible(true);
}
void FrmMain::imgTileFileAssociations_MouseMove(const ui::MouseArgs& e) {
  Link_MouseMove(e);
  shpTileFileAssociationsHover.Visible(true);
}
void FrmMain::imgTileRegistry_MouseMove(const ui::MouseArgs& e) {
  Link_MouseMove(e);
  shpTileRegistryHover.Visible(true);
}
void FrmMain::imgTileIE_MouseMove(const ui::MouseArgs& e) {
  Link_MouseMove(e);
  shpTileIEHover.Visible(true);
}
void FrmMain::imgTilePlugins_MouseMove(const ui::MouseArgs& e) {
  Link_MouseMove(e);
  shpTilePluginsHover.Visible(true);
}

void FrmMain::tabPages_MouseMove(const ui::MouseArgs&) {
  for (const ToolTile& t : ToolTiles()) t.frame->Visible(false);
}

void FrmMain::Form_MouseMove(const ui::MouseArgs&) {
  shpOptionsHover.Visible(false);
  shpHelpHover.Visible(false);
}

void FrmMain::ShowFocusFrame() {
  const HWND focus = GetFocus();
  ui::Image* now = nullptr;
  for (const ToolTile& t : ToolTiles())
    if (focus && t.image->hwnd() == focus) now = t.frame;
  if (focusFrame_ && focusFrame_ != now) focusFrame_->Visible(false);
  if (now) now->Visible(true);
  focusFrame_ = now;
}

bool FrmMain::KeyPreview(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (!ctrl && msg.wParam == VK_F1) {
    mnuHelpIndex_Click();
    return true;
  }
  if (!ctrl && msg.wParam == VK_TAB) {
    // The dialog manager moves the focus; a tile it lands on shows its frame.
    MSG copy = msg;
    IsDialogMessageW(hwnd(), &copy);
    ShowFocusFrame();
    return true;
  }
  if (ctrl) {
    // The keys of any tabbed window: the next page, or the one before.
    int step = 0;
    if (msg.wParam == VK_TAB) step = shift ? -1 : 1;
    else if (msg.wParam == VK_NEXT) step = 1;
    else if (msg.wParam == VK_PRIOR) step = -1;
    if (!step) return false;
    ShowPage((CurrentPage() + step + 3) % 3);
    ShowFocusFrame();
    return true;
  }
  if (msg.wParam != VK_RETURN && msg.wParam != VK_SPACE) return false;
  // Enter or Space on a tile acts as the mouse does; a submenu opens below the tile.
  const HWND focus = GetFocus();
  auto below = [&](ui::Image& tile, ui::MenuItem& menu) {
    RECT r{};
    GetWindowRect(tile.hwnd(), &r);
    if (UINT id = ui::Host().PopupMenu(hwnd(), menu.Submenu(), POINT{r.left, r.bottom})) DispatchMenuCommand(id);
  };
  if (focus == imgTileStartup.hwnd()) imgTileStartup_Click();
  else if (focus == imgTileUninstall.hwnd()) imgTileUninstall_Click();
  else if (focus == imgTileFileAssociations.hwnd()) imgTileFileAssociations_Click();
  else if (focus == imgTileRegistry.hwnd()) below(imgTileRegistry, mnuRegistry);
  else if (focus == imgTileIE.hwnd()) below(imgTileIE, mnuIEselector);
  else if (focus == imgTilePlugins.hwnd()) imgTilePlugins_Click();
  else if (focus == lblMiscellaneous.hwnd()) lblMiscellaneous_Click();
  else if (focus == lblInternet.hwnd()) lblInternet_Click();
  else if (focus == lblFirefox.hwnd()) lblFirefox_Click();
  else if (focus == lblTip.hwnd()) lblTip_Click();
  else return false;
  return true;
}
