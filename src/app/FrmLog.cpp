#include "app/FrmLog.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/FrmLogDetails.h"
#include "common/ProgramState.h"
#include "ui/UiHost.h"

// ------------------------------------------------------------------ marks
namespace {

// Draws the mark four times larger with plain GDI and averages it down, which
// gives smooth edges without any imaging library. The result is a 24-bit
// bitmap on the window colour, so the static control shows it as it is.
HBITMAP DrawMark(MarkImage::Kind kind, int width, int height) {
  constexpr int kScale = 4;
  const int bw = width * kScale, bh = height * kScale;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!dc) return nullptr;

  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = bw;
  bi.bmiHeader.biHeight = -bh;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bigBits = nullptr;
  HBITMAP big = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bigBits, nullptr, 0);
  if (!big) {
    DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, big);

  const COLORREF back = GetSysColor(COLOR_BTNFACE);
  const COLORREF disc = kind == MarkImage::Kind::Cleaned ? RGB(40, 150, 60) : RGB(205, 45, 45);
  HBRUSH backBrush = CreateSolidBrush(back);
  RECT all{0, 0, bw, bh};
  FillRect(dc, &all, backBrush);
  DeleteObject(backBrush);

  const int side = std::min(bw, bh);
  const int x0 = (bw - side) / 2, y0 = (bh - side) / 2;
  HBRUSH discBrush = CreateSolidBrush(disc);
  HGDIOBJ oldBrush = SelectObject(dc, discBrush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, x0 + kScale / 2, y0 + kScale / 2, x0 + side - kScale / 2, y0 + side - kScale / 2);

  LOGBRUSH lb{BS_SOLID, RGB(255, 255, 255), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                          std::max(1, side * 13 / 100), &lb, 0, nullptr);
  SelectObject(dc, pen);
  auto at = [&](double fx, double fy) {
    return POINT{x0 + static_cast<LONG>(fx * side), y0 + static_cast<LONG>(fy * side)};
  };
  if (kind == MarkImage::Kind::Cleaned) {
    POINT tick[3] = {at(0.27, 0.52), at(0.43, 0.68), at(0.73, 0.35)};
    Polyline(dc, tick, 3);
  } else {
    POINT a[2] = {at(0.33, 0.33), at(0.67, 0.67)};
    POINT b[2] = {at(0.67, 0.33), at(0.33, 0.67)};
    Polyline(dc, a, 2);
    Polyline(dc, b, 2);
  }
  GdiFlush();
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(discBrush);
  SelectObject(dc, oldBitmap);

  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biBitCount = 24;
  void* smallBits = nullptr;
  HBITMAP small = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &smallBits, nullptr, 0);
  if (small) {
    const auto* src = static_cast<const uint8_t*>(bigBits);
    auto* dst = static_cast<uint8_t*>(smallBits);
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        unsigned sum[3] = {0, 0, 0};
        for (int dy = 0; dy < kScale; ++dy) {
          const uint8_t* p = src + (static_cast<size_t>(y * kScale + dy) * bw + x * kScale) * 4;
          for (int dx = 0; dx < kScale; ++dx, p += 4)
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
        uint8_t* q = dst + static_cast<size_t>(y) * stride + x * 3;
        for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(sum[c] / (kScale * kScale));
      }
    }
  }
  DeleteObject(big);
  DeleteDC(dc);
  return small;
}

}  // namespace

