// The main window's menu commands that open other windows or start operations
// of other subsystems. Each handler only opens, starts or pops up; none keeps
// state of its own.
#include "app/FrmMain.h"
#include "common/ExclusionLists.h"
#include "options/FrmOptions.h"

#include "app/FrmAbout.h"
#include "app/FrmHelp.h"
#include "common/TurnOff.h"
#include "regtools/FrmFileAssociation.h"
#include "regtools/FrmInvalidActivex.h"
#include "regtools/FrmInvalidAppPath.h"
#include "regtools/FrmInvalidFile.h"
#include "regtools/FrmInvalidHelp.h"
#include "regtools/FrmOrphanedDLL.h"
#include "regtools/FrmStartupPrograms.h"
#include "regtools/FrmUninstall.h"
#include "common/ShellHelpers.h"
#include "ietools/FrmFavorites.h"
#include "ietools/FrmIECache.h"

#include <cmath>

#include "app/FrmLog.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"
#include "common/TextHelpers.h"
#include "plugins/FrmPluginManager.h"
#include "plugins/PluginControls.h"

void FrmMain::BindMenuEvents() {
  mnuOptions.onClick.Bind<&FrmMain::mnuOptions_Click>(this);
  mnuPowrOff.onClick.Bind<&FrmMain::mnuPowrOff_Click>(this);
  mnu_Restart.onClick.Bind<&FrmMain::mnu_Restart_Click>(this);
  mnuLogOff.onClick.Bind<&FrmMain::mnuLogOff_Click>(this);
  mnuShutDown.onClick.Bind<&FrmMain::mnuShutDown_Click>(this);
  mnuForceShutDOwn.onClick.Bind<&FrmMain::mnuForceShutDOwn_Click>(this);
  mnuProcessPlugin.onClick.Bind<&FrmMain::mnuProcessPlugin_Click>(this);
  mnuManagePlugin.onClick.Bind<&FrmMain::mnuManagePlugin_Click>(this);
  mnuStartup.onClick.Bind<&FrmMain::mnuStartup_Click>(this);
  mnuUninstall.onClick.Bind<&FrmMain::mnuUninstall_Click>(this);
  mnuFileAssociations.onClick.Bind<&FrmMain::mnuFileAssociations_Click>(this);
  mnuOrphanedDLL.onClick.Bind<&FrmMain::mnuOrphanedDLL_Click>(this);
  mnuOrphanedFilePath.onClick.Bind<&FrmMain::mnuOrphanedFilePath_Click>(this);
  mnuOrphanedHelpFile.onClick.Bind<&FrmMain::mnuOrphanedHelpFile_Click>(this);
  mnuOrphanedApplicationPath.onClick.Bind<&FrmMain::mnuOrphanedApplicationPath_Click>(this);
  mnuOrphanedActivex.onClick.Bind<&FrmMain::mnuOrphanedActivex_Click>(this);
  mnuIEFavorites.onClick.Bind<&FrmMain::mnuIEFavorites_Click>(this);
  mnuIECache.onClick.Bind<&FrmMain::mnuIECache_Click>(this);
  mnuIEApplet.onClick.Bind<&FrmMain::mnuIEApplet_Click>(this);
  mnuHelpIndex.onClick.Bind<&FrmMain::mnuHelpIndex_Click>(this);
  mnuAbout.onClick.Bind<&FrmMain::mnuAbout_Click>(this);
}

// ---- File
// The options window, modal; the scan lists are read again whether it was
// accepted or cancelled (a Defaults button changes a file at once).
void FrmMain::mnuOptions_Click() {
  // The options can rewrite the lists a run is working from.
  if (RefusedDuringRun(true)) return;
  {
    FrmOptions options;
    options.ShowModal(this);
  }
  LoadIgnoredFiles();
  LoadExcludedFolders();
  LoadIgnoredExtensions();
  LoadUnnecessaryPatterns();
  LoadSearchOptions();
}

// ---- File > Turn off computer
void FrmMain::mnuPowrOff_Click() { PowerOffComputer(); }
void FrmMain::mnu_Restart_Click() { RestartComputer(); }
void FrmMain::mnuLogOff_Click() { LogOffUser(); }
void FrmMain::mnuShutDown_Click() { ShutDownComputer(); }
void FrmMain::mnuForceShutDOwn_Click() { ForceShutDownComputer(); }

