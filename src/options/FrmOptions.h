#pragma once
// The options window: nine tabs over the settings file and the user lists.
// Opening reads every file afresh; Accept writes every tab and applies the
// settings to the running program; Cancel (or the close box) writes nothing.
#include <windows.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "options/BackupOptions.h"
#include "options/CookieLists.h"
#include "options/GeneralOptions.h"
#include "options/SearchSettings.h"
#include "options/UnnecessaryTypes.h"
#include "ui/ComboBox.h"
#include "ui/DatePicker.h"
#include "ui/EditBox.h"
#include "ui/Form.h"
#include "ui/ListBox.h"
#include "ui/ListView.h"
#include "ui/OptionButton.h"
#include "ui/TabStrip.h"

class FrmOptions final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmOptions"; }

  // The tabs, in their order on tabOptions.
  enum Page { kGeneral, kSearch, kIgnoreFolders, kIgnoreFiles, kUnnecessary, kUserFolders, kUserFiles, kCookies,
              kBackups, kPageCount };

  ui::TabStrip tabOptions;
  ui::CommandButton cmdAccept, cmdCancel, cmdHelp;

  // General
  ui::Frame fraGeneral, fraEnableOptions, fraDeletionMethod;
  ui::CheckBox chkStartWWindows, chkCleanStartup, chkAutoClean;
  ui::ComboBox cmbAutoCleanDuration, cmbAutoClean;
  ui::CheckBox chkEmptyFilesEnabled, chkDeadLinksEnabled, chkTipBox;  // "Enable Options"
  ui::Label lblEnableOptions;
  ui::OptionGroup deletionMethod;
  ui::OptionButton optRecyclebin, optDelete, optWipe, optZip;
  ui::CheckBox chkExtraSecurity, chkRename;
  ui::EditBox txtGenerealBackup;
  ui::CommandButton cmdBrowseBackup;

  // Search
  ui::Frame fraDrives, fraDeadLinks, fraSearchOptions;
  ui::ListBox lstSearch;
  ui::CheckBox chkSearchFileReference, chkSearchPathReference, chkSearchDateReference, chkSearchSize;
  ui::DatePicker dtpSearchFirst, dtpSearchSecond;
  ui::Label lblSearchTo, lblSearchKB, lblIgnoreAttributes;
  ui::OptionGroup sizeMode;
  ui::OptionButton optSearcSizeIs, optSearchSizeAtleast, optSearchSizeAtMost;
  ui::TextBox txtSearchSize;
  ui::CheckBox chkSearchReadOnly, chkSearchHidden, chkSearchSystem;

  // Ignore folders
  ui::Label lblUDIFO, lblUDIFOFolder;
  ui::ListBox lstUDIFO;
  ui::TextBox txtUDIFO;
  ui::CommandButton cmdUDIFOAdd, cmdUDIFOBrowse, cmdUDIFORemove, cmdUDIFOExplore;

  // Ignore files
  ui::Label lblIFI, lblIE, lblExtension;
  ui::ListBox lstIFI, lstIE;
  ui::TextBox txtIE;
  ui::CommandButton cmdAdd, cmdIFIRemove, cmdIFIDefaults, cmdIEAdd, cmdIERemove, cmdIEDefaults;

  // Unnecessary files
  ui::Label lblUnnecessary, lblFileType, lblDescription;
  ui::ListView lstvUnnecessaryFiles;
  ui::TextBox txtUnnecessaryFilesFileType, txtUnnecessaryFilesDescription;
  ui::CommandButton cmdUnnecessaryFilesAdd, cmdUnnecessaryFilesBrowse, cmdUnnecessaryFilesRemove,
      cmdUnnecessaryFilesDefaults;

  // User-defined folders
  ui::Label lblUDFO, lblUDFOFolder;
  ui::ListBox lstUDFO;
  ui::TextBox txtUDFOFolder;
  ui::CommandButton cmdUDFOAdd, cmdUDFOBrowse, cmdUDFORemove, cmdExploreUDFO, cmdUDFODefaults;

  // User-defined files
  ui::Label lblUDFI, lblUDFIFile;
  ui::ListBox lstUDFI;
  ui::TextBox txtUDFI;
  ui::CommandButton cmdUDFIAdd, cmdUFIBrowse, cmdUDFIRemove;

  // Cookies
  ui::Label lblCookieFolder, lblCurrentCookies, lblKeepCookies;
  ui::TextBox txtCookies;
  ui::ListView lstvCurrentCookies, lstvKeepCookies;
  ui::CommandButton cmdAddCookie, cmdRemoveCookie, cmdResetCookies, cmdRefreshCookie, cmdViewCookie,
      cmdDeleteCookie;

  // Backups
  ui::Label lblBackup;
  ui::EditBox txtBackup;
  ui::CommandButton cmdBackupBrowse, cmdBackupView, cmdBackupDelete, cmdBackupRestore;
  ui::ListView lstvZip;
  ui::Frame fraOverwriteMethod;
  ui::OptionGroup overwriteMethod;
  ui::OptionButton optBackupAlways, optBackupNewer, optBackupPrompt, optBackupNever;

  // --- handlers
  void cmdAccept_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void cmdBrowseBackup_Click();
  void cmdBackupBrowse_Click();
  void txtGenerealBackup_Change();
  void txtBackup_Change();
  void cmdBackupView_Click();
  void cmdBackupDelete_Click();
  void cmdBackupRestore_Click();
  // The folder the Backups tab lists and acts on (ends in "\\").
  std::wstring BackupFolderInUse() const;
  void lstvZip_ColumnClick(int column);
  void cmdIEAdd_Click();
  void cmdIERemove_Click();
  void cmdIEDefaults_Click();
  void cmdAdd_Click();
  void cmdIFIRemove_Click();
  void cmdIFIDefaults_Click();
  void cmdUDFIAdd_Click();
  void cmdUFIBrowse_Click();
  void cmdUDFIRemove_Click();
  void cmdUDFOAdd_Click();
  void cmdUDIFOAdd_Click();
  void cmdUDFOBrowse_Click();
  void cmdUDIFOBrowse_Click();
  void cmdUDFORemove_Click();
  void cmdUDIFORemove_Click();
  void cmdExploreUDFO_Click();
  void cmdUDIFOExplore_Click();
  void cmdUDFODefaults_Click();
  void cmdUnnecessaryFilesAdd_Click();
  void cmdUnnecessaryFilesBrowse_Click();
  void cmdUnnecessaryFilesRemove_Click();
  void cmdUnnecessaryFilesDefaults_Click();
  void lstvUnnecessaryFiles_ColumnClick(int column);
  void cmdAddCookie_Click();
  void cmdRemoveCookie_Click();
  void cmdResetCookies_Click();
  void cmdRefreshCookie_Click();
  void cmdViewCookie_Click();
  void cmdDeleteCookie_Click();
  void lstvCurrentCookies_DblClick() { cmdViewCookie_Click(); }
  void lstvCurrentCookies_ColumnClick(int column);

  // --- the tabs as plain models, read from and written to the controls
  GeneralOptions GeneralFromControls() const;
  void GeneralToControls(const GeneralOptions& o);
  SearchSettings SearchFromControls() const;
  void SearchToControls(const SearchSettings& s);
  std::vector<UnnecessaryType> UnnecessaryFromControls() const;
  void UnnecessaryToControls(const std::vector<UnnecessaryType>& types);
  std::vector<KeptCookie> KeepCookiesFromControls() const;
  BackupOptions BackupFromControls() const;
  void BackupToControls(const BackupOptions& o);

  // Fills both cookie lists (run at opening, by Refresh and after Delete).
  void LoadCookieLists();
  // The full path of the selected current cookie, or empty when none is selected.
  std::wstring SelectedCookiePath() const;
  // Shows the selected cookie in the cookie viewer.
  void OpenSelectedCookie();

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Initialize() override;
  void Form_Load() override;
  void OnCloseBox() override { cmdCancel_Click(); }

 private:
  void PlaceOnPages();
  void LoadUnnecessaryList();
  void ResetToDefaults(ui::ListBox& list, const wchar_t* userFile, const wchar_t* defaultsFile);
  void ForgetUserList(const wchar_t* userFile);
  void AddUnnecessaryRow(const UnnecessaryType& t);
  void AddKeepRow(const KeptCookie& k);
  void ApplyToProgram(const GeneralOptions& o);
  // A folder list's Add (the two folder tabs share it).
  void AddFolder(ui::TextBox& box, ui::ListBox& list);
  void RemoveSelected(ui::ListBox& list, int selectAfter);  // selectAfter: 0 none, 1 first, 2 last
  void Explore(ui::ListBox& list, bool lastWhenNone);
  void Info(const std::wstring& text);
  bool syncingBackup_ = false;
  std::unordered_set<std::wstring> unnecessaryKeys_;
  std::unordered_set<std::wstring> keepKeys_;
  // Stored lists that exist but could not be read when the window opened: they
  // show empty, and Accept leaves their files as they are instead of emptying them.
  std::unordered_set<std::wstring> unreadable_;
  // Stored lists whose loading ended at a damaged line: they show the lines
  // before it, and Accept leaves their files as they are, the rest included.
  std::unordered_set<std::wstring> partial_;
};
