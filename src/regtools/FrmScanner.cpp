/*
 * Runs the scanner window that every registry scanner derives from: it lays out the shared
 * controls, builds the small-icon list, starts the scan and handles Stop, Close and Delete.
 * Form_Load arms a 1 ms timer, and tmrScan_Timer then clears the list and the model, calls
 * BeforeScan, Scan and AfterScan, and shows the findings. Add puts each finding in model_ and,
 * unless orphans go on top, adds its row at once. busy_ guards the scan and the delete against
 * each other and against a second scan. Close during a yielding scan only sets closeRequested_,
 * and the window unloads once Scan returns.
 */
#include "regtools/FrmScanner.h"

#include <algorithm>

#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "regtools/PathCheck.h"
#include "ui/UiHost.h"

namespace regtools {

using namespace reg;

namespace {
constexpr int kWidth = 9600, kHeight = 6000;
constexpr int kMargin = 120;
constexpr int kListTop = 480;
constexpr int kButtonW = 1215, kButtonH = 375, kGap = 120;
constexpr int kRowH = 285;
}  // namespace

namespace {
// The icon drawn `margin` pixels from the left of an image `margin` wider than
// it, the rest transparent: the list view puts a row's small image right
// after its check box, and without a margin the two touch (at 144 DPI the
// icon's edge lies over the box).
HICON WithLeftMargin(HICON icon, int cx, int cy, int margin) {
  ICONINFO info{};
  // GetIconInfo hands back bitmap copies that this function must free; they are deleted at the end
  // on every path, including when the padded icon cannot be made.
  if (!icon || !GetIconInfo(icon, &info)) return nullptr;
  HICON out = nullptr;
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  // A negative height makes the DIB top-down, and 32 bits per pixel leaves room for alpha.
  bi.bmiHeader = {sizeof bi.bmiHeader, cx + margin, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // A monochrome mask as wide as the padded image.
  HBITMAP mask = CreateBitmap(cx + margin, cy, 1, 1, nullptr);
  // If any bitmap is missing, no icon is made and nullptr goes back, so the caller falls back to
  // the unpadded icon.
  if (color && mask && info.hbmColor && info.hbmMask) {
    HGDIOBJ oldTo = SelectObject(to, mask);
    PatBlt(to, 0, 0, cx + margin, cy, WHITENESS);  // transparent everywhere...
    HGDIOBJ oldFrom = SelectObject(from, info.hbmMask);
    BitBlt(to, margin, 0, cx, cy, from, 0, 0, SRCCOPY);  // ...but where the icon is
    SelectObject(to, color);  // the DIB starts as zeros: no colour, no alpha
    SelectObject(from, info.hbmColor);
    BitBlt(to, margin, 0, cx, cy, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    // CreateIconIndirect copies the mask and colour bitmaps, so the bitmaps can be deleted below.
    ICONINFO made{TRUE, 0, 0, mask, color};
    out = CreateIconIndirect(&made);
  }
  if (color) DeleteObject(color);
  if (mask) DeleteObject(mask);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return out;
}
}  // namespace

HIMAGELIST OrphanedImages() {
  // Made once and kept for the life of the program: list views never destroy it.
  static HIMAGELIST images = [] {
    const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    const int margin = std::max(2, cx / 5);  // 3 pixels at 16, 4 at 24
    // Each image is cx + margin wide so that it fits the padded icons.
    HIMAGELIST list = ImageList_Create(cx + margin, cy, ILC_COLOR32 | ILC_MASK, 2, 0);
    if (list) {
      // Order sets the indices: the warning icon lands at 0 (kOrphanIcon) and the information icon
      // at 1 (kPresentIcon).
      for (LPCWSTR id : {IDI_WARNING, IDI_INFORMATION}) {
        auto shared = static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, cx, cy, LR_SHARED));
        // A shared icon may come at its own size: one of the list's size first.
        auto sized = static_cast<HICON>(CopyImage(shared, IMAGE_ICON, cx, cy, 0));
        HICON padded = WithLeftMargin(sized, cx, cy, margin);
        // ImageList_AddIcon copies the icon, so both handles can be destroyed right after.
        ImageList_AddIcon(list, padded ? padded : sized);
        if (padded) DestroyIcon(padded);
        if (sized) DestroyIcon(sized);
      }
    }
    return list;
  }();
  return images;
}

ui::FormSpec FrmScanner::Spec() { return {config_.caption, kWidth, kHeight, WS_OVERLAPPEDWINDOW}; }

std::vector<ui::ControlDef> FrmScanner::Layout() {
  std::vector<ui::ControlDef> d = {
      {&lblHeading, L"lblHeading", config_.title, kMargin, 90, 7000, 285},
      {&imgLine, L"imgLine", L"", kMargin, 400, kWidth - 2 * kMargin, 15},
      {&lstvInvalid, config_.listName.c_str(), L"", kMargin, kListTop, kWidth - 2 * kMargin, 3600},
  };
  // A scanner's extra controls come between the list and the check box; the tops given as 0 here
  // are set later by Arrange.
  ExtraLayout(d);
  d.push_back({&chkDelete, L"chkDelete", L"When deleting a reference whose file exists, delete the file also", kMargin,
               0, kWidth - 2 * kMargin, kRowH, 0, config_.hasDeleteFile});
  d.push_back({&lblStatus, L"lblStatus", L"", kMargin, 0, kWidth - 2 * kMargin, 255, SS_ENDELLIPSIS});  // one line
  d.push_back({&pgKeys, L"pgKeys", L"", kMargin, 0, 3000, 240, 0, false});
  d.push_back({&cmdEdit, L"cmdEdit", L"&Edit", kMargin, 0, kButtonW, kButtonH, 0, config_.hasEdit});
  d.push_back({&cmdStop, L"cmdStop", L"&Stop", 0, 0, kButtonW, kButtonH});
  d.push_back({&cmdDelete, L"cmdDelete", L"&Delete", 0, 0, kButtonW, kButtonH});
  d.push_back({&cmdClose, L"cmdClose", L"&Close", 0, 0, kButtonW, kButtonH});
  return d;
}

// The minimum height grows with the scanner's extra area below the list.
SIZE FrmScanner::MinimumSize() { return {6600, 3600 + ExtraHeight()}; }

// Positions are worked out from the bottom up. With height 6000: buttonTop 5505, statusTop 5130,
// checkTop 4815; with the check box shown and no extra area, listBottom is 4695 and the list is
// 4215 tall.
void FrmScanner::Arrange(int width, int height) {
  const int buttonTop = height - kMargin - kButtonH;
  const int statusTop = buttonTop - kGap - 255;
  const int checkTop = statusTop - kRowH - 30;
  const int listBottom = (config_.hasDeleteFile ? checkTop : statusTop) - kGap - ExtraHeight();
  const int inner = width - 2 * kMargin;
  imgLine.Move(kMargin, 400, inner, 15);
  // The list keeps at least 600 of height when the window is very short.
  lstvInvalid.Move(kMargin, kListTop, inner, std::max(600, listBottom - kListTop));
  int extraTop = listBottom + kGap;
  ArrangeExtra(width, listBottom, extraTop);
  chkDelete.Move(kMargin, checkTop, inner, kRowH);
  lblStatus.Move(kMargin, statusTop, inner - 3200, 255);
  pgKeys.Move(width - kMargin - 3000, statusTop, 3000, 240);
  cmdEdit.Move(kMargin, buttonTop, kButtonW, kButtonH);
  // The buttons are placed from the right edge leftwards: Close, then Delete, then Stop.
  int x = width - kMargin - kButtonW;
  cmdClose.Move(x, buttonTop, kButtonW, kButtonH);
  x -= kButtonW + kGap;
  cmdDelete.Move(x, buttonTop, kButtonW, kButtonH);
  x -= kButtonW + kGap;
  cmdStop.Move(x, buttonTop, kButtonW, kButtonH);
}

void FrmScanner::BindEvents() {
  tmrScan.onTimer.Bind<&FrmScanner::tmrScan_Timer>(this);
  cmdStop.onClick.Bind<&FrmScanner::cmdStop_Click>(this);
  cmdDelete.onClick.Bind<&FrmScanner::cmdDelete_Click>(this);
  cmdClose.onClick.Bind<&FrmScanner::cmdClose_Click>(this);
  CancelButton(&cmdClose);
  cmdEdit.onClick.Bind<&FrmScanner::cmdEdit_Click>(this);
}

void FrmScanner::Form_Load() {
  lblHeading.Bold(true);
  imgLine.Color(GetSysColor(COLOR_BTNSHADOW));
  lstvInvalid.CheckBoxes(true);
  lstvInvalid.FullRowSelect(true);
  for (const auto& [header, width] : config_.columns) lstvInvalid.AddColumn(header, width);
  // The icons are needed only when model_.Show later draws the orphan and present marks.
  if (config_.orphansOnTop) lstvInvalid.SmallIcons(OrphanedImages());
  chkDelete.Value(0);
  cmdStop.Enabled(false);
  InstallResize();
  // The scan starts at the first tick, once the window is on screen.
  tmrScan.Interval(1);
  tmrScan.Enabled(true);
}

// With orphans on top, no row is made now: model_.Show builds every row once the scan ends. The
// model index is returned.
size_t FrmScanner::Add(Finding finding) {
  size_t index = model_.Add(std::move(finding));
  if (!config_.orphansOnTop) model_.AppendRow(lstvInvalid, index);
  return index;
}

// Lets queued clicks such as Stop and Close run, then answers false once StopScan is set.
bool FrmScanner::KeepScanning() {
  ui::DoEvents();
  ui::DoEvents();
  return !StopScan;
}

void FrmScanner::tmrScan_Timer() {
  // The timer is one-shot: it is turned off first, and Rescan turns it on again.
  tmrScan.Enabled(false);
  // A tick that comes while a scan or a delete is running starts nothing.
  if (busy_) return;
  busy_ = true;
  StopScan = false;
  stopped_ = false;
  lstvInvalid.ListItems.Clear();
  model_.Clear();
  cmdEdit.Enabled(false);
  cmdStop.Enabled(true);
  cmdDelete.Enabled(false);
  BeforeScan();
  TakeSkippedNames();  // what earlier work left there is not this scan's
  Scan();
  skippedNames_ = TakeSkippedNames();
  stopped_ = StopScan;
  busy_ = false;
  if (closeRequested_) {  // Close came while the scan yielded: nothing more to show
    Unload();
    return;
  }
  // Orphan-on-top rows are only built now; appended rows just get their failure marks.
  if (config_.orphansOnTop) model_.Show(lstvInvalid, true, kOrphanIcon, kPresentIcon);
  else model_.ApplyFailedMarks(lstvInvalid);
  AfterScan(stopped_);
  cmdEdit.Enabled(true);
  cmdStop.Enabled(false);
  cmdDelete.Enabled(true);
  // A stopped scan gets the stopped text, so partial counts are not shown as final.
  lblStatus.Caption(WithSkipped(stopped_ ? StatusAfterStop() : StatusAfterScan()));
}

std::wstring FrmScanner::WithSkipped(const std::wstring& status) const {
  return WithSkippedNames(status, skippedNames_);
}

void FrmScanner::cmdStop_Click() { StopScan = true; }

void FrmScanner::cmdClose_Click() {
  StopScan = true;
  // A scan waiting in a yield finishes first; it closes the window when it returns.
  if (busy_) {
    closeRequested_ = true;
    return;
  }
  Unload();
}

bool FrmScanner::DeleteEntry(const Finding& f) {
  switch (f.kind) {
    case Finding::Kind::Value:
      return DeleteValue(f.root, f.keyPath, f.valueName);
    case Finding::Kind::Key:
      return DeleteKey(f.root, f.keyPath);
    case Finding::Kind::KeyTree:
      return DeleteKeyTree(f.root, f.keyPath);
  }
  // Reached only for a kind value outside the three cases; it counts as not deleted.
  return false;
}

void FrmScanner::DeleteEntryFile(const Finding& f) {
  if (!f.file.empty()) DeleteNamedFile(f.file);
}

void FrmScanner::cmdDelete_Click() {
  if (busy_) return;
  const int n = lstvInvalid.ListItems.Count();
  // An empty list goes on only when rescanWhenEmpty is set; the loop then does nothing and the
  // rescan or status update follows.
  if (n == 0 && !config_.rescanWhenEmpty) return;
  busy_ = true;
  model_.ForgetFailed();
  const bool deleteFiles = config_.hasDeleteFile && chkDelete.Value() == 1;
  lstvInvalid.BeginUpdate();
  for (int k = 0; k < n; ++k) {
    // Visiting from the bottom means that removing a row does not shift the rows still to be
    // visited. For example, n = 3 visits 2, 1, 0.
    const int row = config_.deleteLastFirst ? n - 1 - k : k;
    if (!lstvInvalid.Checked(row)) continue;
    const Finding* f = model_.RecordOf(lstvInvalid, row);
    if (!f) continue;
    // A failed entry is marked and its file is left alone.
    if (!DeleteEntry(*f)) {
      model_.MarkFailed(lstvInvalid, row);
      continue;
    }
    // The file is deleted only after its registry entry is gone.
    if (deleteFiles) DeleteEntryFile(*f);
    if (config_.removeRows) lstvInvalid.ListItems.Remove(row);
    else lstvInvalid.ForeColor(row, CLR_DEFAULT);
  }
  lstvInvalid.EndUpdate();
  busy_ = false;
  // The rescan runs on the next timer tick, after this handler returns.
  if (config_.rescanAfterDelete) Rescan();
  else lblStatus.Caption(WithSkipped(StatusAfterDelete()));
}

}  // namespace regtools
