/*
 * The five public calls differ only in the flags they pass to one shared helper, which enables the
 * shutdown privilege and then hands the request to the UI host.
 */
#include "common/TurnOff.h"

#include "ui/UiHost.h"

void EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES wanted{};
  if (LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &wanted.Privileges[0].Luid)) {
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    TOKEN_PRIVILEGES previous{};
    DWORD previousSize = sizeof previous;
    // The earlier state is collected but never put back, so the privilege stays enabled for the
    // rest of the process; the result is not checked.
    AdjustTokenPrivileges(token, FALSE, &wanted, sizeof previous, &previous, &previousSize);
  }
  // Reached whether or not the lookup succeeded, so an opened token is always closed.
  CloseHandle(token);
}

namespace {
void TurnOff(UINT flags) {
  // The privilege comes first because Windows checks it when the request is made.
  EnableShutdownPrivilege();
  // The second argument is passed with all bits set, as every caller always has.
  ui::Host().TurnOffWindows(flags, 0xFFFFFFFFu);
}
}  // namespace

void PowerOffComputer() { TurnOff(kPowerOffFlags); }
void RestartComputer() { TurnOff(kRestartFlags); }
void LogOffUser() { TurnOff(kLogOffFlags); }
void ShutDownComputer() { TurnOff(kShutDownFlags); }
void ForceShutDownComputer() { TurnOff(kForceShutDownFlags); }
