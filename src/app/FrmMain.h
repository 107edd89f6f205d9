#pragma once
// The main window: category check boxes, the cleaning run with its progress,
// status and stop, the start-up settings and the tip box.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "app/CategoryTable.h"
#include "app/UpdatesPanel.h"
#include "common/MainLink.h"
#include "ui/Form.h"
#include "ui/PageContainer.h"

class FrmMain final : public ui::Form, public IMainLink {
 public:
  FrmMain();
  ~FrmMain() override;
  const wchar_t* FormName() const override { return L"FrmMain"; }

  // --- the 30 category boxes (names as the rest of the program knows them)
  ui::CheckBox chkRecycleBin, chkActiveSetup, chkIndexer, chkUserDefinedFolders, chkUserDefinedFiles,
      chkUnNecessaryFiles, chkRecentDocument, chkPrinter, chkDump, chkTemp, chkEmptyFiles, chkDeadShortcut,
      chkPlugins, chkOffice, chkClipBoard, chkRunMRU, chkInstallFrom, chkFindHistory, chkCache, chkCookies,
      chkURLHistory, chkOffline, chkHistory, chkActiveX, chkCleanMozillaCache, chkCleanMozillaCookies,
      chkCleanMozillaForms, chkCleanMozillaPasswords, chkCleanMozillaHistory, chkCleanMozillaDownloads;
  // Shut down when done; don't ask for deletion confirmation; Folders-and-Files master box.
  ui::CheckBox chkShutDownWhenDone, chkNoConfirmation, chkSelectAllFolderFiles;
  // The five hidden group flags of single-category runs.
  ui::CheckBox FoFiValue, MiscValue, IEValue, FFValue, PLGValue;
  ui::Label lblFolderFiles, lblMiscellaneous, lblInternet, lblFirefox;
  ui::CommandButton cmdClean, cmdStop, cmdExit;
  ui::ProgressBar pgClean;
  ui::Label lblStatusCaption, lblStatus, lblLastCleaned, lblCleanDate, lblVersionCaption, lblVersion, lblTitle;
  ui::Image imgCurrent;
  // Tip box.
  ui::Image shpTipBox, imgTipIcon, imgTipCornerTop, imgTipCornerBottom, linTipRule;
  ui::Label lblTipHeading, lblTip;
  ui::Timer tmrClean;
  // The menu bar and the category boxes' right-click menu.
  ui::MenuItem mnuFile, mnuClean, mnuOptions, mnuTurnOff, mnuPowrOff, mnu_Restart, mnuLogOff, mnuShutDown,
      mnuForceShutDOwn, mnuSep1, mnuExit;
  ui::MenuItem mnuPlugins, mnuProcessPlugin, mnuManagePlugin;
  ui::MenuItem mnuTools, mnuStartup, mnuUninstall, mnuFileAssociations, mnuSep2, mnuRegistry, mnuOrphanedDLL,
      mnuOrphanedFilePath, mnuOrphanedHelpFile, mnuOrphanedApplicationPath, mnuOrphanedActivex, mnuSep3,
      mnuIEselector, mnuIEFavorites, mnuIECache, mnuIEApplet;
  ui::MenuItem mnuHelp, mnuHelpIndex, mnuSep5, mnuAbout;

  // --- navigation (FrmMainNavigation.cpp): the top bar, the three pages and
  // their buttons, the Tools page's tiles. Pages: 0 Main, 1 Tools, 2 Updates.
  enum Page { kPageMain = 0, kPageTools = 1, kPageUpdates = 2 };
  ui::PageContainer tabPages;
  ui::Image shpTopBar;  // the top bar's background
  ui::Image imgPageMain, imgPageTools, imgPageUpdates, imgPageMarker;
  ui::Label lblPageMain, lblPageTools, lblPageUpdates;
  ui::Image imgOptions, imgHelp, shpOptionsHover, shpHelpHover;
  ui::Label lblOptions;
  ui::Image imgTileStartup, imgTileUninstall, imgTileFileAssociations, imgTileRegistry, imgTileIE, imgTilePlugins;
  ui::Image shpTileStartupHover, shpTileUninstallHover, shpTileFileAssociationsHover, shpTileRegistryHover,
      shpTileIEHover, shpTilePluginsHover;
  // Each tile's title and description.
  ui::Label lblTileStartup, lblTileStartupText, lblTileUninstall, lblTileUninstallText, lblTileFileAssociations,
      lblTileFileAssociationsText, lblTileRegistry, lblTileRegistryText, lblTileIE, lblTileIEText, lblTilePlugins,
      lblTilePluginsText;
  UpdatesPanel updates;  // the Updates page: versions, result page, cmdDownload, tmrUpdateCheck

