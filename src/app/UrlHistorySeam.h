#pragma once
// Clearing the browser's history store. Production creates the system's
// history object and asks it to clear itself; a test can put its own function
// in its place (some platforms, Wine among them, do not implement the call).
#include <windows.h>

#include <functional>

// Clears the history store: S_OK, or the HRESULT of the step that failed.
HRESULT ClearUrlHistory();

// Replaces what ClearUrlHistory does; an empty function restores the real call.
void SetClearHistoryForTest(std::function<HRESULT()> clear);
