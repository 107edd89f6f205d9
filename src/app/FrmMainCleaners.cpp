// The folder and file category cleaners of the main window.
#include "app/CategoryStep.h"
#include "app/CleanerSupport.h"
#include "app/FrmMain.h"

#include "common/FileLayer.h"
#include "app/MozillaCleaner.h"
#include "app/RecycleBinSeam.h"
#include "common/FileLayer.h"
#include "common/FileScanner.h"
#include "common/ProgramState.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "ui/UiHost.h"

namespace {
constexpr wchar_t kActiveSetupKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VolumeCaches\\Active Setup Temp Folders";
constexpr wchar_t kIndexerKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VolumeCaches\\Content Indexer Cleaner\\";
constexpr wchar_t kPrinterKey[] = L"System\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr wchar_t kCrashKey[] = L"System\\CurrentControlSet\\Control\\CrashControl\\";

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

std::vector<std::wstring> HardDrives() {
  std::vector<std::wstring> out;
  for (const std::wstring& root : GetDriveList())
    if (GetDriveTypeName(root) == L"Hard drive") out.push_back(root);
  return out;
}

// The recycle bin's item count and size: every drive at once, or the sum over
// the hard drives when the overall query reports nothing.
void QueryWholeRecycleBin(int64_t& items, int64_t& bytes) {
  items = 0;
  bytes = 0;
  QueryRecycleBin(L"", bytes, items);
  if (items == 0) {
    bytes = 0;
    for (const std::wstring& root : HardDrives()) {
      int64_t s = 0, c = 0;
      QueryRecycleBin(root, s, c);
      items += c;
      bytes += s;
    }
  }
}
}  // namespace

bool FrmMain::CleanFolder(const std::wstring& folder, const std::wstring& pattern, bool alsoFolders,
                          std::wstring& error) {
  // A folder that loses every file may not be a system, program or profile
  // folder, nor hold one: the value naming it may be missing or odd (a temporary
  // folder taken from an empty TMP is the profile or the Windows folder).
  const files::PathUse use = pattern == L"*.*" ? files::PathUse::Empty : files::PathUse::Clean;
  if (files::PathCheck check = files::CheckPath(folder, use); !check) {
    error = check.why;
    return false;
  }
  if (!PathExists(folder)) return true;
  ClearFoundLists();
  ScanFolder(folder, pattern, 0);
  deleteFiles();
  if (alsoFolders) deleteFolders();
  return true;
}

void FrmMain::CleanTempFiles() {
  CategoryStep step(*this, chkTemp);
  std::wstring error;
  std::wstring temp = GetTempDir();
  if (temp.empty() || !CleanFolder(temp, L"*.*", true, error))
    return step.Fail(L"There was an error in cleaning Temporary Files. ",
                     error.empty() ? L"The temporary folder is unknown." : error);
  step.DoneWithCounts(L"Temporary files... ");
}

void FrmMain::CleanOffline() {
  CategoryStep step(*this, chkOffline);
  std::wstring error;
  std::wstring windows = GetWindowsDir();
  if (!windows.empty() && !CleanFolder(WithSlash(windows) + L"Offline Web Pages\\", L"*.*", true, error))
    return step.Fail(L"There was an error in cleaning Offline Web Pages. ", error);
  step.DoneWithCounts(L"Offline web pages... ");
}

void FrmMain::CleanPrinter() {
  CategoryStep step(*this, chkPrinter);
  std::wstring spool = RegReadString(HKEY_LOCAL_MACHINE, kPrinterKey, L"DefaultspoolDirectory");
  if (spool.size() > 1) {
    spool += L'\\';
    if (Contains(spool, L"%")) ExpandSystemRoot(spool);
    std::wstring error;
    if (!CleanFolder(spool, L"*.spl", false, error))
      return step.Fail(L"There was an error in cleaning Residual Printer Files. ", error);
  }
  step.DoneWithCounts(L"Residual printer files... ");
}

void FrmMain::ActiveSetupClean() {
  CategoryStep step(*this, chkActiveSetup);
  const std::wstring message = L"There was an error in cleaning Active Setup Temporary Folders. . ";
  std::wstring error;
  std::wstring v = RegReadString(HKEY_LOCAL_MACHINE, kActiveSetupKey, L"Folder");
  if (v.size() > 1) {
    size_t spec = v.find(L"?:");
    if (spec != std::wstring::npos) {
      // The folder ends one character (its separator) before the "?:" part.
      if (spec == 0) return step.Fail(message, L"The folder value has no folder before its \"?:\" drive part.");
      std::wstring folder = WithSlash(v.substr(0, spec - 1));
      if (!CleanFolder(folder, L"*.*", true, error)) return step.Fail(message, error);
    } else {
      if (Contains(v, L"%")) ExpandSystemRoot(v);
      if (PathExists(v) && !CleanFolder(WithSlash(v), L"*.*", true, error)) return step.Fail(message, error);
    }
  }
  for (const std::wstring& root : HardDrives()) {
    for (const wchar_t* sub : {L"msdownld.tmp\\", L"Windows\\msdownld.tmp\\", L"WINNT\\msdownld.tmp\\"}) {
      if (!CleanFolder(root + sub, L"*.*", true, error)) return step.Fail(message, error);
    }
  }
  step.DoneWithCounts(L"Active setup temporary folders... ");
}