// ---- Plugins
// Runs the plug-ins category alone. It is a run like any other: refused while
// one is in progress, and it holds the run guard until its summary has closed.
void FrmMain::mnuProcessPlugin_Click() {
  auto& s = State();
  if (RefusedDuringRun(false)) return;  // its menu is disabled during a run anyway
  s.run.RunInProgress = true;
  s.removal.DeleteFailed = false;
  SetMenusEnabled(false);
  RunButtons(true);
  s.found.StopRequested = false;
  s.run.TotalSpaceGained = 0;
  s.removal.BackedUpCount = 0;
  s.run.TotalFilesDeleted = 0;
  s.run.CategoryBytesDeleted = 0;
  s.run.CategoryFilesDeleted = 0;
  s.removal.BackupDrive.clear();
  s.run.CleanupLog.clear();
  s.run.NotCleaned.clear();
  lblStatus.Caption(L"Working...Processing Plugins.");
  CleanPlugins();
  FinishBackupArchive();
  if (!IsLoaded()) {
    s.run.RunInProgress = false;
    return;
  }
  PLGValue.Value(1);
  for (ui::CheckBox* b : {&FoFiValue, &MiscValue, &IEValue, &FFValue}) b->Value(0);
  RunButtons(false);
  SetMenusEnabled(true);
  if (!s.found.StopRequested) {
    std::wstring& log = s.run.CleanupLog;
    double kb = std::nearbyint(s.run.TotalSpaceGained / 1024.0 * 100.0) / 100.0;
    log += L"\r\n\r\nFiles Deleted:  " + std::to_wstring(s.run.TotalFilesDeleted) + L"  Files Space Gained " +
           ShortestDecimalText(kb) + L"  KB";
    if (s.removal.BackedUpCount > 0) log += L"\r\nBacked Up " + std::to_wstring(s.removal.BackedUpCount) + L" file(s)";
    if (s.removal.DeleteFailed)
      log += L"\r\n\r\nSome files were not deleted because they were locked or in use.";
    // What stayed and why (a plug-in that could not be read among them), as after a whole run.
    for (const auto& [path, why] : s.run.NotCleaned) log += L"\r\nNot deleted: " + path + L" (" + why + L")";
    FrmLog& summary = frmLog();
    summary.txtLog.Text(log);
    summary.ShowModal(this);
  }
  s.run.RunInProgress = false;
  if (!IsLoaded()) return;
  for (ui::CheckBox* b : {&FoFiValue, &MiscValue, &IEValue, &FFValue, &PLGValue}) b->Value(0);
  lblStatus.Caption(s.found.StopRequested ? StoppedSingleRunText() : L"");
}

void FrmMain::mnuManagePlugin_Click() {
  // The manager can process plug-ins and change the list a run is working through.
  if (RefusedDuringRun(true)) return;
  FrmPluginManager& manager = frmPluginManager();
  manager.ShowModal(this);
}

// ---- Tools
void FrmMain::mnuStartup_Click() { regtools::OpenToolWindow<regtools::FrmStartupPrograms>(hwnd()); }
void FrmMain::mnuUninstall_Click() { regtools::OpenToolWindow<regtools::FrmUninstall>(hwnd()); }
void FrmMain::mnuFileAssociations_Click() { regtools::OpenToolWindow<regtools::FrmFileAssociation>(hwnd()); }

// ---- Tools > Registry Cleanup
void FrmMain::mnuOrphanedDLL_Click() { regtools::OpenToolWindow<regtools::FrmOrphanedDLL>(hwnd()); }
void FrmMain::mnuOrphanedFilePath_Click() { regtools::OpenToolWindow<regtools::FrmInvalidFile>(hwnd()); }
void FrmMain::mnuOrphanedHelpFile_Click() { regtools::OpenToolWindow<regtools::FrmInvalidHelp>(hwnd()); }
void FrmMain::mnuOrphanedApplicationPath_Click() { regtools::OpenToolWindow<regtools::FrmInvalidAppPath>(hwnd()); }
void FrmMain::mnuOrphanedActivex_Click() { regtools::OpenToolWindow<regtools::FrmInvalidActivex>(hwnd()); }

// ---- Tools > Internet Explorer
void FrmMain::mnuIEFavorites_Click() { ShowFavorites(hwnd()); }
void FrmMain::mnuIECache_Click() { ShowIECache(hwnd()); }
void FrmMain::mnuIEApplet_Click() { OpenInternetOptions(); }

// ---- Help
// The help window has no owner; opening it again shows the same window.
void FrmMain::mnuHelpIndex_Click() { frmHelp().Show(); }
void FrmMain::mnuAbout_Click() { ShowAboutBox(this); }
