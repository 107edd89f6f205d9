#include "app/FrmMain.h"

#include <commctrl.h>

#include "app/FrmDeletetion.h"
#include "app/FrmHelp.h"
#include "app/ProgramVersion.h"
#include "common/Settings.h"
#include "common/AppEnv.h"
#include "common/ExclusionLists.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"
#include "common/RegistryHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "ui/UiHost.h"
#include "resource.h"

namespace {
constexpr wchar_t kTipMissing[] = L"A file needed is missing. Re-installing this application may fix this problem.";
constexpr wchar_t kTipProblem[] =
    L"Tip: There is a problem with the Tips file. Re-installing this application may fix this problem.";
constexpr wchar_t kTipKey[] = L"Software\\swpr\\Settings";
constexpr wchar_t kTipValue[] = L"Last Tip";

// Layout grid, twips.
constexpr int kRow = 285;
constexpr int kBoxH = 255;
constexpr int kCol1 = 480, kCol2 = 3840, kCol3 = 7200;
constexpr int kBoxW = 3000;
constexpr int kTop = 2160;  // below the top bar

long long ToMinutes(const SYSTEMTIME& st) {
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return 0;
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  return static_cast<long long>(u.QuadPart / 600000000ULL);
}

}  // namespace

FrmMain& frmMain() { return ui::FormInstance<FrmMain>::Get(); }
bool frmMainExists() { return ui::FormInstance<FrmMain>::Exists(); }

int MainBoxValue(const wchar_t* boxName) {
  if (!frmMainExists()) return 0;
  ui::CheckBox* box = frmMain().BoxByName(boxName);
  return box ? box->Value() : 0;
}

int MainGroupFlag(GroupFlag flag) { return frmMainExists() ? frmMain().GroupFlagBox(flag).Value() : 0; }

void MainProgressToZero() {
  if (frmMainExists()) frmMain().pgClean.Value(0);
}

FrmMain::FrmMain() {
  ui::CheckBox* byRow[kCategoryCount] = {
      &chkRecycleBin, &chkActiveSetup, &chkIndexer, &chkUserDefinedFolders, &chkUserDefinedFiles,
      &chkUnNecessaryFiles, &chkRecentDocument, &chkPrinter, &chkDump, &chkTemp,
      &chkEmptyFiles, &chkDeadShortcut, &chkPlugins, &chkOffice, &chkClipBoard,
      &chkRunMRU, &chkInstallFrom, &chkFindHistory, &chkCache, &chkCookies,
      &chkURLHistory, &chkOffline, &chkHistory, &chkActiveX, &chkCleanMozillaCache,
      &chkCleanMozillaCookies, &chkCleanMozillaForms, &chkCleanMozillaPasswords, &chkCleanMozillaHistory,
      &chkCleanMozillaDownloads};
  rowBoxes_.assign(byRow, byRow + kCategoryCount);
  tmrClean.Interval(10000);
}

ui::CheckBox* FrmMain::CategoryBox(int row) {
  return row >= 0 && row < kCategoryCount ? rowBoxes_[row] : nullptr;
}

ui::CheckBox* FrmMain::BoxByName(const wchar_t* name) {
  const auto& cats = Categories();
  for (int i = 0; i < kCategoryCount; ++i)
    if (wcscmp(cats[i].box, name) == 0) return rowBoxes_[i];
  return nullptr;
}

ui::CheckBox& FrmMain::GroupFlagBox(GroupFlag flag) {
  switch (flag) {
    case GroupFlag::FoFi: return FoFiValue;
    case GroupFlag::Misc: return MiscValue;
    case GroupFlag::IE: return IEValue;
    case GroupFlag::FF: return FFValue;
    case GroupFlag::PLG: break;
  }
  return PLGValue;
}

ui::FormSpec FrmMain::Spec() {
  return {L"Sweepora", 10560, 8100, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, true};
}

