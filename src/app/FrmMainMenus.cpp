// The main window's menu commands that open other windows or start operations
// of other subsystems. Each handler only opens, starts or pops up; none keeps
// state of its own.
#include "app/FrmMain.h"
#include "common/ShellHelpers.h"
#include "ietools/FrmFavorites.h"
#include "ietools/FrmIECache.h"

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
void FrmMain::mnuOptions_Click() {}

// ---- File > Turn off computer
void FrmMain::mnuPowrOff_Click() {}
void FrmMain::mnu_Restart_Click() {}
void FrmMain::mnuLogOff_Click() {}
void FrmMain::mnuShutDown_Click() {}
void FrmMain::mnuForceShutDOwn_Click() {}

// ---- Plugins
void FrmMain::mnuProcessPlugin_Click() {}
void FrmMain::mnuManagePlugin_Click() {}

// ---- Tools
void FrmMain::mnuStartup_Click() {}
void FrmMain::mnuUninstall_Click() {}
void FrmMain::mnuFileAssociations_Click() {}

// ---- Tools > Registry Cleanup
void FrmMain::mnuOrphanedDLL_Click() {}
void FrmMain::mnuOrphanedFilePath_Click() {}
void FrmMain::mnuOrphanedHelpFile_Click() {}
void FrmMain::mnuOrphanedApplicationPath_Click() {}
void FrmMain::mnuOrphanedActivex_Click() {}

// ---- Tools > Internet Explorer
void FrmMain::mnuIEFavorites_Click() { ShowFavorites(hwnd()); }
void FrmMain::mnuIECache_Click() { ShowIECache(hwnd()); }
void FrmMain::mnuIEApplet_Click() { OpenInternetOptions(); }

// ---- Help
void FrmMain::mnuHelpIndex_Click() {}
void FrmMain::mnuAbout_Click() {}