  // Switches to a page as its button does (captions, marker, buttons; the
  // Updates page starts one update check each time).
  void ShowPage(int page);
  int CurrentPage() const { return tabPages.Tab(); }
  void imgPageMain_Click() { ShowPage(kPageMain); }
  void imgPageTools_Click() { ShowPage(kPageTools); }
  void imgPageUpdates_Click() { ShowPage(kPageUpdates); }
  void imgOptions_Click() { mnuOptions_Click(); }
  void imgHelp_MouseUp(const ui::MouseArgs& e);
  void imgOptions_MouseMove(const ui::MouseArgs& e);
  void imgHelp_MouseMove(const ui::MouseArgs& e);
  void imgTileStartup_Click() { mnuStartup_Click(); }
  void imgTileUninstall_Click() { mnuUninstall_Click(); }
  void imgTileFileAssociations_Click() { mnuFileAssociations_Click(); }
  void imgTileRegistry_MouseUp(const ui::MouseArgs& e);
  void imgTileIE_MouseUp(const ui::MouseArgs& e);
  void imgTilePlugins_Click() { mnuManagePlugin_Click(); }
  void imgTileStartup_MouseMove(const ui::MouseArgs& e);
  void imgTileUninstall_MouseMove(const ui::MouseArgs& e);
  void imgTileFileAssociations_MouseMove(const ui::MouseArgs& e);
  void imgTileRegistry_MouseMove(const ui::MouseArgs& e);
  void imgTileIE_MouseMove(const ui::MouseArgs& e);
  void imgTilePlugins_MouseMove(const ui::MouseArgs& e);
  // Over a control that acts as a link: the hand cursor.
  void Link_MouseMove(const ui::MouseArgs& e);
  // The page area outside the tiles: the six tile frames go.
  void tabPages_MouseMove(const ui::MouseArgs& e);
  void Form_MouseMove(const ui::MouseArgs& e) override;
  // Ctrl+Tab / Ctrl+PageDown: next page; Ctrl+Shift+Tab / Ctrl+PageUp: previous.
  bool KeyPreview(const MSG& msg) override;

  // --- public members other windows read or set
  SYSTEMTIME LastAutoClean{};
  int16_t AutoCleanMinutes = 0;
  int CurrentTip = 1;

  // --- the run (cleaning engine)
  void cmdClean_Click();
  void deleteFiles();
  void deleteFolders();
  void stopOperation(const std::wstring& message) override;
  void BeginCategoryStep(int left, int top);
  void CountCheckedItems();

  // --- handlers
  void cmdStop_Click();
  void cmdExit_Click();
  void tmrClean_Timer();
  void mnuClean_Click() { cmdClean_Click(); }
  void mnuExit_Click() { Unload(); }
  // Menu items that open other windows or start other operations (FrmMainMenus.cpp).
  void mnuOptions_Click();
  void mnuPowrOff_Click();
  void mnu_Restart_Click();
  void mnuLogOff_Click();
  void mnuShutDown_Click();
  void mnuForceShutDOwn_Click();
  void mnuProcessPlugin_Click();
  void mnuManagePlugin_Click();
  void mnuStartup_Click();
  void mnuUninstall_Click();
  void mnuFileAssociations_Click();
  void mnuOrphanedDLL_Click();
  void mnuOrphanedFilePath_Click();
  void mnuOrphanedHelpFile_Click();
  void mnuOrphanedApplicationPath_Click();
  void mnuOrphanedActivex_Click();
  void mnuIEFavorites_Click();
  void mnuIECache_Click();
  void mnuIEApplet_Click();
  void mnuHelpIndex_Click();
  void mnuAbout_Click();
  void lblTip_Click() { ShowNextTip(); }

