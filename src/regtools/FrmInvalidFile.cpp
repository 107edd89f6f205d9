#include "regtools/FrmInvalidFile.h"

#include "common/ShellHelpers.h"
#include "regtools/PathCheck.h"
#include "regtools/RegAccess.h"
#include "ui/UiHost.h"

namespace regtools {
namespace {
constexpr int kMargin = 120;
constexpr ULONGLONG kDrawEveryMs = 250;

// Calls `each(type, name, data)` for every value of an open key, reading each
// value once together with its name.
template <class F>
void ForEachStringValue(HKEY key, F&& each) {
  DWORD maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return;
  std::vector<wchar_t> name(maxName + 2);
  std::vector<BYTE> data(maxData + sizeof(wchar_t));
  for (DWORD index = 0;; ++index) {
    DWORD nameLen = static_cast<DWORD>(name.size());
    DWORD dataLen = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    LONG r = RegEnumValueW(key, index, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
    if (r == ERROR_MORE_DATA) {  // grew meanwhile: make room and read this index again
      name.resize(name.size() * 2 + 256);
      data.resize(data.size() * 2 + 4096);
      --index;
      continue;
    }
    if (r != ERROR_SUCCESS) break;
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), dataLen / sizeof(wchar_t));
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    each(type, std::wstring(name.data(), nameLen), text);
  }
}

std::wstring Expand(const std::wstring& text) {
  DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (n == 0) return text;
  std::wstring out(n, L'\0');
  n = ExpandEnvironmentStringsW(text.c_str(), out.data(), n);
  if (n == 0) return text;
  out.resize(n - 1);
  return out;
}

bool OnListedDrive(const std::wstring& data, const std::vector<std::wstring>& drives) {
  if (data.size() < 3) return false;
  for (const std::wstring& d : drives)
    if (d.size() >= 2 && d[0] == data[0] && d[1] == data[1]) return true;
  return false;
}
}  // namespace

bool IsMissingReference(const std::wstring& data, DWORD type, const std::vector<std::wstring>& drives) {
  if (data.size() < 3) return false;
  const std::wstring text = type == REG_EXPAND_SZ ? Expand(data) : data;
  // The drive test looks at the path part: a quoted program path counts too.
  if (!OnListedDrive(!text.empty() && text[0] == L'"' ? text.substr(1) : text, drives)) return false;
  return ProbeCommandPath(text) == PathState::Missing;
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
  RootLabel = L"HKEY_CURRENT_USER:";
  root_ = HKEY_CURRENT_USER;
  CurrentKeyPath.clear();
  ScanKey(HKEY_CURRENT_USER, L"");
  RootLabel = L"HKEY_LOCAL_MACHINE:";
  root_ = HKEY_LOCAL_MACHINE;
  CurrentKeyPath.clear();
  ScanKey(HKEY_LOCAL_MACHINE, L"");
  lstvInvalid.EndUpdate();
}

void FrmInvalidFile::ScanKey(HKEY key, const std::wstring& name) {
  if (StopScan) return;
  CurrentKeyPath += name;
  lblStatus.Caption(L"Analyzing: " + RootLabel + CurrentKeyPath);
  if (KeepScanning()) {
    CheckValues(key);
    if (GetTickCount64() - lastDraw_ >= kDrawEveryMs) {
      lstvInvalid.EndUpdate();
      lstvInvalid.BeginUpdate();
      lastDraw_ = GetTickCount64();
    }
    for (DWORD index = 0; !StopScan; ++index) {
      wchar_t sub[256];
      DWORD len = 256;
      LONG r = RegEnumKeyExW(key, index, sub, &len, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_MORE_DATA) continue;
      if (r != ERROR_SUCCESS) break;
      if (!KeepScanning()) break;
      HKEY child = nullptr;
      if (RegOpenKeyExW(key, sub, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
      ScanKey(child, std::wstring(sub, len) + L"\\");
      RegCloseKey(child);
    }
  }
  CurrentKeyPath.resize(CurrentKeyPath.size() - name.size());
}

void FrmInvalidFile::CheckValues(HKEY key) {
  ForEachStringValue(key, [&](DWORD type, const std::wstring& name, const std::wstring& data) {
    if (!IsMissingReference(data, type, DriveList)) return;
    Finding f;
    f.columns = {RootLabel + CurrentKeyPath, name, data};
    f.root = root_;
    f.keyPath = CurrentKeyPath.empty() ? CurrentKeyPath : CurrentKeyPath.substr(0, CurrentKeyPath.size() - 1);
    f.valueName = name;
    Add(std::move(f));
  });
}

void FrmInvalidFile::CollectReferences(HKEY root, const std::vector<std::wstring>& drives,
                                       std::vector<Reference>& out) {
  struct Walker {
    const std::vector<std::wstring>& drives;
    std::vector<Reference>& out;
    std::wstring path;
    void Walk(HKEY key) {
      ForEachStringValue(key, [&](DWORD type, const std::wstring& name, const std::wstring& data) {
        if (IsMissingReference(data, type, drives)) out.push_back({path, name, data});
      });
      for (DWORD index = 0;; ++index) {
        wchar_t sub[256];
        DWORD len = 256;
        LONG r = RegEnumKeyExW(key, index, sub, &len, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_MORE_DATA) continue;
        if (r != ERROR_SUCCESS) break;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, sub, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        const size_t keep = path.size();
        path.append(sub, len).push_back(L'\\');
        Walk(child);
        path.resize(keep);
        RegCloseKey(child);
      }
    }
  } walker{drives, out, L""};
  walker.Walk(root);
}

void FrmInvalidFile::AfterScan(bool) { lstvInvalid.Sort(1, false); }

std::wstring FrmInvalidFile::StatusAfterScan() {
  return std::to_wstring(lstvInvalid.ListItems.Count()) + L" invalid references";
}

void FrmInvalidFile::cmdStopFile_Click() {
  StopScan = true;
  cmdStop.Enabled(false);
  cmdDelete.Enabled(false);
  lblStatus.Caption(StatusAfterScan());
}

void FrmInvalidFile::lstvInvalid_ItemClick(const ui::MouseArgs&) {
  int row = lstvInvalid.SelectedIndex();
  if (row < 0) return;
  txtKey.Text(lstvInvalid.Text(row));
  txtValue.Text(lstvInvalid.SubItem(row, 1));
  txtPath.Text(lstvInvalid.SubItem(row, 2));
}

void FrmInvalidFile::lstvInvalid_ColumnClick(int column) { lstvInvalid.SortByHeaderClick(column); }

}  // namespace regtools
