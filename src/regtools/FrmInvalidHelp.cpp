#include "regtools/FrmInvalidHelp.h"

#include "common/FileLayer.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "regtools/FrmEditPath.h"
#include "regtools/PathCheck.h"

namespace regtools {

using namespace reg;

namespace {
// The folder a help value names, quotes and trailing blanks gone, ending in
// "\" (empty when it names none). Its variables stay as they are: the probe
// expands them as the value's own view would.
std::wstring FolderOf(std::wstring text) {
  std::erase(text, L'"');
  while (!text.empty() && text.back() == L' ') text.pop_back();
  if (!text.empty() && text.back() != L'\\') text += L'\\';
  return text;
}
}  // namespace

bool IsPlainFileName(const std::wstring& name) {
  return files::IsJoinableName(name) && name.find(L"..") == std::wstring::npos &&
         name.find(L':') == std::wstring::npos;
}

FrmInvalidHelp::FrmInvalidHelp()
    : FrmScanner({L"Orphaned help file references",
                  L"Orphaned help file references",
                  L"lstvInvalid",
                  {{L"File", 2000}, {L"Folder", 3800}, {L"Key", 2900}},
                  /*hasEdit*/ true,
                  /*hasDeleteFile*/ true,
                  /*hasProgress*/ false,
                  /*yields*/ false,
                  /*deleteLastFirst*/ true,
                  /*removeRows*/ true,
                  /*rescanAfterDelete*/ true,
                  /*orphansOnTop*/ true}) {}

void FrmInvalidHelp::Scan() {
  ScanHelpKey(kHelpKey);
  ScanHelpKey(kHtmlHelpKey);
}

void FrmInvalidHelp::ScanHelpKey(const std::wstring& keyPath) {
  const std::wstring bare = keyPath.substr(0, keyPath.size() - 1);
  for (const KeyRef& key : KeyAndTwin(HKEY_LOCAL_MACHINE, bare)) {
    const View view = ViewOfKey(key.root, key.path);
    for (const std::wstring& name : ValueNames(key.root, key.path)) {
      const std::wstring text = ReadTextOrEmpty(key.root, key.path, name);
      if (text.empty()) continue;
      std::wstring folder = text;
      if (folder.back() != L'\\') folder += L'\\';
      Finding f;
      f.columns = {name, folder, key.path + L"\\"};
      // A name that could reach outside the folder is never tested or deleted as a file.
      const bool plain = IsPlainFileName(name);
      // Quoted: the folder and name are one path, never a command line or a
      // list; it names a help file, so a folder of that name proves nothing.
      const Probe probe =
          plain ? ProbeRegistryPath(L"\"" + FolderOf(text) + name + L"\"", view, Target::File) : Probe{};
      f.orphan = probe.state == PathState::Missing;
      f.tick = f.orphan;
      f.root = key.root;
      f.keyPath = key.path;
      f.valueName = name;
      f.file = FileToDelete(probe);
      Add(std::move(f));
    }
  }
}

void FrmInvalidHelp::DeleteEntryFile(const Finding& f) {
  if (f.file.empty() || !IsPlainFileName(f.valueName)) return;
  DeleteNamedFile(f.file);
}

std::wstring FrmInvalidHelp::StatusAfterScan() {
  return std::to_wstring(Model().Size()) + L" entries, " + std::to_wstring(Model().OrphanCount()) + L" orphaned";
}

void FrmInvalidHelp::cmdEdit_Click() {
  const int row = lstvInvalid.SelectedIndex();
  const Finding* f = Model().RecordOf(lstvInvalid, row);
  if (!f || Busy()) return;
  FrmEditHelp dialog;
  dialog.Load(hwnd());
  dialog.lblHelpFile.Caption(lstvInvalid.Text(row));
  dialog.txtPath.Text(lstvInvalid.SubItem(row, 1));
  dialog.OriginalFolder = lstvInvalid.SubItem(row, 1);
  dialog.HelpKeyPath = lstvInvalid.SubItem(row, 2);
  dialog.Root = f->root;
  dialog.KeyPath = f->keyPath;
  dialog.ValueName = f->valueName;
  ShowDialogOver(dialog, *this);
  if (IsLoaded()) Rescan();
}

}  // namespace regtools
