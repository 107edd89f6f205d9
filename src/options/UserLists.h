#pragma once
// The plain user list files of the program folder ("IFI.txt", "IE.txt",
// "UDIFO.txt", "UDFO.txt", "UDFI.txt" and the shipped defaults): one entry per
// line, ANSI code page, CR LF. Loading and saving for the options window.
#include <string>
#include <vector>

// Shown in front of a folder entry whose folder does not exist; never saved.
inline constexpr wchar_t kInvalidPathMarker[] = L"[Invalid Path] ";

// Appends each line of the file (blank lines included) to `list`. False when
// the file does not exist or cannot be read.
bool LoadListFile(const std::wstring& path, std::vector<std::wstring>& list);
// Writes every entry as one line, through a replacing file, so a failed write
// leaves the old file whole. False on failure.
bool SaveListFile(const std::wstring& path, const std::vector<std::wstring>& list);
// True when an entry equals the text, letter case ignored.
bool IsInList(const std::vector<std::wstring>& list, const std::wstring& text);

// The file a list window shows: the user's file, else its shipped default when
// there is one and it exists. The same choice the scans' loaders make.
std::wstring IgnoredFilesFile();       // "IFI.txt", else "DefIFI.txt"
std::wstring IgnoredExtensionsFile();  // "IE.txt", else "DefIE.txt"

// A folder list: "UDFO.txt" (userDefined) or "UDIFO.txt". Blank lines are
// skipped; an entry whose folder (or file) is missing gets the marker in front.
// With no "UDFO.txt", the user's Office recent-files folder is offered when it exists.
std::vector<std::wstring> LoadFolderList(const std::wstring& fileName, bool userDefined);
// Writes the list with every marker removed. False on failure.
bool SaveFolderList(const std::wstring& fileName, const std::vector<std::wstring>& list);

// "UDFI.txt": every line, blank lines included.
std::vector<std::wstring> LoadUserFiles();
bool SaveUserFiles(const std::vector<std::wstring>& list);

// True when the text can be stored as one entry: not empty, no line break and
// no list separator (the character of code 1).
bool IsStorableEntry(const std::wstring& text);
// The message shown when an entry is refused for holding a line break or the separator.
inline constexpr wchar_t kUnstorableEntryMessage[] =
    L"The entry cannot hold a line break or the character of code 1.";
