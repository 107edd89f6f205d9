/*
 * Shows one backup archive's entries in a sortable list with a status line. Form_Load builds the
 * columns and the icon list, then fills the list through ListZipContents, which reads the archive
 * into m_cUnzip. It then adds the archive's state and the count of refused entries to the status
 * line. A window subclass installed at load passes WM_SIZE on to Form_Resize and turns Esc into
 * Unload; it removes itself on WM_NCDESTROY.
 */
#include "options/FrmUnzip.h"

#include <commctrl.h>
#include <shellapi.h>

#include "common/ShellHelpers.h"
#include "options/FrmOverwrite.h"

namespace {
constexpr int kMargin = 50;  // twips on each side of the list
constexpr int kStatusHeight = 255;

HICON DefaultFileIcon() {
  SHFILEINFOW info{};
  if (SHGetFileInfoW(L"file", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON) &&
      info.hIcon)
    return info.hIcon;
  // Returning a copy lets the caller destroy the icon whichever branch produced it.
  return CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
}
}  // namespace

std::wstring ZipEntryDateText(const SYSTEMTIME& date) {
  wchar_t d[80] = {}, t[80] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, d, 80);
  GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &date, nullptr, t, 80);
  return std::wstring(d) + L" " + t;
}

ui::FormSpec FrmUnzip::Spec() {
  return {L"Zip Information", 9000, 5400, WS_OVERLAPPEDWINDOW};
}

std::vector<ui::ControlDef> FrmUnzip::Layout() {
  return {
      {&lvwZip, L"lvwZip", L"", kMargin, 60, 9000 - 2 * kMargin, 5400 - 60 - kStatusHeight - 60},
      {&lblStatus, L"lblStatus", L"", kMargin, 5400 - kStatusHeight, 9000 - 2 * kMargin, kStatusHeight},
  };
}

void FrmUnzip::BindEvents() { lvwZip.onColumnClick.Bind<&FrmUnzip::lvwZip_ColumnClick>(this); }

void FrmUnzip::Form_Load() {
  lvwZip.CheckBoxes(false);
  lvwZip.AddColumn(L"Filename", 2400);
  lvwZip.AddColumn(L"Size", 1100);
  lvwZip.AddColumn(L"Date", 1800);
  lvwZip.AddColumn(L"Packed", 1100);
  lvwZip.AddColumn(L"Folder", 2400);
  lvwZip.AddColumn(L"Restore", 2400);
  // DEFAULT is added only when the list was created and does not yet hold it, so a second load
  // adds nothing.
  if (ilsIcons16.Create() && ilsIcons16.IndexOf(L"DEFAULT") < 0) {
    HICON icon = DefaultFileIcon();
    ilsIcons16.Add(L"DEFAULT", icon);
    if (icon) DestroyIcon(icon);
  }
  lvwZip.SmallIcons(ilsIcons16.Handle());
  ListZipContents();
  // The count is taken from the list's rows, so rows never added after ListItems.Add failed are
  // not counted.
  std::wstring status = std::to_wstring(lvwZip.ListItems.Count()) + L" " + L"files(s)";
  // A damaged or unreadable archive says so: an empty or short list alone would
  // look like an archive that holds nothing more.
  switch (m_cUnzip.State()) {
    case ArchiveState::Good: break;
    case ArchiveState::Rebuilt: status += L" - the archive is damaged: " + m_cUnzip.StateText(); break;
    case ArchiveState::Unreadable: status += L" - the archive cannot be read: " + m_cUnzip.StateText(); break;
    case ArchiveState::Refused: status += L" - a restore refuses this archive: " + m_cUnzip.StateText(); break;
  }
  int refused = 0;
  // Entries are numbered 1 through FileCount, as in ListZipContents; each entry with a non-empty
  // refusal counts once.
  for (int i = 1; i <= m_cUnzip.FileCount(); ++i) refused += m_cUnzip.FileRefusal(i).empty() ? 0 : 1;
  if (refused > 0) status += L" - " + std::to_wstring(refused) + L" would not be restored (see Restore)";
  lblStatus.Caption(status);
  // Subclass id 1 carries this as reference data; SizeProc casts it back to the form.
  SetWindowSubclass(hwnd(), &FrmUnzip::SizeProc, 1, reinterpret_cast<DWORD_PTR>(this));
  // Called once directly so the layout fits the window as it is at load, before any WM_SIZE
  // arrives.
  Form_Resize();
}

