/*
 * Holds the fixed table of the cleaning categories, built on the first call and kept for the
 * process, and the lookups over it. Each row ties a check box name, captions, a key, a group flag,
 * a save position and a Firefox flag to the FrmMain member that cleans the category.
 * CategoryCleaner::Run calls that member through a pointer-to-member, in its scan form when one is
 * set.
 */
#include "app/CategoryTable.h"

#include "app/FrmMain.h"

namespace {
// Each helper fills exactly one of the two member pointers and leaves the other null.
constexpr CategoryCleaner Plain(void (FrmMain::*cleaner)()) { return {cleaner, nullptr}; }
constexpr CategoryCleaner Scan(void (FrmMain::*cleaner)(bool)) { return {nullptr, cleaner}; }
}  // namespace

// The scan pointer is tried first; a cleaner with neither pointer set does nothing.
void CategoryCleaner::Run(FrmMain& main, bool single) const {
  if (scan) (main.*scan)(single);
  else if (plain) (main.*plain)();
}

// A linear search over the rows using std::wstring equality, so case and every character count:
// L"CleanCookies" gives row 19, while L"cleancookies" gives -1.
int CategoryRowOfKey(const std::wstring& key) {
  const auto& cats = Categories();
  for (int row = 0; row < kCategoryCount; ++row)
    if (key == cats[row].key) return row;
  return -1;
}