void MarkImage::AfterCreate() {
  // One picture per kind for the whole program: the static control never
  // deletes a bitmap it was handed, so the windows can come and go freely.
  static HBITMAP pictures[2] = {nullptr, nullptr};
  HBITMAP& picture = pictures[kind_ == Kind::Cleaned ? 0 : 1];
  if (!picture) {
    RECT r{};
    GetClientRect(hwnd_, &r);
    if (r.right > 0 && r.bottom > 0) picture = DrawMark(kind_, r.right, r.bottom);
  }
  if (picture) SendMessageW(hwnd_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

// ------------------------------------------------------------------ window
FrmLog& frmLog() { return ui::FormInstance<FrmLog>::Get(); }
bool frmLogExists() { return ui::FormInstance<FrmLog>::Exists(); }
void ReleaseFrmLog() { ui::FormInstance<FrmLog>::Release(); }

namespace {
constexpr int kRowTop = 2100;     // first group row
constexpr int kRowStep = 330;
constexpr int kMarkLeft = 480, kNameLeft = 900, kStatusLeft = 4200;
int RowTop(int row) { return kRowTop + row * kRowStep; }
}  // namespace

ui::FormSpec FrmLog::Spec() { return {L"Cleanup Summary", 7200, 6975, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU}; }

std::vector<ui::ControlDef> FrmLog::Layout() {
  std::vector<ui::ControlDef> d = {
      {&lblHeading, L"lblHeading", L"Cleanup Summary", 240, 180, 6720, 300},
      {&lblNotice, L"lblNotice", L"The cleanup process has been completed. Read below for details.", 240, 540, 6720,
       255},
      {&lblFilesDeletedCaption, L"lblFilesDeletedCaption", L"Files Deleted:", 480, 960, 1500, 255},
      {&lblFilesDeleted, L"lblFilesDeleted", L"0", 2040, 960, 3000, 255},
      {&lblSpaceGainedCaption, L"lblSpaceGainedCaption", L"Space Gained:", 480, 1260, 1500, 255},
      {&lblSpaceGained, L"lblSpaceGained", L"0 Bytes", 2040, 1260, 3000, 255},
      {&lblTasksHeading, L"lblTasksHeading", L"Maintenance tasks", kMarkLeft, 1740, 3000, 255},
      {&lblStatusHeading, L"lblStatusHeading", L"Status", kStatusLeft, 1740, 2000, 255},
  };
  struct Row {
    ui::Label* name;
    const wchar_t* nameId;
    const wchar_t* text;
    ui::Label* status;
    const wchar_t* statusId;
    MarkImage* cleaned;
    const wchar_t* cleanedId;
    MarkImage* notCleaned;
    const wchar_t* notCleanedId;
  };
  const Row rows[6] = {
      {&lblFolders, L"lblFolders", L"Folders and Files", &lblFoldersStatus, L"lblFoldersStatus",
       &imgFoldersCleaned, L"imgFoldersCleaned", &imgFoldersNotCleaned, L"imgFoldersNotCleaned"},
      {&lblMisc, L"lblMisc", L"Miscellaneous", &lblMiscStatus, L"lblMiscStatus",
       &imgMiscCleaned, L"imgMiscCleaned", &imgMiscNotCleaned, L"imgMiscNotCleaned"},
      {&lblIE, L"lblIE", L"Internet Explorer", &lblIEStatus, L"lblIEStatus",
       &imgIECleaned, L"imgIECleaned", &imgIENotCleaned, L"imgIENotCleaned"},
      {&lblFirefox, L"lblFirefox", L"Firefox", &lblFirefoxStatus, L"lblFirefoxStatus",
       &imgFirefoxCleaned, L"imgFirefoxCleaned", &imgFirefoxNotCleaned, L"imgFirefoxNotCleaned"},
      {&lblPlugins, L"lblPlugins", L"Plugins", &lblPluginsStatus, L"lblPluginsStatus",
       &imgPluginsCleaned, L"imgPluginsCleaned", &imgPluginsNotCleaned, L"imgPluginsNotCleaned"},
      {&lblRegistry, L"lblRegistry", L"System Registry", &lblRegistryStatus, L"lblRegistryStatus",
       &imgRegistryCleaned, L"imgRegistryCleaned", &imgRegistryNotCleaned, L"imgRegistryNotCleaned"},
  };
  for (int i = 0; i < 6; ++i) {
    const Row& r = rows[i];
    const bool shown = i < 5;  // the registry row is never shown
    const int top = RowTop(i);
    d.push_back({r.cleaned, r.cleanedId, L"", kMarkLeft, top - 15, 270, 270, 0, shown});
    d.push_back({r.notCleaned, r.notCleanedId, L"", kMarkLeft, top - 15, 270, 270, 0, false});
    d.push_back({r.name, r.nameId, r.text, kNameLeft, top, 3000, 255, 0, shown});
    d.push_back({r.status, r.statusId, L"Cleaned", kStatusLeft, top, 2760, 255, 0, shown});
  }
  d.push_back({&txtLog, L"txtLog", L"", 240, 3900, 6720, 2340});
  d.push_back({&cmdSave, L"cmdSave", L"&View Details...", 240, 6420, 1800, 375});
  d.push_back({&cmdClose, L"cmdClose", L"&Close", 4080, 6420, 1350, 375});
  d.push_back({&cmdExit, L"cmdExit", L"&Exit", 5610, 6420, 1350, 375});
  d.push_back({&lblStatus, L"lblStatus", L"...", 2160, 6480, 1000, 255, 0, false});
  return d;
}

void FrmLog::BindEvents() {
  cmdExit.onClick.Bind<&FrmLog::cmdExit_Click>(this);
  cmdClose.onClick.Bind<&FrmLog::cmdClose_Click>(this);
  DefaultButton(&cmdClose);
  CancelButton(&cmdClose);
  cmdSave.onClick.Bind<&FrmLog::cmdSave_Click>(this);
}

void FrmLog::Form_Load() {
  lblHeading.Bold(true);
  lblTasksHeading.Bold(true);
  lblStatusHeading.Bold(true);
  WorkOutGroupRows();
}

// The rows tell which groups the run was asked to clean: the group flag of a
// single-category run or of the plug-ins run when one is set, otherwise the
// ticked boxes of each group. Only a value of exactly 1 counts; whether a box
// is enabled does not matter.
void FrmLog::WorkOutGroupRows() {
  struct Row {
    GroupFlag flag;
    ui::Label* status;
    MarkImage* cleaned;
    MarkImage* notCleaned;
  };
  const Row rows[5] = {
      {GroupFlag::FoFi, &lblFoldersStatus, &imgFoldersCleaned, &imgFoldersNotCleaned},
      {GroupFlag::Misc, &lblMiscStatus, &imgMiscCleaned, &imgMiscNotCleaned},
      {GroupFlag::IE, &lblIEStatus, &imgIECleaned, &imgIENotCleaned},
      {GroupFlag::FF, &lblFirefoxStatus, &imgFirefoxCleaned, &imgFirefoxNotCleaned},
      {GroupFlag::PLG, &lblPluginsStatus, &imgPluginsCleaned, &imgPluginsNotCleaned},
  };
  bool anyFlag = false;
  for (const Row& r : rows) anyFlag = anyFlag || MainGroupFlag(r.flag) == 1;
  for (const Row& r : rows) {
    bool cleaned = false;
    if (anyFlag) {
      cleaned = MainGroupFlag(r.flag) == 1;
    } else {
      // The summary's groups are the groups of the category table: the
      // empty-file and dead-shortcut boxes belong to Folders and Files, and
      // the plug-ins box is a group of its own.
      for (const CategoryInfo& c : Categories())
        if (c.group == r.flag && MainBoxValue(c.box) == 1) cleaned = true;
    }
    std::wstring status = cleaned ? L"Cleaned" : L"Not Cleaned";
    // What the user kept in the review was not cleaned: all of it, or a part.
    const auto& run = State().run;
    if (cleaned && r.flag == GroupFlag::FoFi && run.ReviewKept > 0) {
      if (run.ReviewKept >= run.ReviewOffered) {
        cleaned = false;
        status = L"Not Cleaned";
      } else {
        status = std::to_wstring(run.ReviewKept) + L" of " + std::to_wstring(run.ReviewOffered) + L" kept by you";
      }
    }
    r.cleaned->Visible(cleaned);
    r.notCleaned->Visible(!cleaned);
    r.status->Caption(status);
  }
}

void FrmLog::cmdExit_Click() {
  // Ends the program on the spot: the main window is not closed, so none of
  // its closing work runs, and the run that showed this window never resumes.
  ui::Host().EndProgram(0);
}

void FrmLog::cmdClose_Click() {
  MainProgressToZero();
  Unload();
}

void FrmLog::cmdSave_Click() {
  FrmLogDetails details;
  details.Load(hwnd());
  details.ShowModal(this);
}