  // --- tips
  bool LoadTips(const std::wstring& path);
  void DisplayCurrentTip();
  const std::vector<std::wstring>& Tips() const { return tips_; }

  // --- category cleaners (each is the cleaner of one category key)
  void CleanRecycleBin();
  void ActiveSetupClean();
  void CleanIndexer();
  void CleanPrinter();
  void CleanMemDump();
  void CleanTempFiles();
  void CleanClipboard();
  void CleanOffline();
  // Registry histories.
  void CleanRecentDocs();
  void CleanOfficeHistory();
  void CleanRunMRU();
  void CleanInstallMRU();
  void CleanFindHistory();
  void CleanTypedURL();
  // Internet Explorer.
  void CleanCache();
  void CleanCookies();
  void CleanHistory();
  void CleanActiveX();
  // Drive scans for the review window; single is true when the category runs alone.
  void CleanUnnecessaryFiles(bool single);
  void CleanEmptyFiles(bool single);
  void CleanShortcuts(bool single);
  // Firefox.
  void CleanMozillaCache();
  void CleanMozillaHistory();
  void CleanMozillaDownloads();
  void CleanMozillaPasswords();
  void CleanMozillaForms();
  void CleanMozillaCookies();
  // Lists the user keeps (FrmMainUserCleaners.cpp).
  void CleanUserFolders();
  void CleanUserFiles();
  void CleanPlugins();

  // The box of a run-order row (0-based), or of a name; nullptr when unknown.
  ui::CheckBox* CategoryBox(int row);
  ui::CheckBox* BoxByName(const wchar_t* name);
  ui::CheckBox& GroupFlagBox(GroupFlag flag);

  // --- category boxes and single-category runs (FrmMainCategories.cpp)
  // The right-click menu of a category box: a menu that is only popped up, and its one item.
  ui::MenuItem mnuDummy, mnuPopup;
  // Runs the cleaner of a run-order row (0-based); `single` when it runs on its
  // own. A Firefox row's counts go into the run totals.
  void RunCategory(int row, bool single);
  void mnuPopup_Click();
  void chkSelectAllFolderFiles_Click();
  void lblFolderFiles_Click();
  void lblMiscellaneous_Click();
  void lblInternet_Click();
  void lblFirefox_Click();
  void CategoryBox_MouseDown(int row, const ui::MouseArgs& args);
  void CategoryBox_MouseUp(int row, const ui::MouseArgs& args);
  // Pops up the right-click menu of a row's box at a screen point; nothing while
  // a run is in progress.
  void ShowCategoryMenu(int row, POINT screenPoint);
  // True while a run of any kind is in progress (full, single, plug-ins, the
  // plug-in manager's Process): commands that change the run's state or reload
  // the scan lists are refused then. With `tell`, the user is told why in a
  // message owned by `owner` (the main window when none is given).
  bool RefusedDuringRun(bool tell, HWND owner = nullptr);

  // IMainLink
  void SetStatus(const std::wstring& text) override { lblStatus.Caption(text); }
  void AddReviewRow(const ReviewRow& row) override;
  void ReleaseReviewWindow() override;
  void ShowHelp(ui::Form& over) override;
  void ApplyOptions(const AppliedOptions& options) override;
  bool RunRefused(HWND owner) override { return RefusedDuringRun(true, owner); }
  void DeleteFoundFiles() override { deleteFiles(); }
  void DeleteFoundFolders() override { deleteFolders(); }

  // Number of minute boundaries passed from one local time to another.
  static long long MinuteBoundaries(const SYSTEMTIME& from, const SYSTEMTIME& to);

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::MenuDef> Menus() override;
  std::vector<ui::Timer*> Timers() override { return {&tmrClean, &updates.tmrUpdateCheck}; }
  void BindEvents() override;
  // A hidden run makes no windows for its controls unless the window is shown.
  bool DeferControls() override;
  void OnControlsMade() override;
  void Form_Initialize() override;
  void Form_Load() override;
  void Form_QueryUnload() override;
  void Form_Unload() override;