std::vector<ui::ControlDef> FrmMain::Layout() {
  const auto& cats = Categories();
  std::vector<ui::ControlDef> d;
  // In the top bar, between the page buttons and the Options and Help buttons.
  d.push_back({&lblTitle, L"lblTitle", L"Sweepora", 4080, 330, 3000, 300});
  d.push_back({&lblVersionCaption, L"lblVersionCaption", L"Version:", 4080, 720, 900, 255});
  d.push_back({&lblVersion, L"lblVersion", L"", 4980, 720, 1800, 255});
  // Group headings with their select-all behaviour (the master box sits left of the first).
  // The box carries the heading's text as its name but shows only its square.
  chkSelectAllFolderFiles.BoxOnly(true);
  d.push_back({&chkSelectAllFolderFiles, L"chkSelectAllFolderFiles", L"Folders and Files", kCol1 - 300,
               kTop - kRow - 15, 255, kBoxH});
  d.push_back({&lblFolderFiles, L"lblFolderFiles", L"Folders and Files", kCol1, kTop - kRow, kBoxW, kBoxH});
  // The headings with no box of their own are tab stops: Enter or Space selects as a click does.
  d.push_back({&lblMiscellaneous, L"lblMiscellaneous", L"Miscellaneous", kCol2, kTop - kRow, kBoxW, kBoxH, WS_TABSTOP});
  d.push_back({&lblInternet, L"lblInternet", L"Internet Explorer", kCol3, kTop - kRow, kBoxW, kBoxH, WS_TABSTOP});
  d.push_back({&lblFirefox, L"lblFirefox", L"Firefox", kCol2, kTop + 7 * kRow, kBoxW, kBoxH, WS_TABSTOP});
  // Screen places: Folders and Files down the first column (rows 1-12),
  // Miscellaneous then Firefox in the second, Internet Explorer in the third.
  auto place = [&](int row, int left, int top) {
    d.push_back({rowBoxes_[row], cats[row].box, cats[row].caption, left, top, kBoxW, kBoxH});
  };
  for (int r = 0; r < 12; ++r) place(r, kCol1, kTop + r * kRow);
  for (int r = 12; r < 18; ++r) place(r, kCol2, kTop + (r - 12) * kRow);
  for (int r = 24; r < 30; ++r) place(r, kCol2, kTop + (r - 24 + 8) * kRow);
  for (int r = 18; r < 24; ++r) place(r, kCol3, kTop + (r - 18) * kRow);
  // Tip box.
  const int tipTop = kTop + 7 * kRow;
  d.push_back({&lblTipHeading, L"lblTipHeading", L"Tip", kCol3 + 420, tipTop, 1500, kBoxH});
  d.push_back({&lblTip, L"lblTip",
               L"Tip: It is recommended that you perform a cleanup at least once every week.", kCol3 + 120,
               tipTop + 330, 2700, 1080, WS_TABSTOP});
  d.push_back({&imgTipIcon, L"imgTipIcon", L"", kCol3 + 120, tipTop + 15, 240, 240});
  d.push_back({&imgTipCornerTop, L"imgTipCornerTop", L"", kCol3 + 2880, tipTop + 30, 120, 120});
  d.push_back({&imgTipCornerBottom, L"imgTipCornerBottom", L"", kCol3 + 2880, tipTop + 1290, 120, 120});
  d.push_back({&linTipRule, L"linTipRule", L"", kCol3 + 120, tipTop + 300, 3000, 15});
  d.push_back({&shpTipBox, L"shpTipBox", L"", kCol3, tipTop - 60, 3240, 1560});
  // Options under the boxes.
  const int optTop = kTop + 14 * kRow + 60;
  d.push_back({&chkShutDownWhenDone, L"chkShutDownWhenDone",
               L"Shut down the PC when done (default settings will be used)", kCol1 - 300, optTop, 6000, kBoxH});
  d.push_back({&chkNoConfirmation, L"chkNoConfirmation", L"Don't ask me for file deletion confirmation", kCol1 - 300,
               optTop + kRow, 6000, kBoxH});
  d.push_back({&cmdClean, L"cmdClean", L"&Clean", kCol3 + 120, optTop - 60, 1400, 420});
  d.push_back({&cmdStop, L"cmdStop", L"&Stop", kCol3 + 1680, optTop - 60, 1400, 420});
  d.push_back({&cmdExit, L"cmdExit", L"E&xit", kCol3 + 1680, optTop + 480, 1400, 420});
  d.push_back({&pgClean, L"pgClean", L"", kCol1 - 300, optTop + 2 * kRow + 120, 6600, 240, 0, false});
  d.push_back({&lblStatusCaption, L"lblStatusCaption", L"Status:", kCol1 - 300, optTop + 3 * kRow + 240, 900,
               kBoxH});
  // One line whatever the text: a long status (a deep file's path) ends in "..."
  // instead of wrapping onto the "Last cleaned on" row below.
  d.push_back({&lblStatus, L"lblStatus", L"", kCol1 + 600, optTop + 3 * kRow + 240, 9000, kBoxH, SS_ENDELLIPSIS});
  d.push_back({&lblLastCleaned, L"lblLastCleaned", L"Last cleaned on", kCol1 - 300, optTop + 4 * kRow + 240, 1500,
               kBoxH});
  d.push_back({&lblCleanDate, L"lblCleanDate", L"", kCol1 + 1260, optTop + 4 * kRow + 240, 4000, kBoxH});
  // The marker that stands beside the box being cleaned.
  d.push_back({&imgCurrent, L"imgCurrent", L"", 0, 0, 240, 240, 0, false});
  // The group flags of single-category runs (FoFiValue ... PLGValue) never
  // show: they keep their values without a window of their own.
  NavigationLayout(d);
  return d;
}

