/*
 * Builds and runs the Options window: nine tab pages of controls made from a layout table, filled
 * from the program's list files and settings when it opens, and saved on Accept. Form_Load reads
 * each list through its loader and records in unreadable_ and partial_ the files that could not be
 * read whole. cmdAccept_Click skips saving those files, so their content is not replaced by the
 * shortened list on screen. Each tab has a FromControls and ToControls pair that converts between
 * the control values and an options structure. The two backup-folder boxes mirror each other
 * through a reentrancy flag, and the keep-cookie and unnecessary-type lists each hold a set of
 * keys next to their rows so that duplicates are refused.
 */
#include "options/FrmOptions.h"

#include <algorithm>
#include <initializer_list>

#include "common/AppEnv.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "ietools/FrmCookies.h"
#include "options/BackupArchives.h"
#include "options/UserLists.h"
#include "ui/UiHost.h"

namespace {
// The list files the window shows and saves, in the program folder.
constexpr const wchar_t* kStoredLists[] = {L"ck.txt",  L"UDFO.txt", L"UDIFO.txt", L"UDFI.txt",
                                           L"IFI.txt", L"IE.txt",   L"srch.txt",  L"UNFI.txt"};
// In this filter form the text before the bar is what the user sees and the text after it is the
// pattern.
constexpr wchar_t kAllFilesFilter[] = L"All Files (*.*)|*.*";
constexpr wchar_t kFolderPickerTitle[] = L"Please Select the folder";

// Blanks off both ends (blanks only, as the list editors trim).
std::wstring TrimBlanks(const std::wstring& text) {
  // Only spaces are trimmed; tabs and other white space stay in the text.
  size_t first = text.find_first_not_of(L' ');
  // A text made only of spaces gives an empty string.
  if (first == std::wstring::npos) return {};
  size_t last = text.find_last_not_of(L' ');
  return text.substr(first, last - first + 1);
}

std::wstring RemoveAll(std::wstring text, wchar_t c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
  return text;
}

void Select(ui::ListBox& list, bool last) {
  int n = list.ListCount();
  // An empty list is left as it is; otherwise the first row is selected, or the row n-1 when last
  // is set.
  if (n > 0) list.ListIndex(last ? n - 1 : 0);
}

int SelectedRow(const ui::ListView& view) { return view.SelectedIndex(); }

// Why a path typed for a list is refused: not a full path, or nothing of that
// name, or (for a folder) a file of that name.
std::wstring WhyNotCorrect(const std::wstring& text, bool folder) {
  // When the path check fails, its own reason is returned and the file system is not asked.
  if (files::PathCheck check = files::CheckPath(text, files::PathUse::Name); !check)
    return check.why;
  const DWORD attributes = GetFileAttributesW(text.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return L"There is no " + std::wstring(folder ? L"folder" : L"file") + L" \"" + text + L"\".";
  if (folder && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return L"\"" + text + L"\" is a file, not a folder.";
  // Reached when the attributes can be read although the caller already found the path unusable,
  // for example a folder given where a file is wanted.
  return L"\"" + text + L"\" cannot be used here.";
}
}  // namespace

// ------------------------------------------------------------------ layout

// The nine tabs take two rows; the pages start below them.
constexpr int kPageDrop = 300;

ui::FormSpec FrmOptions::Spec() {
  // The height includes kPageDrop, so the window grows by the same amount as the second row of
  // tabs.
  return {L"Options", 9000, 6480 + kPageDrop, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU};
}

std::vector<ui::ControlDef> FrmOptions::Layout() {
  const DWORD multi = LBS_MULTIPLESEL;
  const DWORD readOnly = ES_READONLY;
  const DWORD group = WS_GROUP;
  // Each entry gives the control, its name, its caption, then left, top, width and height, with an
  // optional style. The tops are written as if the tabs took one row; the loop below moves them
  // down.
  std::vector<ui::ControlDef> defs = {
      {&tabOptions, L"tabOptions", L"", 120, 120, 8760, 5640 + kPageDrop, TCS_MULTILINE},
      // General
      {&fraGeneral, L"fraGeneral", L"General", 240, 540, 4200, 1920},
      {&chkStartWWindows, L"chkStartWWindows", L"Start with Windows", 360, 800, 3900, 285},
      {&chkCleanStartup, L"chkCleanStartup", L"Clean on start up", 360, 1120, 3900, 285},
      {&chkAutoClean, L"chkAutoClean", L"Automatically clean every", 360, 1440, 3900, 285},
      {&cmbAutoCleanDuration, L"cmbAutoCleanDuration", L"", 600, 1800, 900, 2400},
      {&cmbAutoClean, L"cmbAutoClean", L"", 1620, 1800, 1500, 1200},
      {&fraEnableOptions, L"fraEnableOptions", L"Enable Options", 4560, 540, 4200, 1920},
      {&chkEmptyFilesEnabled, L"chkEmptyFilesEnabled", L"Empty (zero-byte) files", 4680, 800, 3900, 285},
      {&chkDeadLinksEnabled, L"chkDeadLinksEnabled", L"Dead (shortcut) links", 4680, 1100, 3900, 285},
      {&chkTipBox, L"chkTipBox", L"Tip Box", 4680, 1400, 3900, 285},
      {&lblEnableOptions, L"lblEnableOptions",
       L"The first two enable categories of the Folders and Files group that are off by default; "
       L"Tip Box shows or hides the tip box.",
       4680, 1740, 3960, 660},
      {&fraDeletionMethod, L"fraDeletionMethod", L"Deletion Method", 240, 2580, 8520, 2940},
      {&optRecyclebin, L"optRecyclebin", L"Recycle bin", 360, 2860, 3000, 285, group},
      {&optDelete, L"optDelete", L"Delete", 360, 3180, 3000, 285},
      {&optWipe, L"optWipe", L"Wipe", 360, 3500, 3000, 285},
      {&chkExtraSecurity, L"chkExtraSecurity", L"Extra Security", 720, 3820, 2200, 285, group},
      {&chkRename, L"chkRename", L"Rename", 3000, 3820, 2200, 285},
      {&optZip, L"optZip", L"Backup to zip file in folder:", 360, 4180, 3600, 285, group},
      {&txtGenerealBackup, L"txtGenerealBackup", L"", 720, 4560, 6840, 315, group},
      {&cmdBrowseBackup, L"cmdBrowseBackup", L"...", 7680, 4545, 600, 345},
      // Search
      {&fraDrives, L"fraDrives", L"Drives to search", 240, 540, 3000, 2640},
      {&lstSearch, L"lstSearch", L"", 360, 820, 2760, 2220, multi},
      {&fraDeadLinks, L"fraDeadLinks", L"Ignore dead (shortcut) links", 240, 3300, 3000, 1140},
      {&chkSearchFileReference, L"chkSearchFileReference", L"File reference", 360, 3600, 2760, 285},
      {&chkSearchPathReference, L"chkSearchPathReference", L"Path reference", 360, 3940, 2760, 285},
      {&fraSearchOptions, L"fraSearchOptions", L"Search options", 3360, 540, 5400, 3900},
      {&chkSearchDateReference, L"chkSearchDateReference", L"From", 3480, 860, 900, 285},
      {&dtpSearchFirst, L"dtpSearchFirst", L"", 4440, 820, 1740, 330},
      {&lblSearchTo, L"lblSearchTo", L"to", 6300, 860, 360, 285},
      {&dtpSearchSecond, L"dtpSearchSecond", L"", 6720, 820, 1740, 330},
      {&chkSearchSize, L"chkSearchSize", L"Size", 3480, 1420, 900, 285},
      {&optSearcSizeIs, L"optSearcSizeIs", L"Equals", 4440, 1420, 1500, 285, group},
      {&optSearchSizeAtleast, L"optSearchSizeAtleast", L"A minimum", 4440, 1740, 1500, 285},
      {&optSearchSizeAtMost, L"optSearchSizeAtMost", L"A maximum", 4440, 2060, 1500, 285},
      {&txtSearchSize, L"txtSearchSize", L"1000", 6120, 1400, 1200, 315, group},
      {&lblSearchKB, L"lblSearchKB", L"KB", 7440, 1440, 480, 285},
      {&lblIgnoreAttributes, L"lblIgnoreAttributes", L"Ignore files with attributes", 3480, 2620, 5100, 285},
      {&chkSearchReadOnly, L"chkSearchReadOnly", L"Read only", 3480, 2960, 1560, 285},
      {&chkSearchHidden, L"chkSearchHidden", L"Hidden", 5160, 2960, 1440, 285},
      {&chkSearchSystem, L"chkSearchSystem", L"System", 6720, 2960, 1440, 285},
      // Ignore folders
      {&lblUDIFO, L"lblUDIFO", L"Folders to ignore", 240, 600, 6600, 255},
      {&lstUDIFO, L"lstUDIFO", L"", 240, 900, 6600, 3840},
      {&lblUDIFOFolder, L"lblUDIFOFolder", L"Folder:", 240, 4980, 840, 285},
      {&txtUDIFO, L"txtUDIFO", L"", 1080, 4940, 5760, 315},
      {&cmdUDIFOAdd, L"cmdUDIFOAdd", L"Add", 7080, 900, 1560, 375},
      {&cmdUDIFOBrowse, L"cmdUDIFOBrowse", L"Browse", 7080, 1380, 1560, 375},
      {&cmdUDIFORemove, L"cmdUDIFORemove", L"Remove", 7080, 1860, 1560, 375},
      {&cmdUDIFOExplore, L"cmdUDIFOExplore", L"Explore", 7080, 2340, 1560, 375},
      // Ignore files
      {&lblIFI, L"lblIFI", L"Filenames to ignore", 240, 600, 4080, 255},
      {&lstIFI, L"lstIFI", L"", 240, 900, 4080, 3840},
      {&cmdAdd, L"cmdAdd", L"Add...", 240, 4920, 1260, 375},
      {&cmdIFIRemove, L"cmdIFIRemove", L"Remove", 1620, 4920, 1260, 375},
      {&cmdIFIDefaults, L"cmdIFIDefaults", L"Defaults", 3000, 4920, 1320, 375},
      {&lblIE, L"lblIE", L"Extensions to ignore", 4560, 600, 4200, 255},
      {&lstIE, L"lstIE", L"", 4560, 900, 4200, 3360},
      {&lblExtension, L"lblExtension", L"Extension:", 4560, 4420, 960, 285},
      {&txtIE, L"txtIE", L"", 5580, 4380, 3180, 315},
      {&cmdIEAdd, L"cmdIEAdd", L"Add", 4560, 4920, 1260, 375},
      {&cmdIERemove, L"cmdIERemove", L"Remove", 5970, 4920, 1260, 375},
      {&cmdIEDefaults, L"cmdIEDefaults", L"Defaults", 7380, 4920, 1380, 375},
      // Unnecessary files
      {&lblUnnecessary, L"lblUnnecessary", L"File types to look for when searching for unnecessary files", 240, 600,
       6600, 255},
      {&lstvUnnecessaryFiles, L"lstvUnnecessaryFiles", L"", 240, 900, 6600, 3360},
      {&lblFileType, L"lblFileType", L"File Type:", 240, 4420, 1020, 285},
      {&txtUnnecessaryFilesFileType, L"txtUnnecessaryFilesFileType", L"", 1320, 4380, 1680, 315},
      {&lblDescription, L"lblDescription", L"Description:", 3120, 4420, 1080, 285},
      {&txtUnnecessaryFilesDescription, L"txtUnnecessaryFilesDescription", L"", 4260, 4380, 2580, 315},
      {&cmdUnnecessaryFilesAdd, L"cmdUnnecessaryFilesAdd", L"Add", 7080, 900, 1560, 375},
      {&cmdUnnecessaryFilesBrowse, L"cmdUnnecessaryFilesBrowse", L"Browse", 7080, 1380, 1560, 375},
      {&cmdUnnecessaryFilesRemove, L"cmdUnnecessaryFilesRemove", L"Remove", 7080, 1860, 1560, 375},
      {&cmdUnnecessaryFilesDefaults, L"cmdUnnecessaryFilesDefaults", L"Defaults", 7080, 2340, 1560, 375},
      // User-defined folders
      {&lblUDFO, L"lblUDFO", L"Folders to empty", 240, 600, 6600, 255},
      {&lstUDFO, L"lstUDFO", L"", 240, 900, 6600, 3840},
      {&lblUDFOFolder, L"lblUDFOFolder", L"Folder:", 240, 4980, 840, 285},
      {&txtUDFOFolder, L"txtUDFOFolder", L"", 1080, 4940, 5760, 315},
      {&cmdUDFOAdd, L"cmdUDFOAdd", L"Add", 7080, 900, 1560, 375},
      {&cmdUDFOBrowse, L"cmdUDFOBrowse", L"Browse", 7080, 1380, 1560, 375},
      {&cmdUDFORemove, L"cmdUDFORemove", L"Remove", 7080, 1860, 1560, 375},
      {&cmdExploreUDFO, L"cmdExploreUDFO", L"Explore", 7080, 2340, 1560, 375},
      {&cmdUDFODefaults, L"cmdUDFODefaults", L"Defaults", 7080, 2820, 1560, 375},
      // User-defined files
      {&lblUDFI, L"lblUDFI", L"Fully pathed filenames", 240, 600, 6600, 255},
      {&lstUDFI, L"lstUDFI", L"", 240, 900, 6600, 3840},
      {&lblUDFIFile, L"lblUDFIFile", L"File:", 240, 4980, 840, 285},
      {&txtUDFI, L"txtUDFI", L"", 1080, 4940, 5760, 315},
      {&cmdUDFIAdd, L"cmdUDFIAdd", L"Add", 7080, 900, 1560, 375},
      {&cmdUFIBrowse, L"cmdUFIBrowse", L"Browse", 7080, 1380, 1560, 375},
      {&cmdUDFIRemove, L"cmdUDFIRemove", L"Remove", 7080, 1860, 1560, 375},
      // Cookies
      {&lblCookieFolder, L"lblCookieFolder", L"Folder", 240, 620, 720, 285},
      {&txtCookies, L"txtCookies", L"", 960, 580, 7800, 315, readOnly},
      {&lblCurrentCookies, L"lblCurrentCookies", L"Current IE cookies", 240, 1020, 4200, 255},
      {&lstvCurrentCookies, L"lstvCurrentCookies", L"", 240, 1320, 4200, 3420},
      {&cmdAddCookie, L"cmdAddCookie", L">>", 4560, 2280, 600, 375},
      {&cmdRemoveCookie, L"cmdRemoveCookie", L"<<", 4560, 2820, 600, 375},
      {&lblKeepCookies, L"lblKeepCookies", L"IE cookies to keep", 5280, 1020, 3480, 255},
      {&lstvKeepCookies, L"lstvKeepCookies", L"", 5280, 1320, 3480, 3420},
      {&cmdRefreshCookie, L"cmdRefreshCookie", L"Refresh", 240, 4920, 1260, 375},
      {&cmdViewCookie, L"cmdViewCookie", L"View", 1620, 4920, 1260, 375},
      {&cmdDeleteCookie, L"cmdDeleteCookie", L"Delete", 3000, 4920, 1260, 375},
      {&cmdResetCookies, L"cmdResetCookies", L"Clear", 5280, 4920, 1260, 375},
      // Backups
      {&lblBackup, L"lblBackup", L"Folder", 240, 620, 720, 285},
      {&txtBackup, L"txtBackup", L"", 960, 580, 6960, 315},
      {&cmdBackupBrowse, L"cmdBackupBrowse", L"...", 8040, 565, 720, 345},
      {&lstvZip, L"lstvZip", L"", 240, 1020, 6480, 4260},
      {&cmdBackupView, L"cmdBackupView", L"View", 6960, 1020, 1800, 375},
      {&cmdBackupDelete, L"cmdBackupDelete", L"Delete", 6960, 1500, 1800, 375},
      {&cmdBackupRestore, L"cmdBackupRestore", L"Restore", 6960, 1980, 1800, 375},
      {&fraOverwriteMethod, L"fraOverwriteMethod", L"Overwrite Method", 6960, 2580, 1800, 1680},
      {&optBackupAlways, L"optBackupAlways", L"Always", 7080, 2860, 1440, 285, group},
      {&optBackupNewer, L"optBackupNewer", L"Newer", 7080, 3180, 1440, 285},
      {&optBackupPrompt, L"optBackupPrompt", L"Prompt", 7080, 3500, 1440, 285},
      {&optBackupNever, L"optBackupNever", L"Never", 7080, 3820, 1440, 285},
      // Below the tabs
      {&cmdAccept, L"cmdAccept", L"&Accept", 4860, 5940, 1260, 375, BS_DEFPUSHBUTTON | group},
      {&cmdCancel, L"cmdCancel", L"&Cancel", 6240, 5940, 1260, 375},
      {&cmdHelp, L"cmdHelp", L"&Help", 7620, 5940, 1260, 375},
  };
  // Every control except the tab strip moves down by kPageDrop; the tab strip itself is made
  // taller by kPageDrop in the table instead.
  for (auto& d : defs)
    if (d.control != &tabOptions) d.top += kPageDrop;
  return defs;
}

void FrmOptions::PlaceOnPages() {
  // The tabs are added in this order, so the page constants used below must count them the same
  // way.
  const wchar_t* captions[kPageCount] = {L"General", L"Search", L"Ignore folders", L"Ignore files",
                                         L"Unnecessary files", L"User-defined folders", L"User-defined files",
                                         L"Cookies", L"Backups"};
  for (const wchar_t* c : captions) tabOptions.AddTab(c);
  auto place = [this](int page, std::initializer_list<ui::Control*> controls) {
    for (ui::Control* c : controls) tabOptions.AddToPage(page, *c);
  };
  place(kGeneral, {&fraGeneral, &chkStartWWindows, &chkCleanStartup, &chkAutoClean, &cmbAutoCleanDuration,
                   &cmbAutoClean, &fraEnableOptions, &chkEmptyFilesEnabled, &chkDeadLinksEnabled, &chkTipBox,
                   &lblEnableOptions, &fraDeletionMethod, &optRecyclebin, &optDelete, &optWipe, &chkExtraSecurity,
                   &chkRename, &optZip, &txtGenerealBackup, &cmdBrowseBackup});
  place(kSearch, {&fraDrives, &lstSearch, &fraDeadLinks, &chkSearchFileReference, &chkSearchPathReference,
                  &fraSearchOptions, &chkSearchDateReference, &dtpSearchFirst, &lblSearchTo, &dtpSearchSecond,
                  &chkSearchSize, &optSearcSizeIs, &optSearchSizeAtleast, &optSearchSizeAtMost, &txtSearchSize,
                  &lblSearchKB, &lblIgnoreAttributes, &chkSearchReadOnly, &chkSearchHidden, &chkSearchSystem});
  place(kIgnoreFolders, {&lblUDIFO, &lstUDIFO, &lblUDIFOFolder, &txtUDIFO, &cmdUDIFOAdd, &cmdUDIFOBrowse,
                         &cmdUDIFORemove, &cmdUDIFOExplore});
  place(kIgnoreFiles, {&lblIFI, &lstIFI, &cmdAdd, &cmdIFIRemove, &cmdIFIDefaults, &lblIE, &lstIE, &lblExtension,
                       &txtIE, &cmdIEAdd, &cmdIERemove, &cmdIEDefaults});
  place(kUnnecessary, {&lblUnnecessary, &lstvUnnecessaryFiles, &lblFileType, &txtUnnecessaryFilesFileType,
                       &lblDescription, &txtUnnecessaryFilesDescription, &cmdUnnecessaryFilesAdd,
                       &cmdUnnecessaryFilesBrowse, &cmdUnnecessaryFilesRemove, &cmdUnnecessaryFilesDefaults});
  place(kUserFolders, {&lblUDFO, &lstUDFO, &lblUDFOFolder, &txtUDFOFolder, &cmdUDFOAdd, &cmdUDFOBrowse,
                       &cmdUDFORemove, &cmdExploreUDFO, &cmdUDFODefaults});
  place(kUserFiles, {&lblUDFI, &lstUDFI, &lblUDFIFile, &txtUDFI, &cmdUDFIAdd, &cmdUFIBrowse, &cmdUDFIRemove});
  place(kCookies, {&lblCookieFolder, &txtCookies, &lblCurrentCookies, &lstvCurrentCookies, &cmdAddCookie,
                   &cmdRemoveCookie, &lblKeepCookies, &lstvKeepCookies, &cmdRefreshCookie, &cmdViewCookie,
                   &cmdDeleteCookie, &cmdResetCookies});
  place(kBackups, {&lblBackup, &txtBackup, &cmdBackupBrowse, &lstvZip, &cmdBackupView, &cmdBackupDelete,
                   &cmdBackupRestore, &fraOverwriteMethod, &optBackupAlways, &optBackupNewer, &optBackupPrompt,
                   &optBackupNever});
  // Opens on the General page. The tab control goes behind the controls placed over it, so it does
  // not cover them.
  tabOptions.Tab(kGeneral);
  tabOptions.SendToBack();
}

void FrmOptions::BindEvents() {
  // Each loop joins its buttons into one group variable, so at most one choice per group is on.
  for (ui::OptionButton* b : {&optRecyclebin, &optDelete, &optWipe, &optZip}) b->Group(deletionMethod);
  for (ui::OptionButton* b : {&optSearcSizeIs, &optSearchSizeAtleast, &optSearchSizeAtMost}) b->Group(sizeMode);
  for (ui::OptionButton* b : {&optBackupAlways, &optBackupNewer, &optBackupPrompt, &optBackupNever})
    b->Group(overwriteMethod);
  cmdAccept.onClick.Bind<&FrmOptions::cmdAccept_Click>(this);
  cmdCancel.onClick.Bind<&FrmOptions::cmdCancel_Click>(this);
  // Accept and Cancel are also registered as the form's default and cancel buttons, not only bound
  // to clicks.
  DefaultButton(&cmdAccept);
  CancelButton(&cmdCancel);
  cmdHelp.onClick.Bind<&FrmOptions::cmdHelp_Click>(this);
  HelpButton(&cmdHelp);
  cmdBrowseBackup.onClick.Bind<&FrmOptions::cmdBrowseBackup_Click>(this);
  cmdBackupBrowse.onClick.Bind<&FrmOptions::cmdBackupBrowse_Click>(this);
  txtGenerealBackup.onChange.Bind<&FrmOptions::txtGenerealBackup_Change>(this);
  txtBackup.onChange.Bind<&FrmOptions::txtBackup_Change>(this);
  cmdBackupView.onClick.Bind<&FrmOptions::cmdBackupView_Click>(this);
  cmdBackupDelete.onClick.Bind<&FrmOptions::cmdBackupDelete_Click>(this);
  cmdBackupRestore.onClick.Bind<&FrmOptions::cmdBackupRestore_Click>(this);
  lstvZip.onColumnClick.Bind<&FrmOptions::lstvZip_ColumnClick>(this);
  // A double-click on a backup row does the same as View, just as a double-click on a folder list
  // does the same as its Explore button.
  lstvZip.onDblClick.Bind<&FrmOptions::cmdBackupView_Click>(this);
  cmdIEAdd.onClick.Bind<&FrmOptions::cmdIEAdd_Click>(this);
  cmdIERemove.onClick.Bind<&FrmOptions::cmdIERemove_Click>(this);
  cmdIEDefaults.onClick.Bind<&FrmOptions::cmdIEDefaults_Click>(this);
  cmdAdd.onClick.Bind<&FrmOptions::cmdAdd_Click>(this);
  cmdIFIRemove.onClick.Bind<&FrmOptions::cmdIFIRemove_Click>(this);
  cmdIFIDefaults.onClick.Bind<&FrmOptions::cmdIFIDefaults_Click>(this);
  cmdUDFIAdd.onClick.Bind<&FrmOptions::cmdUDFIAdd_Click>(this);
  cmdUFIBrowse.onClick.Bind<&FrmOptions::cmdUFIBrowse_Click>(this);
  cmdUDFIRemove.onClick.Bind<&FrmOptions::cmdUDFIRemove_Click>(this);
  cmdUDFOAdd.onClick.Bind<&FrmOptions::cmdUDFOAdd_Click>(this);
  cmdUDIFOAdd.onClick.Bind<&FrmOptions::cmdUDIFOAdd_Click>(this);
  cmdUDFOBrowse.onClick.Bind<&FrmOptions::cmdUDFOBrowse_Click>(this);
  cmdUDIFOBrowse.onClick.Bind<&FrmOptions::cmdUDIFOBrowse_Click>(this);
  cmdUDFORemove.onClick.Bind<&FrmOptions::cmdUDFORemove_Click>(this);
  cmdUDIFORemove.onClick.Bind<&FrmOptions::cmdUDIFORemove_Click>(this);
  cmdExploreUDFO.onClick.Bind<&FrmOptions::cmdExploreUDFO_Click>(this);
  lstUDFO.onDblClick.Bind<&FrmOptions::cmdExploreUDFO_Click>(this);
  cmdUDIFOExplore.onClick.Bind<&FrmOptions::cmdUDIFOExplore_Click>(this);
  lstUDIFO.onDblClick.Bind<&FrmOptions::cmdUDIFOExplore_Click>(this);
  cmdUDFODefaults.onClick.Bind<&FrmOptions::cmdUDFODefaults_Click>(this);
  cmdUnnecessaryFilesAdd.onClick.Bind<&FrmOptions::cmdUnnecessaryFilesAdd_Click>(this);
  cmdUnnecessaryFilesBrowse.onClick.Bind<&FrmOptions::cmdUnnecessaryFilesBrowse_Click>(this);
  cmdUnnecessaryFilesRemove.onClick.Bind<&FrmOptions::cmdUnnecessaryFilesRemove_Click>(this);
  cmdUnnecessaryFilesDefaults.onClick.Bind<&FrmOptions::cmdUnnecessaryFilesDefaults_Click>(this);
  lstvUnnecessaryFiles.onColumnClick.Bind<&FrmOptions::lstvUnnecessaryFiles_ColumnClick>(this);
  cmdAddCookie.onClick.Bind<&FrmOptions::cmdAddCookie_Click>(this);
  cmdRemoveCookie.onClick.Bind<&FrmOptions::cmdRemoveCookie_Click>(this);
  cmdResetCookies.onClick.Bind<&FrmOptions::cmdResetCookies_Click>(this);
  cmdRefreshCookie.onClick.Bind<&FrmOptions::cmdRefreshCookie_Click>(this);
  cmdViewCookie.onClick.Bind<&FrmOptions::cmdViewCookie_Click>(this);
  cmdDeleteCookie.onClick.Bind<&FrmOptions::cmdDeleteCookie_Click>(this);
  lstvCurrentCookies.onDblClick.Bind<&FrmOptions::lstvCurrentCookies_DblClick>(this);
  lstvCurrentCookies.onColumnClick.Bind<&FrmOptions::lstvCurrentCookies_ColumnClick>(this);
}

void FrmOptions::Form_Initialize() {
  // The common control classes for tabs, date pickers and list views are registered here, before
  // the window's controls are made.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_DATE_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
}

// ------------------------------------------------------------------ opening

// Every file is read afresh; a missing file or a failing loader leaves its
// tab in its initial state and the other tabs still load.
void FrmOptions::Form_Load() {
  // The pages must exist before the lists get their columns and contents below.
  PlaceOnPages();
  lstvUnnecessaryFiles.CheckBoxes(true);
  lstvUnnecessaryFiles.AddColumn(L"File type", 2000);
  lstvUnnecessaryFiles.AddColumn(L"Description", 4200);
  for (ui::ListView* v : {&lstvCurrentCookies, &lstvKeepCookies, &lstvZip}) v->CheckBoxes(false);
  lstvCurrentCookies.AddColumn(L"Name", 1500);
  lstvCurrentCookies.AddColumn(L"Bytes", 700);
  lstvCurrentCookies.AddColumn(L"Date", 1600);
  lstvCurrentCookies.AddColumn(L"Path", 2400);
  lstvKeepCookies.AddColumn(L"Name", 1500);
  lstvKeepCookies.AddColumn(L"Path", 1800);
  AddBackupColumns(lstvZip);

  // The list holds 1 to 60, so index 0 stands for 1.
  for (int i = 1; i <= 60; ++i) cmbAutoCleanDuration.AddItem(std::to_wstring(i));
  cmbAutoClean.AddItem(L"Minute(s)");
  cmbAutoClean.AddItem(L"Hour(s)");
  cmbAutoCleanDuration.ListIndex(0);
  cmbAutoClean.ListIndex(0);
  // Delete is the choice until GeneralToControls sets the stored one further down.
  optDelete.Value(true);

  unreadable_.clear();
  partial_.clear();
  // This pass only reads each file to find the ones that cannot be read; a missing file is not
  // recorded.
  for (const wchar_t* file : kStoredLists) {
    std::vector<std::wstring> lines;
    const std::wstring path = AppFile(file);
    if (PathExists(path) && !ReadAnsiLines(path, lines)) unreadable_.insert(file);
  }
  // The cookie and unnecessary-type loaders add to partial_ themselves when they stop early.
  LoadCookieLists();
  for (const auto& entry : LoadFolderList(L"UDFO.txt", true)) lstUDFO.AddItem(entry);
  for (const auto& entry : LoadFolderList(L"UDIFO.txt", false)) lstUDIFO.AddItem(entry);
  Select(lstUDFO, false);
  Select(lstUDIFO, false);
  for (const auto& entry : LoadUserFiles()) lstUDFI.AddItem(entry);
  Select(lstUDFI, false);
  std::vector<std::wstring> names, extensions;
  LoadListFile(IgnoredFilesFile(), names);
  LoadListFile(IgnoredExtensionsFile(), extensions);
  for (const auto& n : names) lstIFI.AddItem(n);
  for (const auto& e : extensions) lstIE.AddItem(e);
  Select(lstIFI, false);
  Select(lstIE, false);
  SearchToControls(LoadSearchSettings());
  LoadUnnecessaryList();
  BackupToControls(LoadBackupSettings());
  GeneralToControls(LoadGeneralOptions());
  // The backups are listed from the folder the running program uses, not from the text in the box.
  ListBackups(lstvZip, BackupFolderInUse());
  std::wstring text;
  // Lists the recorded files in kStoredLists order, under one heading per group, with a blank line
  // between the two groups.
  auto name = [&text](const std::unordered_set<std::wstring>& files, const wchar_t* heading) {
    if (files.empty()) return;
    if (!text.empty()) text += L"\r\n\r\n";
    text += heading;
    for (const wchar_t* file : kStoredLists)
      if (files.count(file)) text += L"\r\n" + AppFile(file);
  };
  // The message is shown only when at least one file could not be read whole.
  name(unreadable_, L"These files could not be read, so their lists show empty and will be left as they are:");
  name(partial_,
       L"These files hold a line that could not be read, so their lists show the lines before it and the files "
       L"will be left as they are:");
  if (!text.empty()) Info(text);
}

void FrmOptions::Info(const std::wstring& text) {
  ui::Host().MsgBox(hwnd(), text, ui::kAppTitle, MB_OK | MB_ICONINFORMATION);
}

// ------------------------------------------------------------------ Accept, Cancel, Help

void FrmOptions::cmdAccept_Click() {
  // The size filter is stored as a whole number; anything else stays on screen to be put right.
  if (!IsWholeSizeText(txtSearchSize.Text())) {
    // Nothing is saved: the Search page is shown, the message explains why, and the focus goes to
    // the size box.
    tabOptions.Tab(kSearch);
    Info(kSizeMessage);
    txtSearchSize.SetFocus();
    return;
  }
  std::vector<std::wstring> failed;
  // check collects the full path of each file whose save failed.
  auto check = [&failed](bool ok, const wchar_t* file) {
    if (!ok) failed.push_back(AppFile(file));
  };
  auto save = [this, &check](const wchar_t* file, auto&& saver) {
    // A file recorded as unreadable or partly read is never written, so what is on disk survives
    // and the list on screen for it is dropped.
    if (!unreadable_.count(file) && !partial_.count(file)) check(saver(), file);
  };
  save(L"ck.txt", [&] { return SaveKeepCookies(KeepCookiesFromControls()); });
  save(L"UDFO.txt", [&] { return SaveFolderList(L"UDFO.txt", lstUDFO.Items()); });
  save(L"UDIFO.txt", [&] { return SaveFolderList(L"UDIFO.txt", lstUDIFO.Items()); });
  save(L"UDFI.txt", [&] { return SaveUserFiles(lstUDFI.Items()); });
  save(L"IFI.txt", [&] { return SaveListFile(AppFile(L"IFI.txt"), lstIFI.Items()); });
  save(L"IE.txt", [&] { return SaveListFile(AppFile(L"IE.txt"), lstIE.Items()); });
  save(L"srch.txt", [&] { return SaveSearchSettings(SearchFromControls()); });
  save(L"UNFI.txt", [&] { return SaveUnnecessaryFileTypes(UnnecessaryFromControls()); });
  // Both sections of settings.ini are written even when a list file failed; a failure in either
  // adds the single entry settings.ini.
  bool settingsOk = SaveBackupSettings(BackupFromControls());
  GeneralOptions general = GeneralFromControls();
  settingsOk = SaveGeneralOptions(general) && settingsOk;
  check(settingsOk, L"settings.ini");
  // The running program takes the general settings even when some file could not be saved.
  ApplyToProgram(general);
  if (!failed.empty()) {
    std::wstring text = L"These files could not be saved:";
    for (const auto& f : failed) text += L"\r\n" + f;
    Info(text);
    return;  // the window stays open, so the user can try again or cancel
  }
  Unload();
}

void FrmOptions::cmdCancel_Click() { Unload(); }

// The help pages, through the main window.
void FrmOptions::cmdHelp_Click() { MainLink().ShowHelp(*this); }

// The running program takes the accepted settings at once.
void FrmOptions::ApplyToProgram(const GeneralOptions& o) {
  RemovalState& r = State().removal;
  // The stored letter is turned into the program's deletion method.
  r.DeleteMethod = DeleteMethodForLetter(o.delMethod);
  r.WipeRandom = static_cast<uint8_t>(o.extraS);
  r.WipeRename = static_cast<uint8_t>(o.rename);
  // The backup folder comes from the Backups tab's box and is resolved by UsableBackupFolder, the
  // same rule BackupFolderInUse applies.
  r.BackupFolder = UsableBackupFolder(txtBackup.Text());
  AppliedOptions applied;
  // These flags are compared with 1, so only a plain checked value turns a feature on.
  applied.autoClean = o.autoClean == 1;
  // duration is 1 to 60, and hm is 0 for minutes or 1 for hours, as the combo boxes give them.
  applied.autoCleanMinutes = static_cast<int>(AutoCleanMinutesFor(o.duration, o.hm));
  applied.emptyFilesEnabled = o.protect1 == 1;
  applied.deadLinksEnabled = o.protect2 == 1;
  applied.tipBox = o.tipBox == 1;
  MainLink().ApplyOptions(applied);
}

// ------------------------------------------------------------------ General

GeneralOptions FrmOptions::GeneralFromControls() const {
  GeneralOptions o;
  o.startWithWindows = chkStartWWindows.Value() == 1;
  o.startupClean = chkCleanStartup.Value();
  o.autoClean = chkAutoClean.Value();
  // A ListIndex of -1 (nothing chosen) is read as index 0, so duration always stays between 1 and
  // 60.
  o.duration = std::max(0, cmbAutoCleanDuration.ListIndex()) + 1;
  // Anything other than the "Hour(s)" item, even no choice at all, counts as minutes.
  o.hm = cmbAutoClean.ListIndex() == 1 ? 1 : 0;
  // The letter is R, D or W for the first three choices and B otherwise, which covers both the zip
  // choice and no choice.
  o.delMethod = optRecyclebin.Value() ? L'R' : optDelete.Value() ? L'D' : optWipe.Value() ? L'W' : L'B';
  o.extraS = chkExtraSecurity.Value();
  o.rename = chkRename.Value();
  o.protect1 = chkEmptyFilesEnabled.Value();
  o.protect2 = chkDeadLinksEnabled.Value();
  o.tipBox = chkTipBox.Value();
  return o;
}

void FrmOptions::GeneralToControls(const GeneralOptions& o) {
  chkStartWWindows.Value(o.startWithWindows ? 1 : 0);
  chkCleanStartup.Value(o.startupClean);
  chkAutoClean.Value(o.autoClean);
  // The stored duration is turned back into an index; for example, 5 selects the item "5".
  cmbAutoCleanDuration.ListIndex(o.duration - 1);
  cmbAutoClean.ListIndex(o.hm);
  // Any letter other than R, D or W selects the zip choice, so B and unknown letters look the
  // same.
  ui::OptionButton& method = o.delMethod == L'R'   ? optRecyclebin
                             : o.delMethod == L'D' ? optDelete
                             : o.delMethod == L'W' ? optWipe
                                                   : optZip;
  method.Value(true);
  chkExtraSecurity.Value(o.extraS);
  chkRename.Value(o.rename);
  chkEmptyFilesEnabled.Value(o.protect1);
  chkDeadLinksEnabled.Value(o.protect2);
  chkTipBox.Value(o.tipBox);
}

// ------------------------------------------------------------------ Backups (folder and method)

BackupOptions FrmOptions::BackupFromControls() const {
  BackupOptions o;
  o.path = txtBackup.Text();
  // "Prompt" is stored whenever none of Always, Newer or Never is on, and that includes no choice
  // at all.
  o.method = optBackupAlways.Value() ? L"Always" : optBackupNewer.Value() ? L"Newer" : optBackupNever.Value() ? L"Never"
                                                                                                          : L"Prompt";
  return o;
}

void FrmOptions::BackupToControls(const BackupOptions& o) {
  txtBackup.Text(o.path);  // the General tab's box follows
  // The captions are exactly the stored words, so each button is on only when its caption matches.
  // A method that matches no caption leaves all four off.
  for (ui::OptionButton* b : {&optBackupAlways, &optBackupNewer, &optBackupPrompt, &optBackupNever})
    b->Value(b->Caption() == o.method);
}

// The two folder boxes show one value: whichever is edited, the other follows.
void FrmOptions::txtGenerealBackup_Change() {
  // Setting the other box raises its Change handler, which would then set this box back; the flag
  // breaks that loop.
  if (syncingBackup_) return;
  syncingBackup_ = true;
  std::wstring text = txtGenerealBackup.Text();
  // Setting the text only when it differs avoids a change event that would do nothing.
  if (txtBackup.Text() != text) txtBackup.Text(text);
  syncingBackup_ = false;
}

void FrmOptions::txtBackup_Change() {
  if (syncingBackup_) return;
  syncingBackup_ = true;
  std::wstring text = txtBackup.Text();
  if (txtGenerealBackup.Text() != text) txtGenerealBackup.Text(text);
  syncingBackup_ = false;
}

void FrmOptions::cmdBackupBrowse_Click() {
  std::wstring folder = ui::Host().BrowseForFolder(kFolderPickerTitle);
  // A cancelled picker gives an empty string and leaves the box as it was; setting txtBackup makes
  // the General box follow.
  if (!folder.empty()) txtBackup.Text(folder);
}

// Both browse buttons pick the same folder, because the two boxes mirror each other.
void FrmOptions::cmdBrowseBackup_Click() { cmdBackupBrowse_Click(); }

// The list, View, Delete and Restore all work on the folder the zip method
// writes to: the applied backup folder under the one rule that resolves it (an
// empty or relative path means the program's own Backup folder).
std::wstring FrmOptions::BackupFolderInUse() const { return UsableBackupFolder(State().removal.BackupFolder); }
// View, Delete and Restore all pass the same resolved folder together with the list view.
void FrmOptions::cmdBackupView_Click() { ViewSelectedBackup(lstvZip, BackupFolderInUse(), this); }
void FrmOptions::cmdBackupDelete_Click() { DeleteSelectedBackup(lstvZip, BackupFolderInUse(), this); }
void FrmOptions::cmdBackupRestore_Click() {
  // None is passed when no overwrite option is on.
  OverwritePolicy policy = optBackupAlways.Value()   ? OverwritePolicy::Always
                           : optBackupNewer.Value()  ? OverwritePolicy::Newer
                           : optBackupPrompt.Value() ? OverwritePolicy::Prompt
                           : optBackupNever.Value()  ? OverwritePolicy::Never
                                                     : OverwritePolicy::None;
  RestoreSelectedBackup(lstvZip, BackupFolderInUse(), policy, this, &cmdBackupRestore);
}

void FrmOptions::lstvZip_ColumnClick(int column) { lstvZip.SortByHeaderClick(column); }

// ------------------------------------------------------------------ Search

SearchSettings FrmOptions::SearchFromControls() const {
  SearchSettings s;
  // Each drive is saved with its selection flag, in the order the list shows them.
  int n = lstSearch.ListCount();
  for (int i = 0; i < n; ++i) {
    s.drives.push_back(lstSearch.List(i));
    s.selected.push_back(lstSearch.Selected(i));
  }
  s.fileReference = chkSearchFileReference.Value();
  s.pathReference = chkSearchPathReference.Value();
  s.dateReference = chkSearchDateReference.Value();
  s.first = dtpSearchFirst.Value();
  s.second = dtpSearchSecond.Value();
  s.sizeOn = chkSearchSize.Value();
  s.sizeEquals = optSearcSizeIs.Value();
  s.sizeAtLeast = optSearchSizeAtleast.Value();
  s.sizeAtMost = optSearchSizeAtMost.Value();
  s.sizeText = txtSearchSize.Text();
  s.readOnly = chkSearchReadOnly.Value();
  s.hidden = chkSearchHidden.Value();
  s.system = chkSearchSystem.Value();
  return s;
}

void FrmOptions::SearchToControls(const SearchSettings& s) {
  lstSearch.Clear();
  for (size_t i = 0; i < s.drives.size(); ++i) {
    int index = lstSearch.AddItem(s.drives[i]);
    // Flags beyond the drives are ignored, and a drive with no flag of its own stays unselected.
    if (i < s.selected.size() && s.selected[i]) lstSearch.Selected(index, true);
  }
  chkSearchFileReference.Value(s.fileReference);
  chkSearchPathReference.Value(s.pathReference);
  chkSearchDateReference.Value(s.dateReference);
  dtpSearchFirst.Value(s.first);
  dtpSearchSecond.Value(s.second);
  chkSearchSize.Value(s.sizeOn);
  // The file holds the three choices one by one; they are set in their order.
  for (ui::OptionButton* b : {&optSearcSizeIs, &optSearchSizeAtleast, &optSearchSizeAtMost}) b->Value(false);
  if (s.sizeEquals) optSearcSizeIs.Value(true);
  if (s.sizeAtLeast) optSearchSizeAtleast.Value(true);
  if (s.sizeAtMost) optSearchSizeAtMost.Value(true);
  txtSearchSize.Text(s.sizeText);
  chkSearchReadOnly.Value(s.readOnly);
  chkSearchHidden.Value(s.hidden);
  chkSearchSystem.Value(s.system);
}

// ------------------------------------------------------------------ plain lists

void FrmOptions::RemoveSelected(ui::ListBox& list, int selectAfter) {
  // selectAfter 0 clears the selection, 2 selects the last row, and any other value selects the
  // first row.
  int index = list.ListIndex();
  // With nothing selected, nothing is removed, but the selection is still changed as above.
  if (index >= 0) list.RemoveItem(index);
  if (selectAfter == 0) {
    list.ListIndex(-1);
  } else {
    Select(list, selectAfter == 2);
  }
}

void FrmOptions::cmdIEAdd_Click() {
  std::wstring text = TrimBlanks(txtIE.Text());
  if (text.empty()) {
    Info(L"Please enter a file extension.");
    return;
  }
  // Every star and dot is removed, not only a leading "*.", so "*.txt" gives "txt" and "tar.gz"
  // gives "targz".
  text = RemoveAll(RemoveAll(text, L'*'), L'.');
  // The cleaned text is shown in the box, so after a refusal the user sees what would have been
  // stored.
  txtIE.Text(text);
  if (text.empty()) {
    Info(L"Please enter a file extension.");
    return;
  }
  if (!IsStorableEntry(text)) {
    Info(kUnstorableEntryMessage);
    return;
  }
  if (IsInList(lstIE.Items(), text)) {
    Info(L"The file extension is already in the list.");
    return;
  }
  lstIE.AddItem(text);
  txtIE.Text(L"");
  Select(lstIE, true);
}

void FrmOptions::cmdIERemove_Click() { RemoveSelected(lstIE, 0); }

// A Defaults button's first step: the user's list file goes at once, and with
// it the note that it could not be read, so Accept saves the list shown.
void FrmOptions::ForgetUserList(const wchar_t* userFile) {
  // The file is deleted at once, not on Accept, so a later Cancel does not bring it back.
  files::DeleteFileNow(AppFile(userFile));
  unreadable_.erase(userFile);
  partial_.erase(userFile);
}

void FrmOptions::cmdIEDefaults_Click() { ResetToDefaults(lstIE, L"IE.txt", L"DefIE.txt"); }

// The user's list file goes at once and the list shows the shipped defaults,
// which Accept then saves like any list the user edited.
void FrmOptions::ResetToDefaults(ui::ListBox& list, const wchar_t* userFile, const wchar_t* defaultsFile) {
  list.Clear();
  ForgetUserList(userFile);
  std::vector<std::wstring> entries;
  // The defaults come from their own file each time, never from the user's list.
  LoadListFile(AppFile(defaultsFile), entries);
  for (const auto& e : entries) list.AddItem(e);
  Select(list, false);
}

void FrmOptions::cmdAdd_Click() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.filter = kAllFilesFilter;
  if (!ui::Host().OpenFileDialog(request)) return;
  // Only the name part of the chosen file is stored, without its folder.
  std::wstring name = TrimBlanks(GetFileNameFromPath(request.fileName));
  if (!name.empty()) {
    if (!IsStorableEntry(name)) {
      Info(kUnstorableEntryMessage);
      return;
    }
    if (IsInList(lstIFI.Items(), name)) {
      Info(L"The file is already in the list.");
      return;
    }
    lstIFI.AddItem(name);
  }
  // The first row is selected even when the chosen name was empty after trimming.
  Select(lstIFI, false);
}

void FrmOptions::cmdIFIRemove_Click() { RemoveSelected(lstIFI, 2); }

void FrmOptions::cmdIFIDefaults_Click() { ResetToDefaults(lstIFI, L"IFI.txt", L"DefIFI.txt"); }

void FrmOptions::cmdUDFIAdd_Click() {
  std::wstring text = txtUDFI.Text();
  // The blank check uses the trimmed text, but the text is stored untrimmed.
  if (TrimBlanks(text).empty()) {
    Info(L"Please enter a file path.");
    return;
  }
  if (!IsStorableEntry(text)) {
    Info(kUnstorableEntryMessage);
    return;
  }
  if (PathExists(text)) {
    if (IsInList(lstUDFI.Items(), text)) {
      Info(L"The file is already in the list.");
      return;
    }
    lstUDFI.AddItem(text);
  } else {
    // The box is cleared and the last row selected whether the path was added or refused.
    Info(L"The path entered is not correct. " + WhyNotCorrect(text, false));
  }
  txtUDFI.Text(L"");
  Select(lstUDFI, true);
}

void FrmOptions::cmdUFIBrowse_Click() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.filter = kAllFilesFilter;
  if (ui::Host().OpenFileDialog(request)) txtUDFI.Text(request.fileName);
}

