#pragma once
// Ending the user's work with Windows: power off, restart, log off, shut down
// and forced shut down. Each enables the shutdown privilege of this process and
// then asks Windows through the UI host, so a test never turns anything off.
// Nothing is saved or asked first and the program does not close itself;
// results are ignored, as a refused request simply leaves things as they were.
#include <windows.h>

// Enables "SeShutdownPrivilege" in this process's own token (quietly does
// nothing when the token cannot be opened or the privilege is not held).
void EnableShutdownPrivilege();

void PowerOffComputer();
void RestartComputer();
void LogOffUser();
void ShutDownComputer();
void ForceShutDownComputer();

// The flags each operation hands to ExitWindowsEx.
inline constexpr UINT kPowerOffFlags = EWX_POWEROFF;                    // 8
inline constexpr UINT kRestartFlags = EWX_REBOOT;                       // 2
inline constexpr UINT kLogOffFlags = EWX_LOGOFF;                        // 0
inline constexpr UINT kShutDownFlags = EWX_SHUTDOWN;                    // 1
inline constexpr UINT kForceShutDownFlags = EWX_SHUTDOWN | EWX_FORCE;   // 5
