#pragma once
// A window of its own for the Updates page's controls, reached from the about
// box until the main window carries the page itself.
#include <windows.h>

#include "app/UpdatesPanel.h"
#include "ui/Form.h"

class FrmUpdates final : public ui::Form {
 public:
  ~FrmUpdates() override { Discard(); }
  const wchar_t* FormName() const override { return L"FrmUpdates"; }

  UpdatesPanel page;
  ui::CommandButton cmdClose;

  void cmdClose_Click();

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::Timer*> Timers() override { return {&page.tmrUpdateCheck}; }
  void BindEvents() override;
  void Form_Load() override;
  void Form_Unload() override;
};

// Shows the single Updates window (created on first use, centred over the
// given window) and starts a check.
FrmUpdates& ShowUpdatesWindow(HWND over);
bool frmUpdatesExists();
void ReleaseFrmUpdates();