void FrmOptions::cmdUDFIRemove_Click() { RemoveSelected(lstUDFI, 1); }

void FrmOptions::AddFolder(ui::TextBox& box, ui::ListBox& list) {
  std::wstring text = box.Text();
  // Unlike the extension box, the folder text is not trimmed, so a path with only spaces gets past
  // this check.
  if (text.empty()) {
    Info(L"Please enter a folder path.");
    return;
  }
  if (!IsStorableEntry(text)) {
    Info(kUnstorableEntryMessage);
    return;
  }
  const DWORD attributes = PathExists(text) ? GetFileAttributesW(text.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // The backslash is added before the duplicate check, so "C:\Temp" and "C:\Temp\" count as the
    // same folder.
    if (text.back() != L'\\') {
      text += L'\\';
      box.Text(text);
    }
    if (IsInList(list.Items(), text)) {
      Info(L"The folder path is already in the list.");
      return;
    }
    // A folder no run will ever empty is worth a word before it is listed.
    if (&list == &lstUDFO) {
      // A fault of kind NotFull does not raise the question; any other fault asks, with No as the
      // default button.
      files::PathCheck check = files::CheckPath(text, files::PathUse::Empty);
      if (!check && check.fault != files::PathCheck::NotFull &&
          ui::Host().MsgBox(hwnd(),
                            check.why + L" No run will ever empty it.\r\n\r\nAdd it to the list anyway?",
                            ui::kAppTitle, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
        // Answering No clears the box and adds nothing.
        box.Text(L"");
        return;
      }
    }
    list.AddItem(text);
  } else {
    Info(L"The path entered is not correct. " + WhyNotCorrect(text, true));
  }
  box.Text(L"");
  Select(list, true);
}

void FrmOptions::cmdUDFOAdd_Click() { AddFolder(txtUDFOFolder, lstUDFO); }
void FrmOptions::cmdUDIFOAdd_Click() { AddFolder(txtUDIFO, lstUDIFO); }
void FrmOptions::cmdUDFOBrowse_Click() { txtUDFOFolder.Text(ui::Host().BrowseForFolder(kFolderPickerTitle)); }
void FrmOptions::cmdUDIFOBrowse_Click() { txtUDIFO.Text(ui::Host().BrowseForFolder(kFolderPickerTitle)); }
void FrmOptions::cmdUDFORemove_Click() { RemoveSelected(lstUDFO, 1); }
void FrmOptions::cmdUDIFORemove_Click() { RemoveSelected(lstUDIFO, 1); }

void FrmOptions::Explore(ui::ListBox& list, bool lastWhenNone) {
  // With no selection, the first or last row is chosen and stays selected; an empty list returns
  // before anything is run.
  if (list.ListIndex() < 0) Select(list, lastWhenNone);
  int index = list.ListIndex();
  if (index < 0) return;
  // Explorer's errors are not reported.
  ui::Host().ShellRun(hwnd(), L"Open", L"Explorer", L"/e," + list.List(index), L"", SW_SHOWNORMAL);
}

void FrmOptions::cmdExploreUDFO_Click() { Explore(lstUDFO, true); }
void FrmOptions::cmdUDIFOExplore_Click() { Explore(lstUDIFO, false); }

void FrmOptions::cmdUDFODefaults_Click() {
  lstUDFO.Clear();
  ForgetUserList(L"UDFO.txt");
  // The list is loaded again after the user's file is deleted, with the same loader and flag as
  // Form_Load.
  for (const auto& entry : LoadFolderList(L"UDFO.txt", true)) lstUDFO.AddItem(entry);
  Select(lstUDFO, false);
}

// ------------------------------------------------------------------ Unnecessary files

void FrmOptions::AddUnnecessaryRow(const UnnecessaryType& t) {
  int row = lstvUnnecessaryFiles.ListItems.Add(t.pattern);
  // When Add fails, no sub-item or tick is set and no key is recorded, so the key set stays the
  // same as the rows.
  if (row < 0) return;
  lstvUnnecessaryFiles.SubItem(row, 1, t.description);
  lstvUnnecessaryFiles.Checked(row, t.ticked);
  // The key set lets CheckNewUnnecessaryType refuse a type that is already listed.
  unnecessaryKeys_.insert(UnnecessaryTypeKey(t.pattern));
}

void FrmOptions::LoadUnnecessaryList() {
  bool damaged = false;
  UnnecessaryToControls(LoadUnnecessaryFileTypes(&damaged));
  // partial_ makes Accept leave UNFI.txt unwritten.
  if (damaged) partial_.insert(L"UNFI.txt");
}

void FrmOptions::UnnecessaryToControls(const std::vector<UnnecessaryType>& types) {
  // The list is rebuilt inside one update, and the keys are cleared with the rows so both start
  // empty together.
  lstvUnnecessaryFiles.BeginUpdate();
  lstvUnnecessaryFiles.ListItems.Clear();
  unnecessaryKeys_.clear();
  for (const auto& t : types) AddUnnecessaryRow(t);
  lstvUnnecessaryFiles.EndUpdate();
}

std::vector<UnnecessaryType> FrmOptions::UnnecessaryFromControls() const {
  std::vector<UnnecessaryType> types;
  // The const_cast is needed because the item count is reached through non-const ListItems.
  int n = const_cast<ui::ListView&>(lstvUnnecessaryFiles).ListItems.Count();
  types.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    types.push_back({lstvUnnecessaryFiles.Text(i), lstvUnnecessaryFiles.SubItem(i, 1),
                     lstvUnnecessaryFiles.Checked(i)});
  return types;
}

void FrmOptions::cmdUnnecessaryFilesAdd_Click() {
  std::wstring type = txtUnnecessaryFilesFileType.Text();
  std::wstring description = txtUnnecessaryFilesDescription.Text();
  std::wstring refusal = CheckNewUnnecessaryType(type, description, unnecessaryKeys_);
  if (!refusal.empty()) {
    Info(refusal);
    return;
  }
  // A type added by hand starts ticked.
  AddUnnecessaryRow({type, description, true});
  txtUnnecessaryFilesFileType.Text(L"");
  txtUnnecessaryFilesDescription.Text(L"");
}

void FrmOptions::cmdUnnecessaryFilesBrowse_Click() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.filter = kAllFilesFilter;
  if (!ui::Host().OpenFileDialog(request)) return;
  std::wstring type = TypeFromChosenFile(request.fileName);
  if (!type.empty()) txtUnnecessaryFilesFileType.Text(type);
}