void FrmMain::CleanIndexer() {
  // No message of its own: a failure ends the category without its line.
  CategoryStep step(*this, chkIndexer);
  std::wstring error;
  std::wstring v = RegReadString(HKEY_LOCAL_MACHINE, kIndexerKey, L"Folder");
  size_t spec = v.find(L"?:\\");
  if (spec != std::wstring::npos) {
    std::wstring rest = v.substr(spec + 3);
    for (const std::wstring& root : HardDrives())
      if (!CleanFolder(root + rest + L"\\", L"*.*", true, error)) return;
  } else {
    if (Contains(v, L"%")) ExpandSystemRoot(v);
    if (PathExists(v) && !CleanFolder(WithSlash(v), L"*.*", true, error)) return;
  }
  step.DoneWithCounts(L"Content indexer folder... ");
}

void FrmMain::CleanMemDump() {
  // No message of its own: a failure ends the category without its line.
  CategoryStep step(*this, chkDump);
  std::wstring dump = RegReadString(HKEY_LOCAL_MACHINE, kCrashKey, L"DumpFile");
  if (Contains(dump, L"%")) ExpandSystemRoot(dump);
  if (PathExists(dump) && Contains(dump, L"\\") && files::CheckPath(dump, files::PathUse::Name)) {
    // The system's dump file goes outright: not by the deletion method, not
    // counted, and never through a link (the layer refuses folders too).
    files::DeleteFileNow(dump);
  }
  std::wstring mini = RegReadString(HKEY_LOCAL_MACHINE, kCrashKey, L"MinidumpDir");
  if (Contains(mini, L"%")) ExpandSystemRoot(mini);
  if (Contains(mini, L"\\")) {
    std::wstring error;
    if (!CleanFolder(WithSlash(mini), L"*.dmp", false, error)) return;
  }
  step.DoneWithCounts(L"Memory dump files... ");
}

void FrmMain::CleanRecycleBin() {
  CategoryStep step(*this, chkRecycleBin);
  auto query = [](int64_t& items, int64_t& bytes) {
    if (const RecycleBinQuery& own = RecycleBinQueryOverride()) {
      items = bytes = 0;
      own(items, bytes);
    } else {
      QueryWholeRecycleBin(items, bytes);
    }
  };
  int64_t itemsBefore = 0, bytesBefore = 0;
  query(itemsBefore, bytesBefore);
  // Emptying deletes what an item leads to where the platform follows links
  // (under Wine a Unix link in the bin loses its target), so the bin is looked
  // at first: a link loses only its own name, or stays in the bin untouched.
  const RecycleBinLinkCheck links = CheckRecycleBinLinks();
  for (const std::wstring& kept : links.keptItems) NoteNotCleaned(kept, files::RefusalText(files::Refusal::Link));
  if (!links.safeToEmpty && links.keptItems.empty())
    NoteNotCleaned(L"Recycle Bin", L"the bin could not be looked at for links, so it was not emptied");
  // Emptied whatever the first query says: a query that reports nothing (it
  // does on some platforms and drives) must not leave a full bin behind.
  HRESULT hr = links.safeToEmpty ? EmptyRecycleBin(L"", true, true, true) : E_ABORT;
  RestoreRecycleBinEntries(links);
  int64_t itemsAfter = 0, bytesAfter = 0;
  query(itemsAfter, bytesAfter);
  if (!links.keptItems.empty()) State().removal.DeleteFailed = true;
  // Count only what the second query shows gone.
  const int64_t removedItems = itemsBefore > itemsAfter ? itemsBefore - itemsAfter : 0;
  const int64_t removedBytes = bytesBefore > bytesAfter ? bytesBefore - bytesAfter : 0;
  // Emptying an already empty bin may answer an error: that is no failure.
  if (itemsAfter > 0 || (FAILED(hr) && itemsBefore > 0)) State().removal.DeleteFailed = true;
  State().run.TotalFilesDeleted += static_cast<int32_t>(removedItems);
  State().run.TotalSpaceGained += static_cast<double>(removedBytes);
  step.DoneWithCounts(L"Recycle Bin... ", removedItems, static_cast<double>(removedBytes));
}

void FrmMain::CleanClipboard() {
  CategoryStep step(*this, chkClipBoard, CategoryStep::kKeepCounters);
  bool ok = false;
  for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
    if (OpenClipboard(hwnd())) {
      ok = EmptyClipboard() != 0;
      CloseClipboard();
    } else {
      Sleep(20);  // another program may hold it for a moment
    }
  }
  if (!ok) return step.Fail(L"There was an error in cleaning the Clipboard\r\n", L"The clipboard could not be opened.");
  step.DoneLabelOnly(L"Windows Clipboard...");
}

// Firefox categories: the files go outright and are counted in the Firefox
// counters, which the run adds to its totals; no log line.
namespace {
void RunMozillaStep(FrmMain& m, ui::CheckBox& box, MozillaCategory category) {
  CategoryStep step(m, box, CategoryStep::kKeepCounters);
  CleanMozillaCategory(category);
  step.Done();
}
}  // namespace

void FrmMain::CleanMozillaCache() { RunMozillaStep(*this, chkCleanMozillaCache, MozillaCategory::Cache); }
void FrmMain::CleanMozillaHistory() { RunMozillaStep(*this, chkCleanMozillaHistory, MozillaCategory::History); }
void FrmMain::CleanMozillaDownloads() {
  RunMozillaStep(*this, chkCleanMozillaDownloads, MozillaCategory::Downloads);
}
void FrmMain::CleanMozillaPasswords() {
  RunMozillaStep(*this, chkCleanMozillaPasswords, MozillaCategory::Passwords);
}
void FrmMain::CleanMozillaForms() { RunMozillaStep(*this, chkCleanMozillaForms, MozillaCategory::Forms); }
void FrmMain::CleanMozillaCookies() { RunMozillaStep(*this, chkCleanMozillaCookies, MozillaCategory::Cookies); }
