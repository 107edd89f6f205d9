/*
 * Lists each extension key of HKEY_CLASSES_ROOT with the description of the file type it names,
 * filled on the first tick of a timer armed in Form_Load. The user can delete a registration or,
 * in a second dialog, edit the command that opens its type. IsPlainTypeName is checked before each
 * read, write or deletion of a type key here, so a default value naming a path or a structural key
 * never leads further. FileTypeUsedElsewhere keeps a type key that another extension still names.
 */
#include "regtools/FrmFileAssociation.h"

#include "common/RegistryHelpers.h"
#include "common/TextHelpers.h"
#include "regtools/ScanList.h"
#include "ui/UiHost.h"

namespace regtools {

using namespace reg;

namespace {
// Layout distances shared by Layout and Arrange; Arrange replaces the zero positions that Layout
// gives the status label and the buttons.
constexpr int kMargin = 120, kButtonW = 1215, kButtonH = 375, kGap = 120;

// Extension keys of HKEY_CLASSES_ROOT, in enumeration order.
std::vector<std::wstring> Extensions() {
  std::vector<std::wstring> out;
  for (std::wstring& name : SubKeyNames(HKEY_CLASSES_ROOT, L""))
    if (!name.empty() && name[0] == L'.') out.push_back(std::move(name));
  return out;
}
}  // namespace

bool IsPlainTypeName(const std::wstring& name) {
  // Rejects, for example, "", "x", ".txt" and "*"; a character below 32, NUL included, rejects the
  // name in the loop below.
  if (name.size() < 2 || name[0] == L'.' || name == L"*") return false;
  for (wchar_t c : name)
    if (c == L'\\' || c == L'/' || c < 32) return false;
  // A class-wide key (CLSID, Interface, ...) is never a file type of its own.
  if (IsClassesContainer(name)) return false;
  return true;
}

// Compares case-insensitively against every extension's default value; `except` is skipped so the
// extension being removed never keeps its own type alive. With .htm and .html both naming one
// type, deleting .htm finds .html and the type key stays.
bool FileTypeUsedElsewhere(const std::wstring& type, const std::wstring& except) {
  for (const std::wstring& ext : Extensions()) {
    if (SameTextNoCase(ext, except)) continue;
    if (SameTextNoCase(ReadTextOrEmpty(HKEY_CLASSES_ROOT, ext, L""), type)) return true;
  }
  return false;
}

ui::FormSpec FrmFileAssociation::Spec() { return {L"File Associations", 6600, 5400, WS_OVERLAPPEDWINDOW}; }

std::vector<ui::ControlDef> FrmFileAssociation::Layout() {
  return {
      {&lblHeading, L"lblHeading", L"File Associations", kMargin, 90, 5000, 285},
      {&imgLine, L"imgLine", L"", kMargin, 400, 6000, 15},
      {&lstvFileAssociation, L"lstvFileAssociation", L"", kMargin, 480, 6000, 3900},
      {&lblStatus, L"lblStatus", L"Please Wait...Loading", kMargin, 0, 2400, 255},
      {&cmdEdit, L"cmdEdit", L"&Edit", 0, 0, kButtonW, kButtonH},
      {&cmdDelete, L"cmdDelete", L"&Delete", 0, 0, kButtonW, kButtonH},
      {&cmdOk, L"cmdOk", L"&Close", 0, 0, kButtonW, kButtonH},
  };
}

// With a 6600 by 5400 area: buttonTop = 5400 - 120 - 375 = 4905, the status top 4905 - 315 = 4590,
// the list height 4905 - 240 - 255 - 480 = 3930, and the buttons stand at x 5265 (Close), 3930
// (Delete) and 2595 (Edit).
void FrmFileAssociation::Arrange(int width, int height) {
  const int buttonTop = height - kMargin - kButtonH;
  const int inner = width - 2 * kMargin;
  imgLine.Move(kMargin, 400, inner, 15);
  // The status sits above the buttons: a long count must not run under them.
  lblStatus.Move(kMargin, buttonTop - 60 - 255, inner, 255);
  // The list keeps at least 600 of height however small the area.
  lstvFileAssociation.Move(kMargin, 480, inner, std::max(600, buttonTop - 2 * kGap - 255 - 480));
  int x = width - kMargin - kButtonW;
  for (ui::CommandButton* b : {&cmdOk, &cmdDelete, &cmdEdit}) {
    b->Move(x, buttonTop, kButtonW, kButtonH);
    x -= kButtonW + kGap;
  }
}

// A double-click on a row opens the same edit dialog as Edit, and the cancel key acts as Close.
void FrmFileAssociation::BindEvents() {
  tmrLoad.onTimer.Bind<&FrmFileAssociation::tmrLoad_Timer>(this);
  cmdEdit.onClick.Bind<&FrmFileAssociation::cmdEdit_Click>(this);
  cmdDelete.onClick.Bind<&FrmFileAssociation::cmdDelete_Click>(this);
  cmdOk.onClick.Bind<&FrmFileAssociation::cmdOk_Click>(this);
  CancelButton(&cmdOk);
  lstvFileAssociation.onColumnClick.Bind<&FrmFileAssociation::lstvFileAssociation_ColumnClick>(this);
  lstvFileAssociation.onDblClick.Bind<&FrmFileAssociation::cmdEdit_Click>(this);
}

// The list is filled on the timer's first tick rather than here, so Form_Load returns with the
// status still showing its loading text.
void FrmFileAssociation::Form_Load() {
  lblHeading.Bold(true);
  imgLine.Color(GetSysColor(COLOR_BTNSHADOW));
  lstvFileAssociation.CheckBoxes(false);
  lstvFileAssociation.FullRowSelect(true);
  lstvFileAssociation.AddColumn(L"Extension", 1500);
  lstvFileAssociation.AddColumn(L"File Type Description", 4100);
  InstallResize();
  tmrLoad.Interval(1);
  tmrLoad.Enabled(true);
}

void FrmFileAssociation::ShowCount() {
  lblStatus.Caption(WithSkippedNames(
      std::to_wstring(lstvFileAssociation.ListItems.Count()) + L" registered file extensions", skippedNames_));
}

// The timer is switched off first so the load runs once; the first TakeSkippedNames discards names
// counted before this load, so the status reports only this load's.
void FrmFileAssociation::tmrLoad_Timer() {
  tmrLoad.Enabled(false);
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  TakeSkippedNames();
  LoadFileAssociations();
  skippedNames_ = TakeSkippedNames();
  ShowCount();
  SetCursor(old);
}

void FrmFileAssociation::LoadFileAssociations() {
  lstvFileAssociation.BeginUpdate();
  lstvFileAssociation.ListItems.Clear();
  for (const std::wstring& ext : Extensions()) AddFileAssociation(ext);
  lstvFileAssociation.Sort(0, false);
  lstvFileAssociation.EndUpdate();
}

// The description is the type key's default text when that has at least two characters, otherwise
// the raw type value: ".txt" naming "txtfile" whose text is "Text Document" shows that text, while
// a type value holding a path is shown as it stands.
void FrmFileAssociation::AddFileAssociation(const std::wstring& extension) {
  const std::wstring type = ReadTextOrEmpty(HKEY_CLASSES_ROOT, extension, L"");
  // Only a plain type name is looked up: the value could name any path.
  const std::wstring description = IsPlainTypeName(type) ? ReadTextOrEmpty(HKEY_CLASSES_ROOT, type, L"") : L"";
  int row = lstvFileAssociation.ListItems.Add(extension);
  if (row < 0) return;
  lstvFileAssociation.SubItem(row, 1, description.size() >= 2 ? description : type);
}

void FrmFileAssociation::cmdDelete_Click() {
  const int row = lstvFileAssociation.SelectedIndex();
  if (row >= 0) {
    if (ui::Host().MsgBox(hwnd(), L"Are you sure you want to delete the file Association?", ui::kAppTitle,
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    const std::wstring extension = lstvFileAssociation.Text(row);
    // The type is read before the extension key is deleted, since afterwards it can no longer be
    // read.
    const std::wstring type = ReadTextOrEmpty(HKEY_CLASSES_ROOT, extension, L"");
    // Only a key that starts with a dot and has more after it is deleted; any failure leaves the
    // row in the list, coloured as failed.
    if (extension.size() < 2 || extension[0] != L'.' || !DeleteKeyTree(HKEY_CLASSES_ROOT, extension)) {
      lstvFileAssociation.ForeColor(row, ScanList::kFailedColor);
    } else {
      // The type key goes too, but only when it is a key of its own that no
      // other extension still uses.
      if (IsPlainTypeName(type) && !FileTypeUsedElsewhere(type, extension)) DeleteKeyTree(HKEY_CLASSES_ROOT, type);
      lstvFileAssociation.ListItems.Remove(row);
    }
  }
  ShowCount();
}

void FrmFileAssociation::cmdEdit_Click() {
  const int row = lstvFileAssociation.SelectedIndex();
  if (row < 0) return;
  FrmEditFileAssociation dialog;
  dialog.Load(hwnd());
  dialog.getFileAssociation(lstvFileAssociation.Text(row), lstvFileAssociation.SubItem(row, 1));
  ShowDialogOver(dialog, *this);
}

// ---------------------------------------------------------------- edit dialog
ui::FormSpec FrmEditFileAssociation::Spec() {
  return {L"Edit Association", 7200, 1980, WS_POPUP | WS_CAPTION | WS_SYSMENU};
}

std::vector<ui::ControlDef> FrmEditFileAssociation::Layout() {
  return {
      {&lblExtension, L"lblExtension", L"File extension:", 120, 180, 1800, 255},
      {&lblFileExtension, L"lblFileExtension", L"", 2000, 180, 5080, 255},
      {&lblDescription, L"lblDescription", L"File description:", 120, 540, 1800, 255},
      {&lblFileDesc, L"lblFileDesc", L"", 2000, 540, 5080, 255},
      {&lblFileAssociation, L"lblFileAssociation", L"File Association:", 120, 960, 1800, 255},
      {&txtFileAssociation, L"txtFileAssociation", L"", 2000, 915, 5080, 315},
      {&cmdOk, L"cmdOk", L"&Save", 4560, 1440, 1200, 375, BS_DEFPUSHBUTTON},
      {&cmdClose, L"cmdClose", L"&Close", 5880, 1440, 1200, 375},
  };
}

void FrmEditFileAssociation::BindEvents() {
  cmdOk.onClick.Bind<&FrmEditFileAssociation::cmdOk_Click>(this);
  cmdClose.onClick.Bind<&FrmEditFileAssociation::cmdClose_Click>(this);
  DefaultButton(&cmdOk);
  CancelButton(&cmdClose);
}

void FrmEditFileAssociation::getFileAssociation(const std::wstring& extension, const std::wstring& description) {
  // The type is read again from the registry, not taken from the list; with a type that is not
  // plain the command box starts empty and Save writes nothing.
  EditedProgID = ReadTextOrEmpty(HKEY_CLASSES_ROOT, extension, L"");
  OriginalCommand =
      IsPlainTypeName(EditedProgID) ? ReadTextOrEmpty(HKEY_CLASSES_ROOT, EditedProgID + L"\\shell\\open\\command", L"")
                                    : L"";
  txtFileAssociation.Text(OriginalCommand);
  lblFileExtension.Caption(extension);
  lblFileDesc.Caption(description);
}

void FrmEditFileAssociation::cmdOk_Click() {
  const std::wstring text = txtFileAssociation.Text();
  // Only a changed command, only into an existing key of a plain file type.
  if (text != OriginalCommand && IsPlainTypeName(EditedProgID))
    Saved = WriteTextKeepingType(HKEY_CLASSES_ROOT, EditedProgID + L"\\shell\\open\\command", L"", text);
  Unload();
}

}  // namespace regtools