void FrmUnzip::ListZipContents() {
  lvwZip.BeginUpdate();
  lvwZip.ListItems.Clear();
  m_cUnzip.ZipFile(ZipPath);
  m_cUnzip.Directory();
  // The Folder column's drive is the archive file name's first character followed by ":\": a name
  // "Dbackup.zip" gives "D:\", and a path ending in a backslash gives an empty name and no drive.
  size_t slash = ZipPath.find_last_of(L'\\');
  std::wstring name = slash == std::wstring::npos ? ZipPath : ZipPath.substr(slash + 1);
  std::wstring drive = name.empty() ? std::wstring() : name.substr(0, 1) + L":\\";
  for (int i = 1; i <= m_cUnzip.FileCount(); ++i) {
    std::wstring file = m_cUnzip.Filename(i);
    // An encrypted entry shows with "+" after its name.
    int row = lvwZip.ListItems.Add(m_cUnzip.FileEncrypted(i) ? file + L"+" : file);
    // A negative row means the item was not added; the rest of the archive is left out of the
    // list.
    if (row < 0) break;
    lvwZip.SubItem(row, 1, std::to_wstring(m_cUnzip.FileSize(i)));
    lvwZip.SubItem(row, 2, ZipEntryDateText(m_cUnzip.FileDate(i)));
    lvwZip.SubItem(row, 3, std::to_wstring(m_cUnzip.FilePackedSize(i)));
    lvwZip.SubItem(row, 4, drive + m_cUnzip.FileDirectory(i));
    // What a restore would do with it: nothing said for a file it restores, the
    // reason for one it refuses.
    const std::wstring refusal = m_cUnzip.FileRefusal(i);
    if (!refusal.empty()) lvwZip.SubItem(row, 5, L"refused: " + refusal);
    lvwZip.Icon(row, ilsIcons16.IndexOf(GetIconKey(file, ilsIcons16, L"DEFAULT")));
  }
  lvwZip.EndUpdate();
}

void FrmUnzip::Form_Resize() {
  // No layout without a window or while it is minimized.
  if (!hwnd() || IsIconic(hwnd())) return;
  RECT r{};
  GetClientRect(hwnd(), &r);
  // The client size is converted to twips, the unit of kMargin, kStatusHeight and Move.
  const int width = ui::PixelsToTwipsX(r.right - r.left), height = ui::PixelsToTwipsY(r.bottom - r.top);
  // Floors keep the controls usable in a tiny window: the list stays at least 300 twips wide and
  // the status line never rises above 400.
  const int listWidth = std::max(width - 2 * kMargin, 300);
  const int statusTop = std::max(height - kStatusHeight, 400);
  lblStatus.Move(kMargin, statusTop, listWidth, kStatusHeight);
  // The list starts at 60 and ends 60 above the status line (120 is the top offset plus that gap),
  // and is at least 200 high.
  lvwZip.Move(kMargin, 60, listWidth, std::max(statusTop - 120, 200));
  // Columns are auto-sized only while the window is maximized.
  if (IsZoomed(hwnd())) AutoSizeColumns(lvwZip.hwnd());
}

void FrmUnzip::lvwZip_ColumnClick(int column) { lvwZip.SortByHeaderClick(column); }

LRESULT CALLBACK FrmUnzip::SizeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self) {
  if (msg == WM_SIZE) {
    // Default processing runs first, then the controls are laid out for the new size.
    LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
    reinterpret_cast<FrmUnzip*>(self)->Form_Resize();
    return r;
  }
  // Only a command with no control window and notification 0 is taken as Esc, so a control's own
  // notification carrying IDCANCEL passes through.
  if (msg == WM_COMMAND && lp == 0 && HIWORD(wp) == 0 && LOWORD(wp) == IDCANCEL) {
    reinterpret_cast<FrmUnzip*>(self)->Unload();  // Esc closes the window
    return 0;
  }
  // Removed on the window's last message, so SizeProc is never called with a pointer to a form
  // whose window is gone.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &FrmUnzip::SizeProc, id);
  return DefSubclassProc(hwnd, msg, wp, lp);
}
