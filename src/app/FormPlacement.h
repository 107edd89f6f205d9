#pragma once
#include <windows.h>

// Places a window centred over another one (or over the work area of the
// primary screen when there is none), kept inside that screen's work area.
void CenterWindowOver(HWND window, HWND over);
