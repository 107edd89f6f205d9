#pragma once
// The three inputs a test may set: the program folder, the current local date
// and time, and the command line. Production reads them from Windows.
#include <windows.h>

#include <optional>
#include <string>

// The program folder (the exe's folder), without a trailing "\".
std::wstring AppPath();
void SetAppPathForTest(std::optional<std::wstring> path);

// The current local date and time.
SYSTEMTIME NowLocal();
void SetNowForTest(std::optional<SYSTEMTIME> now);

// The command-line arguments without the program's own path.
std::wstring CommandArgs();
void SetCommandArgsForTest(std::optional<std::wstring> args);

// Joins the program folder and a file name: AppPath() & "\" & name.
std::wstring AppFile(const std::wstring& name);
