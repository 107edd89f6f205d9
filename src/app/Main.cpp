#include <windows.h>
#include <objbase.h>

#include "app/FrmMain.h"
#include "app/SingleInstance.h"
#include "ui/UiHost.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (PrevInstanceRunning()) {
    ActivatePrevInstance();
    return 0;
  }
  CoInitialize(nullptr);
  // Loading the main window runs its start-up work, including a run that the
  // command line asks for; a hidden run may already have ended the program.
  FrmMain& main = frmMain();
  if (main.IsLoaded()) main.Show();
  int code = ui::RunMessageLoop();
  CoUninitialize();
  return code;
}
