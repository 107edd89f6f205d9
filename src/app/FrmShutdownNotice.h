#pragma once
// The short notice before the computer is shut down at the end of a run (the
// main window's "Shut down the PC when done" box): it counts down and then
// lets the shutdown go ahead, unless the user cancels it first.
#include "ui/Form.h"

class FrmShutdownNotice final : public ui::Form {
 public:
  ~FrmShutdownNotice() override { Discard(); }
  const wchar_t* FormName() const override { return L"FrmShutdownNotice"; }

  static constexpr int kSeconds = 30;

  ui::Label lblNotice, lblCountdown;
  ui::CommandButton cmdShutDownNow, cmdCancel;
  ui::Timer tmrCountdown;  // one tick a second

  void tmrCountdown_Timer();
  void cmdShutDownNow_Click();
  void cmdCancel_Click();

  bool Confirmed() const { return confirmed_; }
  int SecondsLeft() const { return secondsLeft_; }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::Timer*> Timers() override { return {&tmrCountdown}; }
  void BindEvents() override;
  void Form_Load() override;
  void OnCloseBox() override { cmdCancel_Click(); }

 private:
  void ShowCountdown();
  int secondsLeft_ = kSeconds;
  bool confirmed_ = false;
};

// After a run that ended normally with the box ticked: shows the notice over
// the main window and, unless it was cancelled, shuts the computer down through
// the same operation as the File menu's Shutdown. True when it was asked for.
bool ShutDownAfterRun(ui::Form* owner);