void FrmOptions::cmdUnnecessaryFilesRemove_Click() {
  int row = SelectedRow(lstvUnnecessaryFiles);
  if (row < 0) return;
  // The key is removed together with the row, so the same type can be added again.
  unnecessaryKeys_.erase(UnnecessaryTypeKey(lstvUnnecessaryFiles.Text(row)));
  lstvUnnecessaryFiles.ListItems.Remove(row);
}

void FrmOptions::cmdUnnecessaryFilesDefaults_Click() {
  // ForgetUserList also clears any partial mark; LoadUnnecessaryList sets it again if the reload
  // stops early.
  ForgetUserList(L"UNFI.txt");
  LoadUnnecessaryList();
}

void FrmOptions::lstvUnnecessaryFiles_ColumnClick(int column) { lstvUnnecessaryFiles.SortByHeaderClick(column); }

// ------------------------------------------------------------------ Cookies

void FrmOptions::AddKeepRow(const KeptCookie& k) {
  int row = lstvKeepCookies.ListItems.Add(k.name);
  if (row < 0) return;
  lstvKeepCookies.SubItem(row, 1, k.path);
  // Keep keys use the same normalisation as the unnecessary types, so cmdAddCookie's check matches
  // these keys.
  keepKeys_.insert(UnnecessaryTypeKey(k.name));
}