std::vector<ui::MenuDef> FrmMain::Menus() {
  return {
      {&mnuFile, L"mnuFile", L"&File", 0},
      {&mnuClean, L"mnuClean", L"&Clean", 1},
      {&mnuOptions, L"mnuOptions", L"&Options", 1},
      {&mnuTurnOff, L"mnuTurnOff", L"&Turn off computer", 1},
      {&mnuPowrOff, L"mnuPowrOff", L"&Power Off", 2},
      {&mnu_Restart, L"mnu_Restart", L"&Restart", 2},
      {&mnuLogOff, L"mnuLogOff", L"&Log Off", 2},
      {&mnuShutDown, L"mnuShutDown", L"&Shutdown", 2},
      {&mnuForceShutDOwn, L"mnuForceShutDOwn", L"&Force Shutdown", 2},
      {&mnuSep1, L"mnuSep1", L"-", 1},
      {&mnuExit, L"mnuExit", L"&Exit", 1},
      {&mnuPlugins, L"mnuPlugins", L"&Plugins", 0},
      {&mnuProcessPlugin, L"mnuProcessPlugin", L"&Process", 1},
      {&mnuManagePlugin, L"mnuManagePlugin", L"&Manage", 1},
      {&mnuTools, L"mnuTools", L"&Tools", 0},
      {&mnuStartup, L"mnuStartup", L"&Startup programs", 1},
      {&mnuUninstall, L"mnuUninstall", L"&Uninstall programs", 1},
      {&mnuFileAssociations, L"mnuFileAssociations", L"&File associations", 1},
      {&mnuSep2, L"mnuSep2", L"-", 1},
      {&mnuRegistry, L"mnuRegistry", L"&Registry Cleanup", 1},
      {&mnuOrphanedDLL, L"mnuOrphanedDLL", L"&Orphaned shared DLLs", 2},
      {&mnuOrphanedFilePath, L"mnuOrphanedFilePath", L"O&rphaned file/path references", 2},
      {&mnuOrphanedHelpFile, L"mnuOrphanedHelpFile", L"Orp&haned help file references", 2},
      {&mnuOrphanedApplicationPath, L"mnuOrphanedApplicationPath", L"Orph&aned application path references", 2},
      {&mnuOrphanedActivex, L"mnuOrphanedActivex", L"Orpha&ned ActiveX control references", 2},
      {&mnuSep3, L"mnuSep3", L"-", 1},
      {&mnuIEselector, L"mnuIEselector", L"&Internet Explorer", 1},
      {&mnuIEFavorites, L"mnuIEFavorites", L"&Favorites", 2},
      {&mnuIECache, L"mnuIECache", L"&Temporary Internet Files (cache)", 2},
      {&mnuIEApplet, L"mnuIEApplet", L"&Internet Options", 2},
      {&mnuHelp, L"mnuHelp", L"&Help", 0},
      {&mnuHelpIndex, L"mnuHelpIndex", L"Help C&ontents", 1},
      {&mnuSep5, L"mnuSep5", L"-", 1},
      {&mnuAbout, L"mnuAbout", L"&About Sweepora", 1},
      // The right-click menu of the category boxes (taken off the bar once made).
      {&mnuDummy, L"mnuDummy", L"DummyMenu", 0},
      {&mnuPopup, L"mnuPopup", L"Popup", 1},
  };
}

