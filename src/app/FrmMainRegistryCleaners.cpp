// The registry history cleaners of the main window: recent documents, Office
// lists, Run and typed-address histories, install-from and Find histories.
// Every key lies below HKEY_CURRENT_USER.
#include <array>
#include <vector>

#include "app/CategoryStep.h"
#include "app/CleanerSupport.h"
#include "app/FrmMain.h"
#include "common/ProgramState.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"

namespace {
constexpr wchar_t kShellFoldersKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
constexpr wchar_t kRecentDocsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs\\";
constexpr wchar_t kRunMRUKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU\\";
constexpr wchar_t kTypedURLsKey[] = L"Software\\Microsoft\\Internet Explorer\\TypedURLs\\";
constexpr wchar_t kInstallMRUKey[] = L"InstallLocationsMRU\\";

constexpr wchar_t kExplorerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
constexpr wchar_t kSearchBarKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}\\";
constexpr wchar_t kACMruKey[] = L"Software\\Microsoft\\Search Assistant\\ACMru";

struct OfficeApp {
  const wchar_t* settingsPath;
  std::vector<const wchar_t*> dialogs;
  const wchar_t* recentFilesPath;
};

// The Office applications whose file dialogs and recent-file lists are cleared, in order.
const std::array<OfficeApp, 5>& OfficeApps() {
  static const std::array<OfficeApp, 5> apps = {{
      {L"\\Common\\Open Find\\Microsoft Access\\Settings\\",
       {L"Backup Database", L"Convert Database Into", L"Convert from database", L"File New Database", L"Import",
        L"New From Existing File", L"Open"},
       L"\\Access\\Recent Files\\"},
      {L"\\Common\\Open Find\\Microsoft Excel\\Settings\\", {L"Open", L"Save As"}, L"\\Excel\\Recent Files\\"},
      {L"\\Common\\Open Find\\Microsoft FrontPage\\Settings\\",
       {L"File Open", L"New Publish Location", L"Open File", L"Picture", L"Save As", L"Select Background Picture"},
       L"\\FrontPage\\Recent Files\\"},
      {L"\\Common\\Open Find\\Microsoft PowerPoint\\Settings\\", {L"Open", L"Save As"},
       L"\\PowerPoint\\Recent Files\\"},
      {L"\\Common\\Open Find\\Microsoft Word\\Settings\\", {L"Insert Picture", L"Open", L"Save As"},
       L"\\Word\\Recent Files\\"},
  }};
  return apps;
}

// Deletes every value of HKCU\key one by one and returns how many deletions
// succeeded: a value that stays (access denied) or was removed meanwhile is
// not reported as erased history. A name holding a NUL is passed over by the
// registry layer, which reports it.
int DeleteValuesCounted(const std::wstring& key) {
  int deleted = 0;
  for (const std::wstring& name : reg::ValueNames(HKEY_CURRENT_USER, key))
    if (reg::ReadValue(HKEY_CURRENT_USER, key, name) && reg::DeleteValue(HKEY_CURRENT_USER, key, name)) ++deleted;
  return deleted;
}
}  // namespace

void FrmMain::ClearRegistryKeyValues(const std::wstring& keyPath) {
  std::wstring names = RegEnumValueNames(HKEY_CURRENT_USER, keyPath);
  if (!names.empty()) RegDeleteValues(HKEY_CURRENT_USER, names, keyPath);
}

void FrmMain::ClearOfficeMRULists(const std::wstring& version) {
  const std::wstring office = L"Software\\Microsoft\\Office\\" + version;
  for (const OfficeApp& app : OfficeApps()) {
    for (const wchar_t* dialog : app.dialogs)
      ClearRegistryKeyValues(office + app.settingsPath + dialog + L"\\File Name MRU\\");
    ClearRegistryKeyValues(office + app.recentFilesPath);
  }
}

void FrmMain::CleanRecentDocs() {
  CategoryStep step(*this, chkRecentDocument);
  std::wstring recent = RegReadString(HKEY_CURRENT_USER, kShellFoldersKey, L"Recent");
  if (recent.size() > 1) {
    recent = WithSlash(recent);
    if (recent.find(L'%') != std::wstring::npos) ExpandSystemRoot(recent);
    std::wstring error;
    // The shortcut files go; the folders below the Recent folder stay.
    if (PathExists(recent) && !CleanFolder(recent, L"*.*", false, error))
      return step.Fail(L"There was an error in cleaning Recent Documents. ", error);
  }
  // Its own values only: the per-extension subkeys keep theirs.
  ClearRegistryKeyValues(kRecentDocsKey);
  step.DoneWithCounts(L"Recent documents... ");
}

void FrmMain::CleanOfficeHistory() {
  CategoryStep step(*this, chkOffice, CategoryStep::kKeepCounters);
  for (const wchar_t* version : {L"10.0", L"9.0", L"8.0"}) ClearOfficeMRULists(version);
  step.DoneLabelOnly(L"MS Office history...");
}

void FrmMain::CleanRunMRU() {
  CategoryStep step(*this, chkRunMRU, CategoryStep::kKeepCounters);
  step.DoneCountOnly(L"Windows run history... ", DeleteValuesCounted(kRunMRUKey));
}

void FrmMain::CleanTypedURL() {
  CategoryStep step(*this, chkURLHistory, CategoryStep::kKeepCounters);
  step.DoneCountOnly(L"Typed URLs... ", DeleteValuesCounted(kTypedURLsKey));
}

void FrmMain::CleanInstallMRU() {
  CategoryStep step(*this, chkInstallFrom, CategoryStep::kKeepCounters);
  ClearRegistryKeyValues(kInstallMRUKey);
  step.DoneLabelOnly(L"Install from history...");
}

void FrmMain::CleanFindHistory() {
  CategoryStep step(*this, chkFindHistory, CategoryStep::kKeepCounters);
  const std::wstring explorer = kExplorerKey;
  const std::wstring searchBar = kSearchBarKey;
  const std::wstring findMenu = explorer + L"MenuOrder\\Start Menu\\Find\\Menu";
  const std::wstring find = explorer + L"MenuOrder\\Start Menu\\Find";
  const std::wstring containingText = searchBar + L"ContainingTextMRU";
  const std::wstring filesNamed = searchBar + L"FilesNamedMRU";
  for (const std::wstring& key :
       {explorer + L"Doc Find Spec MRU", explorer + L"FindComputerMRU", explorer + L"PrnPortsMRU", findMenu, find,
        containingText, filesNamed, std::wstring(kACMruKey)})
    ClearRegistryKeyValues(key);
  // The keys themselves stay; only what lies below them goes.
  for (const std::wstring& key : {findMenu, find, containingText, filesNamed, std::wstring(kACMruKey)})
    DeleteSubKeysTree(HKEY_CURRENT_USER, key);
  step.Done();  // this category writes no line
}