void FrmOptions::LoadCookieLists() {
  // Both lists and the key set are rebuilt from disk, so Refresh also replaces any keep-list edits
  // not yet accepted.
  lstvKeepCookies.ListItems.Clear();
  lstvCurrentCookies.ListItems.Clear();
  keepKeys_.clear();
  bool damaged = false;
  for (const auto& k : LoadKeepCookies(&damaged)) AddKeepRow(k);
  if (damaged) partial_.insert(L"ck.txt");
  std::wstring folder = CookieFolder();
  txtCookies.Text(folder);
  lstvCurrentCookies.BeginUpdate();
  // The rows come sorted by name: added in that order, the list needs no sort.
  for (const auto& c : ListCookieFiles(folder)) {
    int row = lstvCurrentCookies.ListItems.Add(c.name);
    // The first failed Add ends the listing, so later rows are not added.
    if (row < 0) break;
    lstvCurrentCookies.SubItem(row, 1, c.bytes);
    lstvCurrentCookies.SubItem(row, 2, c.date);
    lstvCurrentCookies.SubItem(row, 3, c.path);
  }
  // Tells the list which order its rows already have, without sorting them again.
  lstvCurrentCookies.SortedBy(0, false);
  lstvCurrentCookies.EndUpdate();
  // The list is narrow for four columns: each column takes its widest text, so
  // none is cut and the horizontal scroll bar reaches the end of every path.
  lstvCurrentCookies.FitColumnsToContent(true);
  // The keep list, loaded in file order, is sorted by name.
  lstvKeepCookies.Sort(0, false);
}