void FrmMain::BindEvents() {
  cmdClean.onClick.Bind<&FrmMain::cmdClean_Click>(this);
  cmdStop.onClick.Bind<&FrmMain::cmdStop_Click>(this);
  cmdExit.onClick.Bind<&FrmMain::cmdExit_Click>(this);
  tmrClean.onTimer.Bind<&FrmMain::tmrClean_Timer>(this);
  mnuClean.onClick.Bind<&FrmMain::mnuClean_Click>(this);
  mnuExit.onClick.Bind<&FrmMain::mnuExit_Click>(this);
  BindMenuEvents();
  lblTip.onClick.Bind<&FrmMain::lblTip_Click>(this);
  BindCategoryEvents();
  lblTitle.Bold(true);
  lblFolderFiles.Bold(true);
  lblMiscellaneous.Bold(true);
  lblInternet.Bold(true);
  lblFirefox.Bold(true);
  lblTipHeading.Bold(true);
  for (ui::Label* l : {&lblFolderFiles, &lblMiscellaneous, &lblInternet, &lblFirefox})
    l->ToolTipText(L"Select All/None");
  imgCurrent.Picture(IDI_STEP);
  shpTipBox.Color(RGB(255, 255, 225));
  linTipRule.Color(RGB(128, 128, 128));
  imgTipIcon.Color(RGB(255, 255, 225));
  imgTipIcon.Picture(IDI_TIP);
  imgTipCornerTop.Color(RGB(255, 255, 225));
  imgTipCornerBottom.Color(RGB(255, 255, 225));
  lblTip.BackColor(RGB(255, 255, 225));
  lblTipHeading.BackColor(RGB(255, 255, 225));
  // Initial state before the load handler runs.
  chkEmptyFiles.Enabled(false);
  chkDeadShortcut.Enabled(false);
  cmdStop.Enabled(false);
  BindNavigationEvents();
}

bool FrmMain::DeferControls() { return SameTextNoCase(CommandArgs(), L"-h"); }

