/*
 * Edits one plugin file on three pages (files, registry entries and INI entries), showing one page
 * at a time by switching each control's visibility. The three list views hold the working plugin:
 * each Add handler has a plugins::Add* function check the input and build a one-part plugin,
 * AppendModel adds that plugin's rows, and ToModel reads every row back into a plugins::Plugin.
 * getPlugin loads the file and records savedModel_, Save writes ToModel's result and updates that
 * copy, and Close compares against it through Unchanged. The window is subclassed so that resizing
 * can re-lay the controls, and numbered registry entries come from the modal FrmKeygen.
 */
#include "plugins/FrmPlugin.h"

#include <commctrl.h>

#include <algorithm>

#include "common/FileLayer.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "plugins/FrmKeygen.h"
#include "plugins/FrmPluginManager.h"
#include "plugins/PluginEditing.h"
#include "ui/UiHost.h"

namespace {
// Sizes in twips. The design size is also the smallest size the window may take.
constexpr int kWidth = 9000, kHeight = 7800, kButtonW = 1215, kButtonH = 375;
}  // namespace

FrmPlugin& frmPlugin() { return ui::FormInstance<FrmPlugin>::Get(); }
// Lets callers test for the window without creating it, unlike frmPlugin.
bool frmPluginExists() { return ui::FormInstance<FrmPlugin>::Exists(); }

ui::FormSpec FrmPlugin::Spec() {
  return {L"Plugins", kWidth, kHeight, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX};
}

