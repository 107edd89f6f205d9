#include "regtools/FrmInvalidFile.h"

#include <optional>

#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "common/TextHelpers.h"
#include "regtools/PathCheck.h"
#include "ui/UiHost.h"

namespace regtools {

using namespace reg;

namespace {
constexpr int kMargin = 120;
constexpr ULONGLONG kDrawEveryMs = 250;

// The search path of the system and of the user: a list of folders that the
// platform itself keeps, never a reference to offer for deletion.
bool IsSearchPathValue(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  if (!SameTextNoCase(name, L"Path")) return false;
  if (root == HKEY_CURRENT_USER) return SameTextNoCase(keyPath, L"Environment");
  static const std::wstring kEnvironment = L"\\Control\\Session Manager\\Environment";
  return keyPath.size() >= kEnvironment.size() &&
         SameTextNoCase(std::wstring_view(keyPath).substr(keyPath.size() - kEnvironment.size()), kEnvironment);
}

bool OnListedDrive(const std::wstring& data, const std::vector<std::wstring>& drives) {
  if (data.size() < 3) return false;
  for (const std::wstring& d : drives)
    if (d.size() >= 2 && d[0] == data[0] && d[1] == data[1]) return true;
  return false;
}
}  // namespace

bool IsMissingReference(const std::wstring& data, DWORD type, const std::vector<std::wstring>& drives, bool wow32,
                        const std::function<bool()>& sharedKey) {
  if (data.size() < 3) return false;
  const std::wstring text = type == REG_EXPAND_SZ ? ExpandRegistryText(data, wow32) : data;
  // The drive test looks at the path part: a quoted program path counts too.
  if (!OnListedDrive(!text.empty() && text[0] == L'"' ? text.substr(1) : text, drives)) return false;
  // A path reference may name a folder as well as a file (the probe expands
  // the data as the view reads it).
  if (ProbeRegistryPath(data, wow32, Target::FileOrFolder).state != PathState::Missing) return false;
  if (wow32 || !sharedKey || !sharedKey()) return true;
  // Missing for 64-bit programs already: gone for both readers when 32-bit
  // programs miss it too.
  return ProbeRegistryPath(data, View::Wow32, Target::FileOrFolder).state == PathState::Missing;
}

FrmInvalidFile::FrmInvalidFile()
    : FrmScanner({L"Orphaned file/path reference",
                  L"Orphaned File/Path Reference",
                  L"lstvInvalid",
                  {{L"Registry Key", 3600}, {L"String Value", 1800}, {L"File/path reference", 3400}},
                  /*hasEdit*/ false,
                  /*hasDeleteFile*/ false,
                  /*hasProgress*/ false,
                  /*yields*/ true,
                  /*deleteLastFirst*/ true,
                  /*removeRows*/ true,
                  /*rescanAfterDelete*/ false,
                  /*orphansOnTop*/ false}) {}

void FrmInvalidFile::ExtraLayout(std::vector<ui::ControlDef>& d) {
  d.push_back({&fmResize, L"fmResize", L"", kMargin, 0, 1000, 1380});
  d.push_back({&lblKeyData, L"lblKeyData", L"Data for the highlighted key", kMargin, 0, 4000, 255});
  d.push_back({&txtKey, L"txtKey", L"", kMargin, 0, 1000, 315, ES_READONLY});
  d.push_back({&txtValue, L"txtValue", L"", kMargin, 0, 1000, 315, ES_READONLY});
  d.push_back({&txtPath, L"txtPath", L"", kMargin, 0, 1000, 315, ES_READONLY});
}

void FrmInvalidFile::ArrangeExtra(int width, int listBottom, int& top) {
  const int inner = width - 2 * kMargin;
  fmResize.Move(kMargin, top, inner, 1380);
  lblKeyData.Move(kMargin + 120, top + 210, inner - 240, 255);
  const int half = (inner - 360) / 2;
  txtKey.Move(kMargin + 120, top + 510, inner - 240, 315);
  txtValue.Move(kMargin + 120, top + 930, half, 315);
  txtPath.Move(kMargin + 240 + half, top + 930, half, 315);
}

void FrmInvalidFile::BindEvents() {
  FrmScanner::BindEvents();
  cmdStop.onClick.Bind<&FrmInvalidFile::cmdStopFile_Click>(this);
  lstvInvalid.onMouseUp.Bind<&FrmInvalidFile::lstvInvalid_ItemClick>(this);
  lstvInvalid.onSelect.Bind<&FrmInvalidFile::lstvInvalid_Select>(this);
  lstvInvalid.onColumnClick.Bind<&FrmInvalidFile::lstvInvalid_ColumnClick>(this);
}

void FrmInvalidFile::Form_Load() {
  DriveList = GetDriveList();
  FrmScanner::Form_Load();
}

void FrmInvalidFile::Scan() {
  // Rows appear as they are found, but drawn a few times a second rather than
  // one by one: a repaint per row costs far more than the row itself.
  lstvInvalid.BeginUpdate();
  lastDraw_ = GetTickCount64();
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (StopScan) break;
    RootLabel = RootName(root) + L":";
    root_ = root;
    // Iterative, each key once: a name holding a NUL or a link to another key
    // is never walked into.
    WalkKeys(root, L"", [&](HKEY key, const std::wstring& path) {
      if (StopScan) return WalkStep::Stop;
      CurrentKeyPath = path.empty() ? path : path + L"\\";
      lblStatus.Caption(L"Analyzing: " + RootLabel + CurrentKeyPath);
      if (!KeepScanning()) return WalkStep::Stop;
      CheckValues(key, path);
      if (GetTickCount64() - lastDraw_ >= kDrawEveryMs) {
        lstvInvalid.EndUpdate();
        lstvInvalid.BeginUpdate();
        lastDraw_ = GetTickCount64();
      }
      return WalkStep::Continue;
    });
  }
  lstvInvalid.EndUpdate();
}

