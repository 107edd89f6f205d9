#pragma once
// Thin wrappers over Windows folders, drives, the recycle bin and the shell.
// None keeps state or shows a message; a failure gives an empty result.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

void OpenInternetOptions();
std::wstring GetWindowsDir();                 // no trailing "\" (unless a drive root)
std::wstring GetSystemDir();                  // no trailing "\"
std::wstring GetTempDir();                    // with its trailing "\"
std::wstring GetProgramFilesDir(HWND owner);  // empty when unknown
// Drive roots ("C:\", ...) in the order Windows lists them.
std::vector<std::wstring> GetDriveList();
std::wstring GetDriveTypeName(const std::wstring& root);
// The drive-type text for a GetDriveTypeW value; a removable drive A: or B:
// is a floppy drive.
std::wstring DriveTypeText(UINT driveType, const std::wstring& root);
// Size in bytes and number of items; both 0 when the query fails.
// Returns false when the query failed.
bool QueryRecycleBin(const std::wstring& root, int64_t& size, int64_t& items);
// Empties the recycle bin of a drive ("" = every drive). Returns the HRESULT.
HRESULT EmptyRecycleBin(const std::wstring& root, bool noConfirmation, bool noProgress, bool noSound);
void ShellExecuteFile(const std::wstring& operation, const std::wstring& file, const std::wstring& parameters,
                      const std::wstring& folder, int show);
INT_PTR OpenDocument(const std::wstring& fileOrAddress);
std::wstring BrowseForFolder();               // "Please Select the folder"; empty when cancelled
std::wstring AttributesToString(DWORD attributes);  // letters R, A, S, H in this order
std::wstring GetFileNameFromPath(const std::wstring& path);
void ExpandSystemRoot(std::wstring& path);    // replaces %SYSTEMROOT% (any case) by the Windows folder
void AutoSizeColumns(HWND listView);