// The form layer raises no resize event: the editor watches its own window.
LRESULT CALLBACK FrmPlugin::WindowHook(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self) {
  // self is the form pointer given to SetWindowSubclass in Form_Load.
  auto* form = reinterpret_cast<FrmPlugin*>(self);
  switch (msg) {
    case WM_SIZE:
      // A minimized window reports a tiny client area, so no layout is done then.
      if (wp != SIZE_MINIMIZED) form->Arrange(LOWORD(lp), HIWORD(lp));
      break;
    case WM_GETMINMAXINFO: {
      // The design size is turned into pixels and grown by the frame of the current style, giving
      // the smallest outer window that still holds the whole layout.
      RECT r{0, 0, ui::TwipsToPixelsX(kWidth), ui::TwipsToPixelsY(kHeight)};
      AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE, 0);
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      mm->ptMinTrackSize.x = r.right - r.left;
      mm->ptMinTrackSize.y = r.bottom - r.top;
      break;
    }
    case WM_NCDESTROY:
      // The hook is removed when the window is destroyed, so it never runs with the form pointer
      // after that.
      RemoveWindowSubclass(hwnd, &FrmPlugin::WindowHook, id);
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

void FrmPlugin::Arrange(int widthPx, int heightPx) {
  // Both sizes are clamped to the design size, so a smaller client area is laid out at design
  // size.
  const int w = std::max(kWidth, ui::PixelsToTwipsX(widthPx));
  const int h = std::max(kHeight, ui::PixelsToTwipsY(heightPx));
  // Widths follow w; for a window 600 twips wider than design, txtDescription grows from 7020 to
  // 7620.
  const int listW = w - 240;
  const int bottom = h - kButtonH - 120;
  txtDescription.Move(1860, 90, w - 1980, 315);
  txtFilePath.Move(1000, 1020, w - 1720, 315);
  cmdFileBrowse.Move(w - 600, 1020, 480, 315);
  // The files list takes the growth; the second way to pick a file stays below it.
  const int filesH = 2280 + (h - kHeight);
  // At h = 9000 the list is 3480 high and the alternate picker starts at 6000 instead of 4800.
  lstvFiles.Move(120, 2400, listW, filesH);
  const int altTop = 2400 + filesH + 120;
  drvFileAlternate.Move(120, altTop, 2400, 2400);
  // At design size this gives bottom 7305, altTop 4800 and a height of 1965, the same as Layout's
  // bottom - 5340.
  dirFileAlternate.Move(120, altTop + 420, 2400, bottom - altTop - 540);
  flFileAlternate.Move(2640, altTop, w - 2640 - kButtonW - 240, bottom - altTop - 120);
  cmdFileAddAlternate.Move(w - kButtonW - 120, altTop, kButtonW, kButtonH);
  txtRegistrySubkey.Move(4560, 1020, w - 4680, 315);
  txtRegistryValue.Move(4560, 1440, w - 4680, 315);
  fmRegistryMethod.Move(3300, 1860, w - 3420, 1000);
  // The registry and INI lists fill down to the buttons, using the same bottom line.
  lstvRegistry.Move(120, 4080, listW, bottom - 4200);
  txtINIFileName.Move(1200, 1020, w - 1920, 315);
  cmdINIBrowse.Move(w - 600, 1020, 480, 315);
  lstvINI.Move(120, 2820, listW, bottom - 2940);
  // Save and Close stay pinned to the lower right corner.
  cmdSave.Move(w - 2 * kButtonW - 240, bottom + 60, kButtonW, kButtonH);
  cmdClose.Move(w - kButtonW - 120, bottom + 60, kButtonW, kButtonH);
}

// Controls at design size; the three pages share one area below the tab buttons, and ShowPage
// decides which page is visible. Arrange moves the controls that stretch.
std::vector<ui::ControlDef> FrmPlugin::Layout() {
  const int listW = kWidth - 240;
  const int bottom = kHeight - kButtonH - 120;
  return {
      {&lblDescription, L"lblDescription", L"Plugin description:", 120, 150, 1700, 255},
      {&txtDescription, L"txtDescription", L"", 1860, 90, kWidth - 1980, 315},
      {&tabFiles, L"tabFiles", L"&Files", 120, 540, 1400, 345},
      {&tabRegistry, L"tabRegistry", L"&Registry", 1540, 540, 1400, 345},
      {&tabIni, L"tabIni", L"&INI files", 2960, 540, 1400, 345},
      // Files page.
      {&lblFilesPath, L"lblFilesPath", L"Path:", 120, 1080, 800, 255},
      {&txtFilePath, L"txtFilePath", L"", 1000, 1020, 7280, 315},
      {&cmdFileBrowse, L"cmdFileBrowse", L"...", 8400, 1020, 480, 315},
      {&lblFileExt, L"lblFileExt", L"File:", 120, 1500, 800, 255},
      {&txtFileExt, L"txtFileExt", L"", 1000, 1440, 2400, 315},
      {&chkFileRecurse, L"chkFileRecurse", L"Recurse subfolders", 3600, 1440, 2200, 285},
      {&chkFileDeletesubFolders, L"chkFileDeletesubFolders", L"Delete subfolders", 5900, 1440, 2200, 285},
      {&cmdFilesAdd, L"cmdFilesAdd", L"Add", 120, 1900, kButtonW, kButtonH},
      {&cmdFileRemove, L"cmdFileRemove", L"Remove", 1440, 1900, kButtonW, kButtonH},
      {&lstvFiles, L"lstvFiles", L"", 120, 2400, listW, 2280},
      {&drvFileAlternate, L"drvFileAlternate", L"", 120, 4800, 2400, 2400},
      {&dirFileAlternate, L"dirFileAlternate", L"", 120, 5220, 2400, bottom - 5340},
      {&flFileAlternate, L"flFileAlternate", L"", 2640, 4800, 4800, bottom - 4920},
      {&cmdFileAddAlternate, L"cmdFileAddAlternate", L"Add", 7560, 4800, kButtonW, kButtonH},
      // Registry page.
      {&fmRegistryKey, L"fmRegistryKey", L"Registry Key", 120, 1000, 3000, 2500, 0, false},
      {&optLocalMachine, L"optLocalMachine", L"HKEY_LOCAL_MACHINE", 240, 1260, 2760, 285, WS_GROUP, false},
      {&optClassesRoot, L"optClassesRoot", L"HKEY_CLASSES_ROOT", 240, 1560, 2760, 285, 0, false},
      {&optUsers, L"optUsers", L"HKEY_USERS", 240, 1860, 2760, 285, 0, false},
      {&optPerformanceData, L"optPerformanceData", L"HKEY_PERFORMANCE_DATA", 240, 2160, 2760, 285, 0, false},
      {&optCurrentUser, L"optCurrentUser", L"HKEY_CURRENT_USER", 240, 2460, 2760, 285, 0, false},
      {&optCurrentConfig, L"optCurrentConfig", L"HKEY_CURRENT_CONFIG", 240, 2760, 2760, 285, 0, false},
      {&optDynData, L"optDynData", L"HKEY_DYN_DATA", 240, 3060, 2760, 285, 0, false},
      {&lblSubkey, L"lblSubkey", L"Subkey:", 3300, 1080, 1000, 255, 0, false},
      {&txtRegistrySubkey, L"txtRegistrySubkey", L"", 4560, 1020, 4320, 315, 0, false},
      {&lblValue, L"lblValue", L"String Value:", 3300, 1500, 1230, 255, 0, false},
      {&txtRegistryValue, L"txtRegistryValue", L"", 4560, 1440, 4320, 315, 0, false},
      {&fmRegistryMethod, L"fmRegistryMethod", L"Method", 3300, 1860, 5580, 1000, 0, false},
      {&optEntireSubkey, L"optEntireSubkey", L"Delete entire subkey", 3420, 2100, 2600, 285, WS_GROUP, false},
      {&chkDeleteAllSubkeys, L"chkDeleteAllSubkeys", L"Delete all subkeys", 6100, 2100, 2600, 285, 0, false},
      {&optDeleteValue, L"optDeleteValue", L"Delete a value within the subkey", 3420, 2460, 3600, 285, 0, false},
      {&cmdGeneratesubkeys, L"cmdGeneratesubkeys", L"Generate subkeys", 3300, 3000, 1800, kButtonH, 0, false},
      {&cmdGenerateValues, L"cmdGenerateValues", L"Generate values", 5200, 3000, 1800, kButtonH, 0, false},
      {&cmdRegistryAdd, L"cmdRegistryAdd", L"Add", 120, 3600, kButtonW, kButtonH, 0, false},
      {&cmdRegistryRemove, L"cmdRegistryRemove", L"Remove", 1440, 3600, kButtonW, kButtonH, 0, false},
      {&lstvRegistry, L"lstvRegistry", L"", 120, 4080, listW, bottom - 4200, 0, false},
      // INI files page.
      {&lblINIFileName, L"lblINIFileName", L"Filename:", 120, 1080, 1000, 255, 0, false},
      {&txtINIFileName, L"txtINIFileName", L"", 1200, 1020, 7080, 315, 0, false},
      {&cmdINIBrowse, L"cmdINIBrowse", L"...", 8400, 1020, 480, 315, 0, false},
      {&lblINISection, L"lblINISection", L"Section:", 120, 1500, 1000, 255, 0, false},
      {&cmbINISections, L"cmbINISections", L"", 1200, 1440, 3000, 2000, 0, false},
      {&chkINIEraseSection, L"chkINIEraseSection", L"Erase section", 4400, 1440, 2000, 285, 0, false},
      {&lblINIValue, L"lblINIValue", L"Value:", 120, 1920, 1000, 255, 0, false},
      {&cmbINIValues, L"cmbINIValues", L"", 1200, 1860, 3000, 2000, 0, false},
      {&cmdINIAdd, L"cmdINIAdd", L"Add", 120, 2340, kButtonW, kButtonH, 0, false},
      {&cmdINIRemove, L"cmdINIRemove", L"Remove", 1440, 2340, kButtonW, kButtonH, 0, false},
      {&lstvINI, L"lstvINI", L"", 120, 2820, listW, bottom - 2940, 0, false},
      {&cmdSave, L"cmdSave", L"&Save", kWidth - 2 * kButtonW - 240, bottom + 60, kButtonW, kButtonH},
      {&cmdClose, L"cmdClose", L"&Close", kWidth - kButtonW - 120, bottom + 60, kButtonW, kButtonH},
  };
}

// The drive list's click is wired to the Change handler, so picking a drive opens its root.
void FrmPlugin::BindEvents() {
  tabFiles.onClick.Bind<&FrmPlugin::tabFiles_Click>(this);
  tabRegistry.onClick.Bind<&FrmPlugin::tabRegistry_Click>(this);
  tabIni.onClick.Bind<&FrmPlugin::tabIni_Click>(this);
  chkFileRecurse.onClick.Bind<&FrmPlugin::chkFileRecurse_Click>(this);
  cmdFileBrowse.onClick.Bind<&FrmPlugin::cmdFileBrowse_Click>(this);
  cmdFilesAdd.onClick.Bind<&FrmPlugin::cmdFilesAdd_Click>(this);
  cmdFileRemove.onClick.Bind<&FrmPlugin::cmdFileRemove_Click>(this);
  drvFileAlternate.onClick.Bind<&FrmPlugin::drvFileAlternate_Change>(this);
  dirFileAlternate.onClick.Bind<&FrmPlugin::dirFileAlternate_Change>(this);
  dirFileAlternate.onDblClick.Bind<&FrmPlugin::dirFileAlternate_DblClick>(this);
  cmdFileAddAlternate.onClick.Bind<&FrmPlugin::cmdFileAddAlternate_Click>(this);
  optEntireSubkey.onClick.Bind<&FrmPlugin::optEntireSubkey_Click>(this);
  optDeleteValue.onClick.Bind<&FrmPlugin::optDeleteValue_Click>(this);
  cmdRegistryAdd.onClick.Bind<&FrmPlugin::cmdRegistryAdd_Click>(this);
  cmdGeneratesubkeys.onClick.Bind<&FrmPlugin::cmdGeneratesubkeys_Click>(this);
  cmdGenerateValues.onClick.Bind<&FrmPlugin::cmdGenerateValues_Click>(this);
  cmdRegistryRemove.onClick.Bind<&FrmPlugin::cmdRegistryRemove_Click>(this);
  cmdINIBrowse.onClick.Bind<&FrmPlugin::cmdINIBrowse_Click>(this);
  cmbINISections.onClick.Bind<&FrmPlugin::cmbINISections_Click>(this);
  chkINIEraseSection.onClick.Bind<&FrmPlugin::chkINIEraseSection_Click>(this);
  cmdINIAdd.onClick.Bind<&FrmPlugin::cmdINIAdd_Click>(this);
  cmdINIRemove.onClick.Bind<&FrmPlugin::cmdINIRemove_Click>(this);
  cmdSave.onClick.Bind<&FrmPlugin::cmdSave_Click>(this);
  cmdClose.onClick.Bind<&FrmPlugin::cmdClose_Click>(this);
  // Escape goes through Close and so through its prompt about unsaved changes.
  CancelButton(&cmdClose);
}

void FrmPlugin::Form_Load() {
  // Installed first so that later size changes are seen; the id 1 is the one passed back when the
  // hook is removed.
  SetWindowSubclass(hwnd(), &FrmPlugin::WindowHook, 1, reinterpret_cast<DWORD_PTR>(this));
  for (ui::ListView* l : {&lstvFiles, &lstvRegistry, &lstvINI}) {
    l->CheckBoxes(false);
    l->FullRowSelect(true);
  }
  lstvFiles.AddColumn(L"Recurse", 900);
  lstvFiles.AddColumn(L"Delete Subfolders", 1500);
  lstvFiles.AddColumn(L"Location", 6000);
  lstvRegistry.AddColumn(L"Del subkey", 1000);
  lstvRegistry.AddColumn(L"Recurse delete", 1300);
  lstvRegistry.AddColumn(L"key", 4200);
  lstvRegistry.AddColumn(L"value", 1800);
  lstvINI.AddColumn(L"FileName", 1500);
  lstvINI.AddColumn(L"Section", 1500);
  lstvINI.AddColumn(L"Delete Section", 1300);
  lstvINI.AddColumn(L"Value", 1500);
  lstvINI.AddColumn(L"Path", 2800);
  // Subfolder deletion is only on offer with Recurse, which starts cleared.
  chkFileDeletesubFolders.Enabled(false);
  plugins::OptionButton::Select(optLocalMachine, {&optLocalMachine, &optClassesRoot, &optUsers, &optPerformanceData,
                                                  &optCurrentUser, &optCurrentConfig, &optDynData});
  plugins::OptionButton::Select(optDeleteValue, {&optEntireSubkey, &optDeleteValue});
  // Calling the handler sets the value box, the subkeys box and the Generate values button to
  // match the default choice.
  optDeleteValue_Click();
  for (const std::wstring& root : GetDriveList()) drvFileAlternate.AddItem(root);
  // A machine with no listed drives leaves the picker empty.
  if (drvFileAlternate.ListCount() > 0) {
    drvFileAlternate.ListIndex(0);
    drvFileAlternate_Change();
  }
  ShowPage(0);
}

// Pages 0 and 1 are named; any other number gives the INI page.
std::vector<ui::Control*> FrmPlugin::PageControls(int page) {
  switch (page) {
    case 0:
      return {&lblFilesPath, &txtFilePath, &cmdFileBrowse, &lblFileExt, &txtFileExt, &chkFileRecurse,
              &chkFileDeletesubFolders, &cmdFilesAdd, &cmdFileRemove, &lstvFiles, &drvFileAlternate,
              &dirFileAlternate, &flFileAlternate, &cmdFileAddAlternate};
    case 1:
      return {&fmRegistryKey, &optLocalMachine, &optClassesRoot, &optUsers, &optPerformanceData, &optCurrentUser,
              &optCurrentConfig, &optDynData, &lblSubkey, &txtRegistrySubkey, &lblValue, &txtRegistryValue,
              &fmRegistryMethod, &optEntireSubkey, &chkDeleteAllSubkeys, &optDeleteValue, &cmdGeneratesubkeys,
              &cmdGenerateValues, &cmdRegistryAdd, &cmdRegistryRemove, &lstvRegistry};
    default:
      return {&lblINIFileName, &txtINIFileName, &cmdINIBrowse, &lblINISection, &cmbINISections,
              &chkINIEraseSection, &lblINIValue, &cmbINIValues, &cmdINIAdd, &cmdINIRemove, &lstvINI};
  }
}

void FrmPlugin::ShowPage(int page) {
  page_ = page;
  // All three pages are walked, so the old page's controls are hidden and the new page's shown in
  // one pass.
  for (int p = 0; p < 3; ++p)
    for (ui::Control* c : PageControls(p)) c->Visible(p == page);
}

void FrmPlugin::Inform(const std::wstring& text) {
  ui::Host().MsgBox(hwnd(), text, ui::kAppTitle, MB_OK | MB_ICONINFORMATION);
}

std::wstring FrmPlugin::getRoot() const {
  // The first selected option's caption plus a backslash, such as "HKEY_USERS\"; empty when none
  // is selected.
  for (const plugins::OptionButton* o : {&optLocalMachine, &optClassesRoot, &optUsers, &optPerformanceData,
                                         &optCurrentUser, &optCurrentConfig, &optDynData})
    if (o->Value()) return o->Caption() + L"\\";
  return L"";
}

// The first pointer of a row becomes the item text and the others go to subitems 1, 2 and so on; a
// row the list will not add is skipped. The pointers must stay valid during the call.
void FrmPlugin::AddRows(ui::ListView& list, const std::vector<std::vector<const std::wstring*>>& rows) {
  for (const auto& row : rows) {
    int i = list.ListItems.Add(*row[0]);
    if (i < 0) continue;
    for (size_t c = 1; c < row.size(); ++c) list.SubItem(i, static_cast<int>(c), *row[c]);
  }
}

// Used both for loading and for each Add, so the Add handlers pass the current description to
// leave it unchanged. Rows are always appended, never replaced.
void FrmPlugin::AppendModel(const plugins::Plugin& p) {
  txtDescription.Text(p.description);
  std::vector<std::vector<const std::wstring*>> rows;
  for (const auto& e : p.files) rows.push_back({&e.recurse, &e.deleteSubfolders, &e.location});
  AddRows(lstvFiles, rows);
  rows.clear();
  for (const auto& e : p.registry) rows.push_back({&e.deleteSubkey, &e.recurseDelete, &e.keyPath, &e.valueName});
  AddRows(lstvRegistry, rows);
  rows.clear();
  for (const auto& e : p.ini) rows.push_back({&e.fileName, &e.section, &e.eraseSection, &e.key, &e.folder});
  AddRows(lstvINI, rows);
}

// Columns are read in the order AppendModel wrote them, so a model shown and read back gives the
// same rows.
plugins::Plugin FrmPlugin::ToModel() const {
  plugins::Plugin p;
  p.description = txtDescription.Text();
  for (int i = 0; i < lstvFiles.ListItems.Count(); ++i)
    p.files.push_back({lstvFiles.Text(i), lstvFiles.SubItem(i, 1), lstvFiles.SubItem(i, 2)});
  for (int i = 0; i < lstvRegistry.ListItems.Count(); ++i)
    p.registry.push_back(
        {lstvRegistry.Text(i), lstvRegistry.SubItem(i, 1), lstvRegistry.SubItem(i, 2), lstvRegistry.SubItem(i, 3)});
  for (int i = 0; i < lstvINI.ListItems.Count(); ++i)
    p.ini.push_back({lstvINI.Text(i), lstvINI.SubItem(i, 1), lstvINI.SubItem(i, 2), lstvINI.SubItem(i, 3),
                     lstvINI.SubItem(i, 4)});
  return p;
}

bool FrmPlugin::getPlugin(HWND owner) {
  plugins::PluginLines read;
  // A missing file is not read, and read keeps its initial state.
  if (PathExists(PluginFile)) read = plugins::ReadPluginLines(PluginFile);
  const std::wstring name = GetFileNameFromPath(PluginFile);
  auto tell = [&](const std::wstring& text) {
    ui::Host().MsgBox(owner, text, ui::kAppTitle, MB_OK | MB_ICONINFORMATION);
  };
  // Nothing is shown unless the file could be read and holds text.
  if (!read.readable || !read.text) {
    tell(L"The plugin " + name + L" cannot be edited here: " +
         (read.readable ? L"it is not an ANSI text file." : L"the file could not be read."));
    return false;
  }
  if (!read.problems.empty()) {
    // A handful named; the rest counted.
    constexpr size_t kNamed = 10;
    std::wstring text = L"Some lines of the plugin " + name + L" cannot be shown here:\n";
    for (size_t i = 0; i < read.problems.size() && i < kNamed; ++i) text += L"\n" + read.problems[i] + L".";
    if (read.problems.size() > kNamed)
      text += L"\n... and " + std::to_wstring(read.problems.size() - kNamed) + L" more.";
    tell(text + L"\n\nSaving the plugin will leave those lines out of the file.");
  }
  AppendModel(plugins::ParsePlugin(read.lines));
  // Taken from the lists, not from the parsed file, so lines left out do not count as a change on
  // Close.
  savedModel_ = ToModel();
  return true;
}

plugins::RegistryInput FrmPlugin::RegistryInputs() const {
  // In the order root, subkey, value, entire-subkey choice, delete-all-subkeys flag.
  return {getRoot(), txtRegistrySubkey.Text(), txtRegistryValue.Text(), optEntireSubkey.Value(),
          chkDeleteAllSubkeys.Value() != 0};
}

// ---- Files page
void FrmPlugin::chkFileRecurse_Click() { chkFileDeletesubFolders.Enabled(chkFileRecurse.Value() != 0); }

void FrmPlugin::cmdFileBrowse_Click() { txtFilePath.Text(ui::Host().BrowseForFolder(L"Please Select the folder")); }

void FrmPlugin::cmdFilesAdd_Click() {
  plugins::Plugin added;
  bool deleteSubfolders = chkFileDeletesubFolders.Value() != 0;
  // The entry is built in a scratch plugin, so a refusal leaves the list and the inputs as they
  // were.
  std::wstring refusal = plugins::AddFileEntry(added, txtFilePath.Text(), txtFileExt.Text(),
                                               chkFileRecurse.Value() != 0, deleteSubfolders);
  if (!refusal.empty()) {
    Inform(refusal);
    return;
  }
  // The check box is cleared whenever the entry was added without subfolder deletion.
  if (!deleteSubfolders) chkFileDeletesubFolders.Value(0);
  AppendModel({txtDescription.Text(), added.files, {}, {}});
  // Path and file are cleared for the next entry; the check boxes keep their state.
  txtFilePath.Text(L"");
  txtFileExt.Text(L"");
}

void FrmPlugin::cmdFileRemove_Click() {
  int i = lstvFiles.SelectedIndex();
  // Nothing happens when no row is selected.
  if (i >= 0) lstvFiles.ListItems.Remove(i);
}

namespace {
// One level of a folder: its subfolders and its files, each sorted, through the
// file layer's walk (no link is entered, no name a path cannot carry is shown).
void ListOneLevel(const std::wstring& folder, std::vector<std::wstring>& folders, std::vector<std::wstring>& fileNames) {
  // Each folder is recorded but not entered, which keeps the listing to one level.
  files::WalkTree(folder, [&](const files::Listed& e) {
    if (e.IsFolder()) {
      folders.emplace_back(e.name);
      return files::Visit::SkipFolder;
    }
    fileNames.emplace_back(e.name);
    return files::Visit::Continue;
  });
  std::sort(folders.begin(), folders.end());
  std::sort(fileNames.begin(), fileNames.end());
}

// A drive root, and anything that is no full path, has no parent to go up to.
bool HasParent(const std::wstring& folder) { return static_cast<bool>(files::CheckPath(folder, files::PathUse::Clean)); }

std::wstring ParentFolder(const std::wstring& folder) {
  if (folder.size() < 2) return folder;
  // The search starts before the last character, so a trailing backslash is skipped: "C:\A\B\"
  // gives "C:\A\". A folder without a parent, or too short, is returned unchanged.
  size_t slash = folder.rfind(L'\\', folder.size() - 2);
  return slash == std::wstring::npos || !HasParent(folder) ? folder : folder.substr(0, slash + 1);
}
}  // namespace

void FrmPlugin::ShowAlternateFiles(const std::wstring& folder) {
  // altChosen_ is the folder whose files are listed; it can differ from altFolder_, the folder
  // whose subfolders are listed.
  altChosen_ = folder;
  flFileAlternate.Clear();
  std::vector<std::wstring> folders, names;
  ListOneLevel(folder, folders, names);
  for (const std::wstring& n : names) flFileAlternate.AddItem(n);
}

void FrmPlugin::OpenAlternateFolder(const std::wstring& folder) {
  altFolder_ = folder;
  dirFileAlternate.Clear();
  std::vector<std::wstring> folders, names;
  ListOneLevel(folder, folders, names);
  // ".." is only offered where there is a parent.
  if (HasParent(folder)) dirFileAlternate.AddItem(L"..");
  for (const std::wstring& f : folders) dirFileAlternate.AddItem(f);
  ShowAlternateFiles(folder);
}

void FrmPlugin::drvFileAlternate_Change() {
  std::wstring root = drvFileAlternate.Text();
  if (!root.empty()) OpenAlternateFolder(root);
}

void FrmPlugin::dirFileAlternate_Change() {
  std::wstring item = dirFileAlternate.List(dirFileAlternate.ListIndex());
  if (item.empty()) return;
  // A single click only lists that folder's files; the folder list itself stays put until a double
  // click.
  ShowAlternateFiles(item == L".." ? ParentFolder(altFolder_) : altFolder_ + item + L"\\");
}

void FrmPlugin::dirFileAlternate_DblClick() {
  std::wstring item = dirFileAlternate.List(dirFileAlternate.ListIndex());
  if (item.empty()) return;
  OpenAlternateFolder(item == L".." ? ParentFolder(altFolder_) : altFolder_ + item + L"\\");
}

void FrmPlugin::cmdFileAddAlternate_Click() {
  if (flFileAlternate.ListCount() == 0) {
    Inform(L"No files to add");
    return;
  }
  if (flFileAlternate.ListIndex() < 0) {
    Inform(L"Please select a file to add.");
    return;
  }
  std::wstring folder = altChosen_;
  // The folder gets a trailing backslash when it has none, so the file name is joined properly.
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  std::wstring location = folder + flFileAlternate.List(flFileAlternate.ListIndex());
  // The full path is checked because it becomes a field of a plugin line.
  if (!plugins::IsStorableField(location)) {
    Inform(L"An entry cannot hold line breaks or control characters.");
    return;
  }
  // The row takes the current Recurse and Delete subfolders boxes as yes/no text.
  AppendModel({txtDescription.Text(),
               {{plugins::YesNo(chkFileRecurse.Value() != 0), plugins::YesNo(chkFileDeletesubFolders.Value() != 0),
                 location}},
               {},
               {}});
}

// ---- Registry page
void FrmPlugin::optEntireSubkey_Click() {
  chkDeleteAllSubkeys.Enabled(true);
  // Deleting a whole subkey names no value, so the value is cleared, locked and cannot be
  // generated.
  txtRegistryValue.Text(L"");
  SendMessageW(txtRegistryValue.hwnd(), EM_SETREADONLY, TRUE, 0);
  cmdGenerateValues.Enabled(false);
}

void FrmPlugin::optDeleteValue_Click() {
  chkDeleteAllSubkeys.Enabled(false);
  // The value box is unlocked but keeps its text.
  SendMessageW(txtRegistryValue.hwnd(), EM_SETREADONLY, FALSE, 0);
  cmdGenerateValues.Enabled(true);
}

void FrmPlugin::cmdRegistryAdd_Click() {
  plugins::Plugin added;
  // A refusal adds nothing.
  std::wstring refusal = plugins::AddRegistryEntry(added, RegistryInputs());
  if (!refusal.empty()) {
    Inform(refusal);
    return;
  }
  AppendModel({txtDescription.Text(), {}, added.registry, {}});
}

void FrmPlugin::OpenGenerator(bool forSubkeys) {
  plugins::RegistryInput in = RegistryInputs();
  // Both checks run before the generator opens, so it never starts with a bad subkey or, for value
  // deletion, an empty value.
  if (std::wstring refusal = plugins::CheckSubkey(in.subkey); !refusal.empty()) {
    Inform(refusal);
    return;
  }
  if (optDeleteValue.Value() && in.value.empty()) {
    Inform(L"Please enter a value");
    return;
  }
  FrmKeygen& keygen = frmKeygen();
  keygen.KeygenForSubkeys = forSubkeys;
  keygen.Inputs = in;
  // Cleared first so that closing the generator without Generate appends nothing below.
  keygen.Generated.clear();
  keygen.lblKeyValue.Caption(forSubkeys ? in.subkey : in.value);
  // Blocks until the generator unloads, then its entries are appended.
  keygen.ShowModal(this);
  AppendModel({txtDescription.Text(), {}, keygen.Generated, {}});
}

void FrmPlugin::cmdRegistryRemove_Click() {
  int i = lstvRegistry.SelectedIndex();
  if (i >= 0) lstvRegistry.ListItems.Remove(i);
}

// ---- INI files page
void FrmPlugin::cmdINIBrowse_Click() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.filter = L"INI FIles ( *.ini )|*.ini";
  // A cancelled dialog changes nothing.
  if (!ui::Host().OpenFileDialog(request)) return;
  txtINIFileName.Text(request.fileName);
  // Both lists are refilled from the chosen file; the values wait for a section to be picked.
  cmbINISections.Clear();
  cmbINIValues.Clear();
  for (const std::wstring& s : plugins::IniSections(request.fileName)) cmbINISections.AddItem(s);
}

