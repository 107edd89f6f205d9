#include "ietools/FrmCookies.h"

#include <shellapi.h>

#include "common/ShellHelpers.h"
#include "ietools/CookieFile.h"
#include "ui/UiHost.h"

namespace {
constexpr int kWidth = 9600, kHeight = 4800, kMargin = 120;
constexpr int kButtonW = 1215, kButtonH = 375;

// A list cell draws a line end as a box, so the record's lines are shown side by
// side with a mark where each line ended.
std::wstring OneLine(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    if (text[i] == L'\r' || text[i] == L'\n')
      out += L" \u00B6 ";
    else
      out.push_back(text[i]);
  }
  return out;
}
}  // namespace

void ShowCookieViewer(const std::wstring& cookieFile, HWND owner) {
  FrmCookies viewer;
  viewer.CookieFile = cookieFile;
  viewer.Load(owner);
  if (!viewer.IsLoaded()) return;
  ui::CenterWindow(viewer.hwnd(), owner);
  // Modal to the window that asked, whichever kind of window that is.
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) {
    EnableWindow(owner, FALSE);
    viewer.DisabledOwner(owner);
  }
  ui::Host().ShowModal(viewer, nullptr);
  if (disableOwner && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
}

ui::FormSpec FrmCookies::Spec() {
  return {L"Cookie Information", kWidth, kHeight, WS_OVERLAPPEDWINDOW & ~WS_MINIMIZEBOX};
}

std::vector<ui::ControlDef> FrmCookies::Layout() {
  return {
      {&Lst_Cook, L"Lst_Cook", L"", kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 3 * kMargin - kButtonH},
      {&cmdOK, L"cmdOK", L"OK", kWidth - kMargin - kButtonW, kHeight - kMargin - kButtonH, kButtonW, kButtonH,
       BS_DEFPUSHBUTTON},
  };
}

void FrmCookies::BindEvents() {
  cmdOK.onClick.Bind<&FrmCookies::cmdOK_Click>(this);
  DefaultButton(&cmdOK);
  CancelButton(&cmdOK);
}

void FrmCookies::Form_Load() {
  Lst_Cook.CheckBoxes(false);
  Lst_Cook.FullRowSelect(true);
  Lst_Cook.AddColumn(L"Domain  ", 2200);
  Lst_Cook.AddColumn(L"Cookie Name  ", 1500);
  Lst_Cook.AddColumn(L"Cookie Value  ", 2000);
  Lst_Cook.AddColumn(L"Secure  ", 800);
  Lst_Cook.AddColumn(L"Source  ", 2000);
  Lst_Cook.AddColumn(L"Parent  ", 1300);
  // Every row shows the small icon of a text file, from the system's image list.
  SHFILEINFOW info{};
  auto icons = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
      L".txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (icons) Lst_Cook.SmallIcons(icons);
  const std::wstring parent = GetFileNameFromPath(CookieFile);
  const std::vector<CookieRecord> records = ReadCookieFile(CookieFile);
  Lst_Cook.BeginUpdate();
  // The file's last record comes first.
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    const int i = Lst_Cook.ListItems.Add(r->domain);
    if (i < 0) break;
    Lst_Cook.SubItem(i, kColName, r->name);
    Lst_Cook.SubItem(i, kColValue, r->value);
    Lst_Cook.SubItem(i, kColSecure, r->secure);
    Lst_Cook.SubItem(i, kColSource, OneLine(r->source));
    Lst_Cook.SubItem(i, kColParent, parent);
    if (icons) Lst_Cook.Icon(i, info.iIcon);
  }
  Lst_Cook.EndUpdate();
  Anchor(Lst_Cook, ui::kAnchorAll);
  Anchor(cmdOK, ui::kAnchorRight | ui::kAnchorBottom);
}