void FrmMain::OnControlsMade() {
  // The tip box's background sits behind its texts.
  SetWindowPos(shpTipBox.hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  StackBackgrounds();
  SubclassCategoryBoxes();
  SubclassHeadings();
  if (lastCleanedPending_) {
    lastCleanedPending_ = false;
    LoadLastCleaned();
  }
}

// The common controls are readied by the form layer before its first control
// window: a hidden run that makes none never loads them.
void FrmMain::Form_Initialize() {}

void FrmMain::Form_Load() {
  SetMainLink(this);
  // F1 on any window without a Help button of its own opens the help pages over it.
  ui::SetHelpHandler(&ShowHelpOver);
  LoadDeleteSettings();
  // The date only a shown window shows: a hidden run reads it (and with it the
  // time zone) only if its window is shown after all.
  if (lblCleanDate.Deferred())
    lastCleanedPending_ = true;
  else
    LoadLastCleaned();
  pgClean.Min(0);
  pgClean.Value(0);
  LoadIgnoredFiles();
  LoadExcludedFolders();
  LoadIgnoredExtensions();
  LoadUnnecessaryPatterns();
  LoadSearchOptions();
  lblVersion.Caption(ProgramVersionText());
  {
    CurrentTip = 1;
    if (std::optional<reg::RawValue> stored = reg::ReadValue(HKEY_CURRENT_USER, kTipKey, kTipValue);
        stored && stored->type == REG_SZ) {
      // A stored index that is no number (a text too long for one included),
      // or lies outside 0 to the largest whole number, starts the tips from
      // the first one.
      auto v = ParseWholeNumber(reg::TextOf(*stored).value_or(std::wstring()));
      CurrentTip = v && *v >= 0 && *v <= INT_MAX ? static_cast<int>(*v) : 0;
    }
  }
  if (!LoadTips(AppPath() + L"\\" + L"tips.txt")) lblTip.Caption(kTipMissing);
  LoadCheckBoxStates();
  std::wstring backup = AppFile(L"Backup");
  if (!PathExists(backup)) CreateDirectoryW(backup.c_str(), nullptr);
  ApplyStartupSettings();
}

void FrmMain::LoadDeleteSettings() {
  auto& r = State().removal;
  std::wstring method = ReadSetting(L"General", L"DelMethod", L"D");
  r.DeleteMethod = method == L"R" ? 2 : method == L"D" ? 1 : method == L"W" ? 3 : 4;
  long long extra = ReadSettingNumber(L"General", L"ExtraS", 0);
  r.WipeRandom = extra >= 0 && extra <= 255 ? static_cast<uint8_t>(extra) : 0;
  long long rename = ReadSettingNumber(L"General", L"Rename", 0);
  r.WipeRename = rename >= 0 && rename <= 255 ? static_cast<uint8_t>(rename) : 0;
  r.BackupFolder = UsableBackupFolder(ReadSetting(L"Backup", L"Path", L""));
}

void FrmMain::LoadLastCleaned() {
  std::wstring text = ReadSetting(L"CleanUp", L"LastCleaned", FormatGeneralDate(NowLocal()));
  SYSTEMTIME st;
  if (ParseLocaleDate(text, st)) lblCleanDate.Caption(text);
}

void FrmMain::SaveLastCleaned() {
  WriteSetting(L"CleanUp", L"LastCleaned", FormatGeneralDate(NowLocal()));
  lblCleanDate.Caption(FormatGeneralDate(NowLocal()));
}

void FrmMain::LoadCheckBoxStates() {
  std::wstring path = AppFile(L"chkItems.txt");
  std::vector<std::wstring> lines;
  if (!PathExists(path) || !ReadAnsiLines(path, lines) || lines.empty()) return;
  const std::wstring& line = lines.front();
  if (line.find(L',') == std::wstring::npos) return;
  std::vector<std::wstring> values;
  size_t start = 0;
  for (;;) {
    size_t comma = line.find(L',', start);
    values.push_back(line.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  // Value i goes to save position i; a value that is not 0, 1 or 2 leaves its box alone.
  const auto& cats = Categories();
  for (int row = 0; row < kCategoryCount; ++row) {
    size_t pos = static_cast<size_t>(cats[row].savePosition - 1);
    if (pos >= values.size()) continue;
    auto v = ParseWholeNumber(values[pos]);
    if (v && *v >= 0 && *v <= 2) rowBoxes_[row]->Value(static_cast<int>(*v));
  }
}

void FrmMain::SaveCheckBoxStates() {
  const auto& cats = Categories();
  std::vector<int> bySave(kCategoryCount, 0);
  for (int row = 0; row < kCategoryCount; ++row) bySave[cats[row].savePosition - 1] = rowBoxes_[row]->Value();
  std::wstring line;
  for (int i = 0; i < kCategoryCount; ++i) {
    if (i) line += L',';
    line += std::to_wstring(bySave[i]);
  }
  // States the file already holds leave it alone: a rewrite is flushed to disk,
  // which would cost every run (a hidden one most of all) for nothing.
  const std::wstring path = AppFile(L"chkItems.txt");
  std::vector<std::wstring> lines;
  if (FileLength(path) == static_cast<long long>(line.size()) + 2 && ReadAnsiLines(path, lines) && lines.size() == 1 &&
      lines.front() == line)
    return;
  WriteAnsiFile(path, line + L"\r\n");
}

void FrmMain::ApplyStartupSettings() {
  if (ReadSettingNumber(L"General", L"AutoClean", 0) == 1) {
    long long duration = ReadSettingNumber(L"General", L"Duration", 1);
    long long minutes = ReadSettingNumber(L"General", L"HM", 1) == 1 ? duration * 60 : duration;
    if (minutes < INT16_MIN) minutes = INT16_MIN;
    if (minutes > INT16_MAX) minutes = INT16_MAX;
    AutoCleanMinutes = static_cast<int16_t>(minutes);
    LastAutoClean = NowLocal();
    tmrClean.Enabled(true);
  }
  const std::wstring args = CommandArgs();
  if (SameTextNoCase(args, L"-s")) {
    Show();
    lblStatus.Caption(L"");
    if (ReadSettingNumber(L"General", L"StartupClean", 0) == 1) cmdClean_Click();
  } else if (SameTextNoCase(args, L"-c")) {
    Show();
    lblStatus.Caption(L"");
    cmdClean_Click();
  } else if (SameTextNoCase(args, L"-h")) {
    Hide();
    // Nobody is there to answer: messages go to the log and questions take their
    // safe answer, so the run always ends by itself.
    ui::SetUnattendedSink(&NoteUnattendedMessage);
    cmdClean_Click();
    ui::SetUnattendedSink(nullptr);
  }
  if (!IsLoaded()) return;  // a hidden run has ended the program
  chkEmptyFiles.Enabled(ReadSettingNumber(L"General", L"Protect1", 0) == 1);
  chkDeadShortcut.Enabled(ReadSettingNumber(L"General", L"Protect2", 0) == 1);
  ShowTipBox(ReadSettingNumber(L"General", L"TipBox", 1) == 1);
}

void FrmMain::NoteUnattendedMessage(const std::wstring& text) {
  auto& messages = State().run.Messages;
  constexpr size_t kMaxMessages = 200;
  if (messages.size() < kMaxMessages) messages.push_back(text);
}

void FrmMain::ShowTipBox(bool show) {
  for (ui::Control* c : std::initializer_list<ui::Control*>{&shpTipBox, &imgTipIcon, &imgTipCornerTop,
                                                            &imgTipCornerBottom, &linTipRule, &lblTipHeading, &lblTip})
    c->Visible(show);
}

long long FrmMain::MinuteBoundaries(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  return ToMinutes(to) - ToMinutes(from);
}

void FrmMain::tmrClean_Timer() {
  long long n = MinuteBoundaries(LastAutoClean, NowLocal());
  // A tick starts a run only when none is in progress and no window is shown
  // modally over the main window (the options, the plug-in manager, a message):
  // what such a window changes must not meet a run half-way.
  if (n > AutoCleanMinutes && cmdClean.Enabled() && !State().run.RunInProgress && IsWindowEnabled(hwnd())) {
    cmdClean_Click();
    if (IsLoaded()) LastAutoClean = NowLocal();
  }
}

void FrmMain::cmdStop_Click() {
  State().found.StopRequested = true;
  RunButtons(false);
  SetMenusEnabled(true);
  lblStatus.Caption(L"");
}

void FrmMain::cmdExit_Click() {
  State().found.StopRequested = true;
  Unload();
  ui::Host().EndProgram(0);
}

void FrmMain::Form_QueryUnload() {
  reg::WriteText(HKEY_CURRENT_USER, kTipKey, kTipValue, std::to_wstring(CurrentTip));
}

void FrmMain::Form_Unload() {
  updates.Cancel();
  SaveCheckBoxStates();
  SetMainLink(nullptr);
  tmrClean.Enabled(false);
  ui::Host().EndProgram(0);
}

void FrmMain::SetMenusEnabled(bool on) {
  mnuPlugins.Enabled(on);
  mnuFile.Enabled(on);
  mnuTools.Enabled(on);
  mnuHelp.Enabled(on);
  if (hwnd()) DrawMenuBar(hwnd());
}

// ------------------------------------------------------------------ tips
bool FrmMain::LoadTips(const std::wstring& path) {
  if (path.empty() || !PathExists(path)) return false;
  std::vector<std::wstring> lines;
  if (!ReadAnsiLines(path, lines)) return false;
  for (const auto& line : lines) {
    size_t a = line.find_first_not_of(L' ');
    if (a != std::wstring::npos) tips_.push_back(line);
  }
  ShowNextTip();
  return true;
}

void FrmMain::ShowNextTip() {
  if (CurrentTip < INT_MAX) ++CurrentTip;  // past the largest index: the first tip
  if (CurrentTip > static_cast<int>(tips_.size())) CurrentTip = 1;
  DisplayCurrentTip();
}

void FrmMain::DisplayCurrentTip() {
  if (CurrentTip < 1 || CurrentTip > static_cast<int>(tips_.size())) {
    lblTip.Caption(kTipProblem);
    return;
  }
  lblTip.Caption(tips_[CurrentTip - 1]);
}

void FrmMain::AddReviewRow(const ReviewRow& row) { ReviewAddRow(row); }
void FrmMain::ReleaseReviewWindow() { ReviewDiscard(); }

// The help pages, modal over the window that asked; a help window already open
// on its own is brought forward instead.
void FrmMain::ShowHelp(ui::Form& over) { ShowHelpOver(over); }

void ShowHelpOver(ui::Form& over) {
  if (frmHelpExists() && frmHelp().Visible()) {
    frmHelp().Show();
    return;
  }
  frmHelp().ShowModal(&over);
}

void FrmMain::ApplyOptions(const AppliedOptions& o) {
  if (o.autoClean) {
    AutoCleanMinutes = static_cast<int16_t>(o.autoCleanMinutes);
    LastAutoClean = NowLocal();
    tmrClean.Enabled(true);
  } else {
    tmrClean.Enabled(false);
  }
  chkEmptyFiles.Enabled(o.emptyFilesEnabled);
  chkDeadShortcut.Enabled(o.deadLinksEnabled);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&shpTipBox, &imgTipIcon, &imgTipCornerTop,
                                                            &imgTipCornerBottom, &linTipRule, &lblTipHeading, &lblTip})
    c->Visible(o.tipBox);
}
