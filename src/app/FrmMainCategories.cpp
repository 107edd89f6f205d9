// What the main window's category boxes offer besides ticking them one by one:
// the master box and the four group labels that tick or clear a set, the
// right-click menu of every box that cleans that one category at once, and the
// one "run in progress" state every kind of run holds.
#include <cmath>

#include "app/FrmDeletetion.h"
#include "app/FrmMain.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"
#include "ui/UiHost.h"

namespace {
constexpr wchar_t kRunInProgress[] =
    L"A cleanup is in progress. Wait until it has ended (or press Stop), then try again.";

// Run-order rows of the sets the group labels tick or clear.
constexpr int kFolderFilesFirst = 0, kFolderFilesCount = 10;
constexpr int kMiscellaneousFirst = 12, kMiscellaneousCount = 6;
constexpr int kInternetFirst = 18, kInternetCount = 6;
constexpr int kFirefoxFirst = 24, kFirefoxCount = 6;

// Our own subclass ids, beside the control layer's.
constexpr UINT_PTR kCategoryKeysSubclass = 0x43415431;
constexpr UINT_PTR kHeadingFocusSubclass = 0x48454144;

// The keyboard's way to the right-click menu of a category box: the context-menu
// key or Shift+F10 while the box has the focus. A context-menu request the
// mouse made is dropped here: the box's MouseUp has already answered it.
LRESULT CALLBACK CategoryKeysProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  auto* events = reinterpret_cast<std::pair<FrmMain*, int>*>(ref);
  auto openAtBox = [&]() {
    RECT r{};
    GetWindowRect(hwnd, &r);
    events->first->ShowCategoryMenu(events->second, POINT{r.left, r.bottom});
  };
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wp == VK_APPS || (wp == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000))) {
        openAtBox();
        return 0;
      }
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Their key-down was answered: the release must not open the menu bar
      // (F10) or a second menu (the context-menu key).
      if (wp == VK_APPS || (wp == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000))) return 0;
      break;
    case WM_CONTEXTMENU:
      if (lp == -1) openAtBox();
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &CategoryKeysProc, kCategoryKeysSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// A heading or the tip reached with Tab shows a dotted frame round its text,
// as a button does: a static control draws no focus of its own.
LRESULT CALLBACK HeadingFocusProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_PAINT: {
      // The frame is drawn over the whole control after its paint: a paint of
      // part of it would leave the frame's other parts drawn twice, that is gone.
      if (GetFocus() == hwnd) InvalidateRect(hwnd, nullptr, TRUE);
      const LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
      if (GetFocus() == hwnd) {
        RECT box{};
        GetClientRect(hwnd, &box);
        if (HDC dc = GetDC(hwnd)) {
          DrawFocusRect(dc, &box);
          ReleaseDC(hwnd, dc);
        }
      }
      return r;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &HeadingFocusProc, kHeadingFocusSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

void FrmMain::SubclassHeadings() {
  for (ui::Label* heading : {&lblMiscellaneous, &lblInternet, &lblFirefox, &lblTip})
    if (heading->hwnd()) SetWindowSubclass(heading->hwnd(), &HeadingFocusProc, kHeadingFocusSubclass, 0);
}

FrmMain::~FrmMain() {
  if (categoryMenu_) DestroyMenu(categoryMenu_);
}

void FrmMain::SubclassCategoryBoxes() {
  for (int row = 0; row < kCategoryCount && static_cast<size_t>(row) < keyTargets_.size(); ++row) {
    ui::CheckBox& box = *rowBoxes_[row];
    if (box.hwnd())
      SetWindowSubclass(box.hwnd(), &CategoryKeysProc, kCategoryKeysSubclass,
                        reinterpret_cast<DWORD_PTR>(&keyTargets_[row]));
  }
}

void FrmMain::BindCategoryEvents() {
  boxEvents_.clear();
  boxEvents_.reserve(kCategoryCount);
  keyTargets_.clear();
  keyTargets_.reserve(kCategoryCount);
  for (int row = 0; row < kCategoryCount; ++row) {
    boxEvents_.push_back({this, row});
    keyTargets_.emplace_back(this, row);
  }
  for (int row = 0; row < kCategoryCount; ++row) {
    ui::CheckBox& box = *rowBoxes_[row];
    box.onMouseDown.Bind<&CategoryBoxEvents::MouseDown>(&boxEvents_[row]);
    box.onMouseUp.Bind<&CategoryBoxEvents::MouseUp>(&boxEvents_[row]);
  }
  chkSelectAllFolderFiles.onClick.Bind<&FrmMain::chkSelectAllFolderFiles_Click>(this);
  lblFolderFiles.onClick.Bind<&FrmMain::lblFolderFiles_Click>(this);
  lblMiscellaneous.onClick.Bind<&FrmMain::lblMiscellaneous_Click>(this);
  lblInternet.onClick.Bind<&FrmMain::lblInternet_Click>(this);
  lblFirefox.onClick.Bind<&FrmMain::lblFirefox_Click>(this);
  for (ui::Label* link : {&lblFolderFiles, &lblMiscellaneous, &lblInternet, &lblFirefox, &lblTip})
    link->onMouseMove.Bind<&FrmMain::Link_MouseMove>(this);
  mnuPopup.onClick.Bind<&FrmMain::mnuPopup_Click>(this);
  // The right-click menu is only ever popped up: it leaves the menu bar.
  HMENU bar = hwnd() ? GetMenu(hwnd()) : nullptr;
  for (int i = bar ? GetMenuItemCount(bar) - 1 : -1; i >= 0; --i) {
    if (GetSubMenu(bar, i) == mnuDummy.Submenu()) {
      RemoveMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
      categoryMenu_ = mnuDummy.Submenu();
      DrawMenuBar(hwnd());
      break;
    }
  }
}

// ------------------------------------------------------------ run in progress
bool FrmMain::RefusedDuringRun(bool tell, HWND owner) {
  if (!State().run.RunInProgress) return false;
  if (tell) ui::Host().MsgBox(owner ? owner : hwnd(), kRunInProgress, ui::kAppTitle, MB_OK | MB_ICONINFORMATION);
  return true;
}

// ------------------------------------------------------------ one category
void FrmMain::RunCategory(int row, bool single) {
  if (row < 0 || row >= kCategoryCount) return;
  const CategoryInfo& category = Categories()[row];
  auto& run = State().run;
  const double countBefore = run.MozDeletedCount;
  const double bytesBefore = run.MozDeletedBytes;
  category.cleaner.Run(*this, single);
  // Firefox files do not pass through deleteFiles: what this cleaner added to
  // the Firefox counters goes into the run's totals.
  if (category.firefox) {
    run.TotalSpaceGained += run.MozDeletedBytes - bytesBefore;
    run.TotalFilesDeleted += static_cast<int32_t>(std::nearbyint(run.MozDeletedCount - countBefore));
  }
}

void FrmMain::CategoryBox_MouseDown(int row, const ui::MouseArgs& args) {
  if (args.button == 2 && row >= 0 && row < kCategoryCount) rowBoxes_[row]->SetFocus();
}

void FrmMain::CategoryBox_MouseUp(int row, const ui::MouseArgs& args) {
  if (args.button != 2 || row < 0 || row >= kCategoryCount) return;
  ui::CheckBox& box = *rowBoxes_[row];
  POINT at{ui::TwipsToPixelsX(args.x), ui::TwipsToPixelsY(args.y)};
  if (box.hwnd()) ClientToScreen(box.hwnd(), &at);
  ShowCategoryMenu(row, at);
}

void FrmMain::ShowCategoryMenu(int row, POINT screenPoint) {
  if (row < 0 || row >= kCategoryCount || !mnuDummy.Submenu()) return;
  // No menu while a run is in progress, nor while a stopped one is still unwinding.
  if (!cmdClean.Enabled() || State().run.RunInProgress) return;
  const CategoryInfo& category = Categories()[row];
  mnuPopup.Caption(category.popupCaption);
  mnuPopup.Tag = category.key;
  UINT chosen = ui::Host().PopupMenu(hwnd(), mnuDummy.Submenu(), screenPoint);
  if (chosen) DispatchMenuCommand(chosen);
}

// The single-category run: the category of mnuPopup's tag alone, with its group
// flag set for the summary, which is always shown when the run was not stopped.
void FrmMain::mnuPopup_Click() {
  auto& s = State();
  if (!BeginRun()) return;
  for (ui::CheckBox* flag : {&FoFiValue, &MiscValue, &IEValue, &FFValue, &PLGValue}) flag->Value(0);
  const int row = CategoryRowOfKey(mnuPopup.Tag);
  if (row >= 0) {
    GroupFlagBox(Categories()[row].group).Value(1);
    RunCategory(row, true);
  }
  // The backup archive gets its directory before anything else can happen (the
  // computer may be turned off next).
  FinishBackupArchive();
  if (!IsLoaded()) {  // the program was closed during the step
    s.run.RunInProgress = false;
    return;
  }
  RunButtons(false);
  SetMenusEnabled(true);
  if (!s.found.StopRequested) ShowRunSummary();
  s.run.RunInProgress = false;
  if (!IsLoaded()) return;  // the summary's Exit ended the program
  // Stopped or not, the next full run decides its summary from the ticked boxes.
  for (ui::CheckBox* flag : {&FoFiValue, &MiscValue, &IEValue, &FFValue, &PLGValue}) flag->Value(0);
  lblStatus.Caption(s.found.StopRequested ? StoppedSingleRunText() : L"");
}

// ------------------------------------------------------------ select all or none
// Runs after the click has toggled the master box: one click ticks or clears the
// ten boxes once. Setting values from code raises no click, so this never re-enters.
void FrmMain::chkSelectAllFolderFiles_Click() {
  chkSelectAllFolderFiles.Value(SelectAllOrNone(kFolderFilesFirst, kFolderFilesCount));
}

int FrmMain::SelectAllOrNone(int firstRow, int count) {
  int sum = 0;
  for (int row = firstRow; row < firstRow + count; ++row) sum += rowBoxes_[row]->Value();
  const int value = sum == count ? 0 : 1;
  for (int row = firstRow; row < firstRow + count; ++row) rowBoxes_[row]->Value(value);
  return value;
}

void FrmMain::lblFolderFiles_Click() { SelectAllOrNone(kFolderFilesFirst, kFolderFilesCount); }
void FrmMain::lblMiscellaneous_Click() { SelectAllOrNone(kMiscellaneousFirst, kMiscellaneousCount); }
void FrmMain::lblInternet_Click() { SelectAllOrNone(kInternetFirst, kInternetCount); }
void FrmMain::lblFirefox_Click() { SelectAllOrNone(kFirefoxFirst, kFirefoxCount); }