// A function-local static: the language makes its first initialisation thread-safe, and every
// later call returns the same array.
const std::array<CategoryInfo, kCategoryCount>& Categories() {
  // Rows follow the order of a cleaning run, which differs from savePosition: user-defined folders
  // is row 3 but saves at 2. The savePosition values are a permutation of 1 to 30. Only
  // unnecessary files, empty files and dead shortcuts use Scan; every other row has a plain
  // cleaner. The last six rows are the Firefox ones, with firefox true and group FF. A doubled &&
  // shows as a single & in a Windows control or menu caption, where a single & marks an access
  // key.
  static const std::array<CategoryInfo, kCategoryCount> table = {{
      {L"chkRecycleBin", L"Recycle bin", L"CleanRecycleBin", L"Clean Recycle Bin", GroupFlag::FoFi, 1, false,
       Plain(&FrmMain::CleanRecycleBin)},
      {L"chkActiveSetup", L"Active setup temp folders", L"ActiveSetupClean", L"Clean Active setup temporary folders",
       GroupFlag::FoFi, 3, false, Plain(&FrmMain::ActiveSetupClean)},
      {L"chkIndexer", L"Content indexer folder", L"CleanIndexer", L"Clean Content indexer folder", GroupFlag::FoFi, 4,
       false, Plain(&FrmMain::CleanIndexer)},
      {L"chkUserDefinedFolders", L"User-defined folders", L"CleanUserFolders", L"Clean User-defined folders",
       GroupFlag::FoFi, 2, false, Plain(&FrmMain::CleanUserFolders)},
      {L"chkUserDefinedFiles", L"User-defined files", L"CleanUserFiles", L"Clean User-defined files", GroupFlag::FoFi,
       6, false, Plain(&FrmMain::CleanUserFiles)},
      {L"chkUnNecessaryFiles", L"Unnecessary files", L"CleanUnnecessaryFiles", L"Clean Unnecessary files",
       GroupFlag::FoFi, 7, false, Scan(&FrmMain::CleanUnnecessaryFiles)},
      {L"chkRecentDocument", L"Recent documents", L"CleanRecentDocs", L"Clean Recent documents", GroupFlag::FoFi, 10,
       false, Plain(&FrmMain::CleanRecentDocs)},
      {L"chkPrinter", L"Residual printer files", L"CleanPrinter", L"Clean Residual printer files", GroupFlag::FoFi, 11,
       false, Plain(&FrmMain::CleanPrinter)},
      {L"chkDump", L"Memory dump files", L"CleanMemDump", L"Clean Memory dump files", GroupFlag::FoFi, 12, false,
       Plain(&FrmMain::CleanMemDump)},
      {L"chkTemp", L"Temporary files", L"CleanTempFiles", L"Clean Temporary files", GroupFlag::FoFi, 22, false,
       Plain(&FrmMain::CleanTempFiles)},
      {L"chkEmptyFiles", L"Empty (zero-byte) files", L"CleanEmptyFiles", L"Clean Empty (zero-byte) files",
       GroupFlag::FoFi, 8, false, Scan(&FrmMain::CleanEmptyFiles)},
      {L"chkDeadShortcut", L"Dead (shortcut) links", L"CleanShortcuts", L"Clean Dead (shortcut) links",
       GroupFlag::FoFi, 9, false, Scan(&FrmMain::CleanShortcuts)},
      {L"chkPlugins", L"Plugins", L"CleanPlugins", L"Clean Plugins", GroupFlag::PLG, 21, false,
       Plain(&FrmMain::CleanPlugins)},
      {L"chkOffice", L"MS Office history", L"CleanOfficeHistory", L"Clean MS Office history", GroupFlag::Misc, 20,
       false, Plain(&FrmMain::CleanOfficeHistory)},
      {L"chkClipBoard", L"Windows clipboard", L"CleanClipboard", L"Clean Windows clipboard", GroupFlag::Misc, 19,
       false, Plain(&FrmMain::CleanClipboard)},
      {L"chkRunMRU", L"Windows run history", L"CleanRunMRU", L"Clean Windows run history", GroupFlag::Misc, 5, false,
       Plain(&FrmMain::CleanRunMRU)},
      {L"chkInstallFrom", L"Install from history", L"CleanInstallMRU", L"Clean Install from history", GroupFlag::Misc,
       24, false, Plain(&FrmMain::CleanInstallMRU)},
      {L"chkFindHistory", L"Windows find history", L"CleanFindHistory", L"Clean Windows find history",
       GroupFlag::Misc, 23, false, Plain(&FrmMain::CleanFindHistory)},
      {L"chkCache", L"Temporary Internet files", L"CleanCache", L"Clean Temporary Internet Files (Cache)",
       GroupFlag::IE, 14, false, Plain(&FrmMain::CleanCache)},
      {L"chkCookies", L"Cookies", L"CleanCookies", L"Clean Cookies", GroupFlag::IE, 15, false,
       Plain(&FrmMain::CleanCookies)},
      {L"chkURLHistory", L"Typed URLs", L"CleanTypedURL", L"Clean Typed URLs", GroupFlag::IE, 16, false,
       Plain(&FrmMain::CleanTypedURL)},
      {L"chkOffline", L"Offline web pages", L"CleanOffline", L"Clean Offline web pages", GroupFlag::IE, 18, false,
       Plain(&FrmMain::CleanOffline)},
      {L"chkHistory", L"History", L"CleanHistory", L"Clean History", GroupFlag::IE, 13, false,
       Plain(&FrmMain::CleanHistory)},
      {L"chkActiveX", L"Downloaded ActiveX && OCX", L"CleanActiveX", L"Clean Downloaded ActiveX && OCX",
       GroupFlag::IE, 17, false, Plain(&FrmMain::CleanActiveX)},
      {L"chkCleanMozillaCache", L"Cache", L"CleanMozillaCache", L"Clean Cache", GroupFlag::FF, 26, true,
       Plain(&FrmMain::CleanMozillaCache)},
      {L"chkCleanMozillaCookies", L"Cookies", L"CleanMozillaCookies", L"Clean Cookies", GroupFlag::FF, 29, true,
       Plain(&FrmMain::CleanMozillaCookies)},
      {L"chkCleanMozillaForms", L"Saved form information", L"CleanMozillaForms", L"Clean Saved form information",
       GroupFlag::FF, 28, true, Plain(&FrmMain::CleanMozillaForms)},
      {L"chkCleanMozillaPasswords", L"Saved passwords", L"CleanMozillaPasswords", L"Clean Saved passwords",
       GroupFlag::FF, 27, true, Plain(&FrmMain::CleanMozillaPasswords)},
      {L"chkCleanMozillaHistory", L"History", L"CleanMozillaHistory", L"Clean History", GroupFlag::FF, 30, true,
       Plain(&FrmMain::CleanMozillaHistory)},
      {L"chkCleanMozillaDownloads", L"Download manager history", L"CleanMozillaDownloads",
       L"Clean Download manager history", GroupFlag::FF, 25, true, Plain(&FrmMain::CleanMozillaDownloads)},
  }};
  return table;
}
