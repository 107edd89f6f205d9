/*
 * Lists every App Paths entry of both registry views whose default value holds text, marks as
 * orphan and ticks each whose program the probe reports missing, and edits an entry's path in
 * FrmEditAppPath followed by a rescan.
 */
#include "regtools/FrmInvalidAppPath.h"

#include "common/RegistryHelpers.h"
#include "regtools/FrmEditPath.h"
#include "regtools/PathCheck.h"

namespace regtools {

using namespace reg;

FrmInvalidAppPath::FrmInvalidAppPath()
    : FrmScanner({L"Orphaned application path references",
                  L"Orphaned application path references",
                  L"lstvInvalid",
                  {{L"File", 2400}, {L"Folder", 6300}},
                  /*hasEdit*/ true,
                  /*hasDeleteFile*/ true,
                  /*hasProgress*/ false,
                  /*yields*/ false,
                  /*deleteLastFirst*/ false,
                  /*removeRows*/ false,
                  /*rescanAfterDelete*/ true,
                  /*orphansOnTop*/ true,
                  /*rescanWhenEmpty*/ false}) {}

void FrmInvalidAppPath::Scan() {
  for (const KeyRef& key : KeyAndTwin(HKEY_LOCAL_MACHINE, kAppPathsKey)) {
    // 64-bit programs, 32-bit ones, or both when the views share the key.
    const View view = ViewOfKey(key.root, key.path);
    for (const std::wstring& name : SubKeyNames(key.root, key.path)) {
      const std::wstring entry = key.path + L"\\" + name;
      auto value = ReadValue(key.root, entry, L"");
      std::wstring path = value ? TextOf(*value).value_or(std::wstring()) : std::wstring();
      if (path.empty()) continue;
      // The probe gets the path as stored, quotes included; they are stripped only afterwards, for
      // display, so a quoted value is probed as written and shown without its quotes.
      const Probe probe = ProbeRegistryPath(path, view, Target::File);
      std::erase(path, L'"');
      Finding f;
      f.columns = {name, path};
      // Any state other than Missing is listed unticked.
      f.orphan = probe.state == PathState::Missing;
      f.tick = f.orphan;
      f.root = key.root;
      f.keyPath = entry;
      f.kind = Finding::Kind::Key;
      f.file = FileToDelete(probe);
      Add(std::move(f));
    }
  }
}

std::wstring FrmInvalidAppPath::StatusAfterScan() {
  return std::to_wstring(Model().Size()) + L" entries, " + std::to_wstring(Model().OrphanCount()) + L" orphaned";
}

void FrmInvalidAppPath::cmdEdit_Click() {
  const int row = lstvInvalid.SelectedIndex();
  const Finding* f = Model().RecordOf(lstvInvalid, row);
  // No selected record, or a scan in progress, opens nothing.
  if (!f || Busy()) return;
  FrmEditAppPath dialog;
  dialog.Load(hwnd());
  dialog.lblAppPath.Caption(lstvInvalid.Text(row));
  dialog.txtPath.Text(lstvInvalid.SubItem(row, 1));
  // The original is the shown, quote-free path, so Save on an untouched box writes nothing.
  dialog.OriginalPath = lstvInvalid.SubItem(row, 1);
  dialog.Root = f->root;
  dialog.KeyPath = f->keyPath;
  dialog.ValueName = L"";
  ShowDialogOver(dialog, *this);
  // Rescans only when this form is still loaded after the dialog closes.
  if (IsLoaded()) Rescan();
}

}  // namespace regtools
