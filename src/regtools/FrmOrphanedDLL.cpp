#include "regtools/FrmOrphanedDLL.h"

#include "common/RegistryHelpers.h"
#include "regtools/PathCheck.h"

namespace regtools {

using namespace reg;

FrmOrphanedDLL::FrmOrphanedDLL()
    : FrmScanner({L"Orphaned shared DLLs",
                  L"Orphaned Shared DLLs",
                  L"lstvOrphanedDLL",
                  {{L"Use Count", 1100}, {L"Shared DLL", 7600}},
                  /*hasEdit*/ false,
                  /*hasDeleteFile*/ true,
                  /*hasProgress*/ true,
                  /*yields*/ true,
                  /*deleteLastFirst*/ true,
                  /*removeRows*/ true,
                  /*rescanAfterDelete*/ false,
                  /*orphansOnTop*/ true}) {}

void FrmOrphanedDLL::BeforeScan() {
  pgKeys.Value(0);
  pgKeys.Visible(true);
  lblStatus.Caption(L"Scanning registry...");
  // No repaint per row: the list is drawn complete when the scan ends.
  lstvInvalid.BeginUpdate();
}

void FrmOrphanedDLL::AfterScan(bool stopped) {
  lstvInvalid.EndUpdate();
  pgKeys.Visible(false);
  if (stopped) pgKeys.Value(0);
}

void FrmOrphanedDLL::Scan() {
  values_ = examined_ = missing_ = zeroUse_ = 0;
  struct Entry {
    KeyRef key;
    View view;
    std::wstring name;
  };
  std::vector<Entry> entries;
  for (const KeyRef& key : KeyAndTwin(HKEY_LOCAL_MACHINE, kSharedDllsKey)) {
    const View view = ViewOfKey(key.root, key.path);
    for (std::wstring& name : ValueNames(key.root, key.path)) entries.push_back({key, view, std::move(name)});
  }
  values_ = static_cast<int>(entries.size());
  pgKeys.Max(std::max(1, values_));
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!KeepScanning()) return;
    examined_ = static_cast<int>(i + 1);
    pgKeys.Value(examined_);
    const Entry& e = entries[i];
    auto value = ReadValue(e.key.root, e.key.path, e.name);
    if (!value || value->type != REG_DWORD || value->data.size() != sizeof(DWORD)) continue;
    DWORD count = 0;
    memcpy(&count, value->data.data(), sizeof count);
    if (count == 0) ++zeroUse_;
    Finding f;
    f.columns = {std::to_wstring(count), e.name};
    // The name is read as the programs that read its key read it: a 32-bit
    // program in the 32-bit view (a file there that "delete the file also"
    // reaches is the 32-bit one), both kinds in a key the views share.
    const Probe probe = ProbeRegistryPath(e.name, e.view, Target::File);
    f.orphan = probe.state == PathState::Missing;
    f.tick = f.orphan;
    f.root = e.key.root;
    f.keyPath = e.key.path;
    f.valueName = e.name;
    f.file = FileToDelete(probe);
    if (f.orphan) ++missing_;
    Add(std::move(f));
  }
}

std::wstring FrmOrphanedDLL::Status(int entries) const {
  return std::to_wstring(entries) + L" entries, " + std::to_wstring(missing_) + L" with missing files, " +
         std::to_wstring(zeroUse_) + L" with zero usage count";
}

std::wstring FrmOrphanedDLL::StatusAfterScan() { return Status(values_); }

// The counts of a stopped scan cover only the entries it looked at.
std::wstring FrmOrphanedDLL::StatusAfterStop() {
  return StoppedStatus(std::to_wstring(examined_) + L" of " + std::to_wstring(values_) + L" entries examined, " +
                       std::to_wstring(missing_) + L" with missing files, " + std::to_wstring(zeroUse_) +
                       L" with zero usage count");
}

std::wstring FrmOrphanedDLL::StatusAfterDelete() {
  missing_ = zeroUse_ = 0;
  const int n = lstvInvalid.ListItems.Count();
  for (int i = 0; i < n; ++i) {
    if (lstvInvalid.Icon(i) == kOrphanIcon) ++missing_;
    if (lstvInvalid.Text(i) == L"0") ++zeroUse_;
  }
  return Status(n);
}

}  // namespace regtools