void FrmInvalidFile::CheckValues(HKEY key, const std::wstring& path) {
  const bool wow32 = InWow32View(path);
  std::optional<bool> shared;
  auto sharedKey = [&] {
    if (!shared) shared = ViewOfKey(root_, path) == View::Both;
    return *shared;
  };
  ForEachTextValue(key, [&](DWORD type, const std::wstring& name, const std::wstring& data) {
    if (IsSearchPathValue(root_, path, name) || !IsMissingReference(data, type, DriveList, wow32, sharedKey)) return;
    Finding f;
    f.columns = {RootLabel + CurrentKeyPath, name, data};
    f.root = root_;
    f.keyPath = path;
    f.valueName = name;
    Add(std::move(f));
  });
}

void FrmInvalidFile::CollectReferences(HKEY root, const std::vector<std::wstring>& drives,
                                       std::vector<Reference>& out) {
  WalkKeys(root, L"", [&](HKEY key, const std::wstring& path) {
    const bool wow32 = InWow32View(path);
    const std::wstring shown = path.empty() ? path : path + L"\\";
    std::optional<bool> shared;
    auto sharedKey = [&] {
      if (!shared) shared = ViewOfKey(root, path) == View::Both;
      return *shared;
    };
    ForEachTextValue(key, [&](DWORD type, const std::wstring& name, const std::wstring& data) {
      if (!IsSearchPathValue(root, path, name) && IsMissingReference(data, type, drives, wow32, sharedKey))
        out.push_back({shown, name, data});
    });
    return WalkStep::Continue;
  });
}

void FrmInvalidFile::AfterScan(bool) { lstvInvalid.Sort(1, false); }

std::wstring FrmInvalidFile::StatusAfterScan() {
  return std::to_wstring(lstvInvalid.ListItems.Count()) + L" invalid references";
}

// A partial list must not read like a finished one.
std::wstring FrmInvalidFile::StatusAfterStop() {
  return StoppedStatus(std::to_wstring(lstvInvalid.ListItems.Count()) + L" invalid references found so far");
}

void FrmInvalidFile::cmdStopFile_Click() {
  StopScan = true;
  cmdStop.Enabled(false);
  cmdDelete.Enabled(false);
  lblStatus.Caption(StatusAfterStop());
}

void FrmInvalidFile::lstvInvalid_ItemClick(const ui::MouseArgs&) { lstvInvalid_Select(lstvInvalid.SelectedIndex()); }

// The arrow keys select a row as a click does, and show the same data.
void FrmInvalidFile::lstvInvalid_Select(int row) {
  if (row < 0 || row >= lstvInvalid.ListItems.Count()) return;
  txtKey.Text(lstvInvalid.Text(row));
  txtValue.Text(lstvInvalid.SubItem(row, 1));
  txtPath.Text(lstvInvalid.SubItem(row, 2));
}

void FrmInvalidFile::lstvInvalid_ColumnClick(int column) { lstvInvalid.SortByHeaderClick(column); }

}  // namespace regtools