std::vector<KeptCookie> FrmOptions::KeepCookiesFromControls() const {
  std::vector<KeptCookie> kept;
  int n = const_cast<ui::ListView&>(lstvKeepCookies).ListItems.Count();
  for (int i = 0; i < n; ++i) kept.push_back({lstvKeepCookies.Text(i), lstvKeepCookies.SubItem(i, 1)});
  return kept;
}

std::wstring FrmOptions::SelectedCookiePath() const {
  int row = SelectedRow(lstvCurrentCookies);
  if (row < 0) return {};
  // The path column ends in a backslash, so joining it with the name gives the full path.
  return lstvCurrentCookies.SubItem(row, 3) + lstvCurrentCookies.Text(row);
}

void FrmOptions::cmdAddCookie_Click() {
  int row = SelectedRow(lstvCurrentCookies);
  if (row < 0) return;
  std::wstring name = lstvCurrentCookies.Text(row);
  if (keepKeys_.count(UnnecessaryTypeKey(name))) return;  // kept already: nothing to say
  // The folder is taken from the Path column, so the keep entry records where the cookie was
  // found.
  AddKeepRow({name, lstvCurrentCookies.SubItem(row, 3)});
  AutoSizeColumns(lstvKeepCookies.hwnd());
}

void FrmOptions::cmdRemoveCookie_Click() {
  int row = SelectedRow(lstvKeepCookies);
  if (row < 0) return;
  keepKeys_.erase(UnnecessaryTypeKey(lstvKeepCookies.Text(row)));
  lstvKeepCookies.ListItems.Remove(row);
}

void FrmOptions::cmdResetCookies_Click() {
  // Only the window's list is emptied; Accept then saves the empty list, and that deletes ck.txt.
  lstvKeepCookies.ListItems.Clear();
  keepKeys_.clear();
}

void FrmOptions::cmdRefreshCookie_Click() { LoadCookieLists(); }

// Deletes at once, without asking; a file already gone just reloads the lists.
void FrmOptions::cmdDeleteCookie_Click() {
  std::wstring path = SelectedCookiePath();
  if (path.empty()) return;
  // The result is not checked; reloading shows whether the file is gone.
  files::DeleteFileNow(path);
  LoadCookieLists();
}

void FrmOptions::cmdViewCookie_Click() {
  // With no row selected, the viewer is not opened.
  if (SelectedRow(lstvCurrentCookies) < 0) return;
  OpenSelectedCookie();
}

// The cookie viewer, modal over the options window, reads the selected file.
void FrmOptions::OpenSelectedCookie() { ShowCookieViewer(SelectedCookiePath(), hwnd()); }

// A header click sorts by that column through the list view's own sort.
void FrmOptions::lstvCurrentCookies_ColumnClick(int column) { lstvCurrentCookies.SortByHeaderClick(column); }
