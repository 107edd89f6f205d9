#pragma once
// Dialog keys (Tab, Shift+Tab, arrows, Enter, access keys) for a modeless
// window. Its messages go through the program's main loop, which is not a
// dialog loop; a message hook hands the window's keys to IsDialogMessage.
#include <windows.h>

// Starts dialog keys for a window; keys for the control `exempt` (and what it
// holds, such as a browser) are left to that control.
void EnableDialogKeys(HWND window, HWND exempt = nullptr);
void DisableDialogKeys(HWND window);