 private:
  void LoadDeleteSettings();
  void LoadLastCleaned();
  void SaveLastCleaned();
  void ApplyStartupSettings();
  void LoadCheckBoxStates();
  void SaveCheckBoxStates();
  void ShowNextTip();
  void ShowTipBox(bool show);
  static void NoteUnattendedMessage(const std::wstring& text);
  void SetMenusEnabled(bool on);
  void BindMenuEvents();
  // Navigation (FrmMainNavigation.cpp).
  void NavigationLayout(std::vector<ui::ControlDef>& d);
  struct ToolTile {
    ui::Image* image;
    const wchar_t* imageName;
    ui::Label* title;
    const wchar_t* titleName;
    const wchar_t* titleText;
    ui::Label* text;
    const wchar_t* textName;
    const wchar_t* description;
    ui::Image* frame;
    const wchar_t* frameName;
    int icon;
  };
  std::vector<ToolTile> ToolTiles();
  std::vector<ui::ControlDef> ToolsPageLayout();
  void BindNavigationEvents();
  // Gives a page its windows the first time it is shown.
  void MakePage(int page);
  void StackBackgrounds();
  void PopupAtMouse(ui::MenuItem& menu);
  // The keyboard focus on a tile shows that tile's frame, as the mouse does.
  void ShowFocusFrame();
  ui::Image* focusFrame_ = nullptr;  // the frame the focus shows, if any

  // Registry history helpers: every value of HKCU\keyPath; the Office lists of one version.
  void ClearRegistryKeyValues(const std::wstring& keyPath);
  void ClearOfficeMRULists(const std::wstring& version);
  void CleanCookieFiles();
  // Collects every file below a folder (and its subfolders) and removes them.
  // False, with a reason, when the folder is not a safe target.
  bool CleanFolder(const std::wstring& folder, const std::wstring& pattern, bool alsoFolders, std::wstring& error);
  void ScanUserFolder(const std::wstring& folder);

  // Category boxes and single-category runs (FrmMainCategories.cpp).
  struct CategoryBoxEvents {
    FrmMain* main;
    int row;
    void MouseDown(const ui::MouseArgs& args) { main->CategoryBox_MouseDown(row, args); }
    void MouseUp(const ui::MouseArgs& args) { main->CategoryBox_MouseUp(row, args); }
  };
  void BindCategoryEvents();
  // The keyboard's way to a box's menu, on each category box's window.
  void SubclassCategoryBoxes();
  // The group headings and the tip that the keyboard reaches show a focus frame.
  void SubclassHeadings();
  // Ticks the rows when any is clear, else clears them; returns the value set.
  int SelectAllOrNone(int firstRow, int count);
  void ResetRunState();
  // Starts a full or single run: false, doing nothing, while another is in progress.
  bool BeginRun();
  // Clean and Stop as a run starts (running) or ends. The focus goes to Stop
  // while the run lasts and back where it was when it ends.
  void RunButtons(bool running);
  // The status line of a stopped run: `stopped`, and what was already removed and backed up.
  static std::wstring StoppedRunText(const std::wstring& stopped);
  // The status line a stopped single-category run or plug-ins run ends with.
  std::wstring StoppedSingleRunText() const;
  HWND focusBeforeRun_ = nullptr;
  // The totals block, the summary's totals and its log; shows the summary modally.
  void ShowRunSummary();
  std::vector<CategoryBoxEvents> boxEvents_;
  std::vector<std::pair<FrmMain*, int>> keyTargets_;  // the keyboard's way to a box's menu
  HMENU categoryMenu_ = nullptr;  // mnuDummy's menu, taken off the menu bar

  std::vector<ui::CheckBox*> rowBoxes_;
  bool lastCleanedPending_ = false;  // the date is read when the controls are made
  std::vector<std::wstring> tips_;
};

FrmMain& frmMain();
bool frmMainExists();

// The help pages, modal over `over`; a help window already open on its own is
// brought forward instead. What F1 does on a window without a Help button.
void ShowHelpOver(ui::Form& over);
