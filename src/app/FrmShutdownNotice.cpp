/*
 * Runs the shutdown notice modally and reports whether the shutdown went ahead. Form_Load starts a
 * one-second timer from kSeconds and each tick counts down. Reaching zero or Shut Down Now stops
 * the timer, sets confirmed_ and unloads; Cancel stops it, clears confirmed_ and unloads.
 * ShutDownAfterRun then reads Confirmed() and calls ShutDownComputer only when it is true.
 */
#include "app/FrmShutdownNotice.h"

#include "common/TurnOff.h"

bool ShutDownAfterRun(ui::Form* owner) {
  FrmShutdownNotice notice;
  notice.Load(owner ? owner->hwnd() : nullptr);
  notice.ShowModal(owner);
  // Cancel and the close box (OnCloseBox calls cmdCancel_Click) leave confirmed_ false, so nothing
  // is shut down.
  if (!notice.Confirmed()) return false;
  ShutDownComputer();
  return true;
}

ui::FormSpec FrmShutdownNotice::Spec() {
  return {L"Shut Down", 5400, 2040, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, WS_EX_TOPMOST};
}

std::vector<ui::ControlDef> FrmShutdownNotice::Layout() {
  return {
      {&lblNotice, L"lblNotice", L"The cleanup has finished. Sweepora will now shut down the computer.", 240, 240,
       4920, 480},
      {&lblCountdown, L"lblCountdown", L"", 240, 840, 4920, 255},
      {&cmdShutDownNow, L"cmdShutDownNow", L"&Shut Down Now", 1920, 1440, 1680, 375},
      {&cmdCancel, L"cmdCancel", L"&Cancel", 3720, 1440, 1440, 375, BS_DEFPUSHBUTTON},
  };
}

void FrmShutdownNotice::BindEvents() {
  tmrCountdown.onTimer.Bind<&FrmShutdownNotice::tmrCountdown_Timer>(this);
  cmdShutDownNow.onClick.Bind<&FrmShutdownNotice::cmdShutDownNow_Click>(this);
  cmdCancel.onClick.Bind<&FrmShutdownNotice::cmdCancel_Click>(this);
  DefaultButton(&cmdCancel);
  CancelButton(&cmdCancel);
}

void FrmShutdownNotice::Form_Load() {
  secondsLeft_ = kSeconds;
  confirmed_ = false;
  ShowCountdown();
  tmrCountdown.Interval(1000);
  tmrCountdown.Enabled(true);
  cmdCancel.SetFocus();
}

void FrmShutdownNotice::ShowCountdown() {
  lblCountdown.Caption(L"The computer will shut down in " + std::to_wstring(secondsLeft_) + L" seconds.");
}

void FrmShutdownNotice::tmrCountdown_Timer() {
  // Pre-decrement: with kSeconds 30 the label reads 30 at load and 29 after the first tick, and
  // the 30th tick reaches 0 and confirms instead of showing "0 seconds".
  if (--secondsLeft_ > 0) {
    ShowCountdown();
    return;
  }
  tmrCountdown.Enabled(false);
  confirmed_ = true;
  Unload();
}

void FrmShutdownNotice::cmdShutDownNow_Click() {
  tmrCountdown.Enabled(false);
  confirmed_ = true;
  Unload();
}

void FrmShutdownNotice::cmdCancel_Click() {
  tmrCountdown.Enabled(false);
  confirmed_ = false;
  Unload();
}