void FrmPlugin::cmbINISections_Click() {
  cmbINIValues.Clear();
  // The keys come from the file named in the text box, which may have been typed after browsing.
  for (const std::wstring& k : plugins::IniKeys(txtINIFileName.Text(), cmbINISections.Text()))
    cmbINIValues.AddItem(k);
}

// A whole section being erased leaves no value to pick.
void FrmPlugin::chkINIEraseSection_Click() { cmbINIValues.Enabled(chkINIEraseSection.Value() == 0); }

void FrmPlugin::cmdINIAdd_Click() {
  plugins::Plugin added;
  std::wstring refusal = plugins::AddIniEntry(added, txtINIFileName.Text(), cmbINISections.Text(),
                                              chkINIEraseSection.Value() != 0, cmbINIValues.Text());
  if (!refusal.empty()) {
    Inform(refusal);
    return;
  }
  AppendModel({txtDescription.Text(), {}, {}, added.ini});
  // Only the file name is cleared; the section and value lists stay for the next entry.
  txtINIFileName.Text(L"");
}

void FrmPlugin::cmdINIRemove_Click() {
  int i = lstvINI.SelectedIndex();
  if (i >= 0) lstvINI.ListItems.Remove(i);
}

// ---- Save
void FrmPlugin::cmdSave_Click() {
  const plugins::Plugin model = ToModel();
  // Only the description is checked here; rows were checked when they were added.
  if (!plugins::IsStorableField(model.description)) {
    Inform(L"An entry cannot hold line breaks or control characters.");
    return;
  }
  if (!IsNewPlugin) {
    // A failed write leaves savedModel_ unchanged, so Close still reports changes.
    if (std::wstring why; !plugins::SavePlugin(PluginFile, model, &why)) {
      Inform(L"The plugin could not be saved to " + PluginFile + L": " + why + L".");
      return;
    }
    if (frmPluginManagerExists()) {
      std::wstring name = GetFileNameFromPath(PluginFile);
      // savedName_ is set when the plugin was first saved under a new name in this window;
      // otherwise the file name finds the manager's row.
      int row = frmPluginManager().RowOf(savedName_.empty() ? name : savedName_);
      if (row >= 0) frmPluginManager().lstvPlugin.SubItem(row, 1, model.description);
    }
    savedModel_ = model;
    return;
  }
  bool cancelled = false;
  std::wstring answer = ui::Host().InputBox(L"Please enter filename for the plugin", ui::kAppTitle, L"", cancelled);
  // Cancel or an empty name saves nothing.
  if (cancelled || answer.empty()) return;
  std::wstring name, message;
  // An empty path means the name was refused, and message says why.
  std::wstring path = plugins::NewPluginPath(answer, name, message);
  if (path.empty()) {
    Inform(message);
    return;
  }
  // Only an explicit Yes overwrites an existing file.
  if (PathExists(path) && ui::Host().MsgBox(hwnd(), L"This plugin already exists. Overwrite?", ui::kAppTitle,
                                            MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // A plug-in that could not be written is neither listed nor counted as saved.
  if (std::wstring why; !plugins::SavePlugin(path, model, &why)) {
    Inform(L"The plugin could not be saved to " + path + L": " + why + L".");
    return;
  }
  Caption(L"Plugin: " + name);
  PluginFile = path;
  // From here on, Save rewrites this file without asking for a name.
  IsNewPlugin = false;
  savedName_ = name;
  savedModel_ = model;
  if (frmPluginManagerExists()) {
    FrmPluginManager& manager = frmPluginManager();
    // The new plugin is added to an open manager and its count shown again.
    manager.AddPluginRow(name, true, model.description);
    manager.ShowCount(L"plug-in(s) listed");
  }
}

void FrmPlugin::cmdClose_Click() {
  if (!Unchanged()) {
    int answer = ui::Host().MsgBox(hwnd(), L"This plugin has changes that are not saved. Save them before closing?",
                                   ui::kAppTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel keeps the window and its work.
    if (answer == IDCANCEL) return;
    if (answer == IDYES) {
      cmdSave_Click();
      if (!Unchanged()) return;  // not saved (no name given, or the file could not be written): the work stays
    }
  }
  Unload();
}

bool FrmPlugin::StepPage(bool previous) {
  // Adding 2 steps back by one: from page 0 back gives 2, and from page 2 forward gives 0.
  const int page = (page_ + (previous ? 2 : 1)) % 3;
  ShowPage(page);
  ui::CommandButton* tabs[] = {&tabFiles, &tabRegistry, &tabIni};
  tabs[page]->SetFocus();
  // True marks the key as handled.
  return true;
}

bool FrmPlugin::KeyPreview(const MSG& msg) {
  // Key presses with Ctrl held are left to the window.
  if (msg.message != WM_KEYDOWN || GetKeyState(VK_CONTROL) < 0) return false;
  const bool previous = msg.wParam == VK_UP || msg.wParam == VK_LEFT;
  if (!previous && msg.wParam != VK_DOWN && msg.wParam != VK_RIGHT) return false;
  for (plugins::OptionButton* o : {&optLocalMachine, &optClassesRoot, &optUsers, &optPerformanceData, &optCurrentUser,
                                   &optCurrentConfig, &optDynData, &optEntireSubkey, &optDeleteValue})
    if (o->hwnd() == msg.hwnd) return o->Arrow(previous);
  return false;
}
