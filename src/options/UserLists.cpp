/*
 * Loads and saves the one-entry-per-line list files in the program folder, and checks entries
 * before they are stored. Folder lists get kInvalidPathMarker in front of entries that no longer
 * exist when they are loaded, and SaveFolderList strips it again, so the marker is only ever shown
 * and never written. The user's files win over the shipped defaults through FirstExisting.
 */
#include "options/UserLists.h"

#include <windows.h>

#include "common/AppEnv.h"
#include "common/RegistryHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"

namespace {
std::wstring RemoveMarker(std::wstring text) {
  const std::wstring marker = kInvalidPathMarker;
  // The search restarts at the erase point, so back-to-back markers are all removed: "[Invalid
  // Path] [Invalid Path] C:\x" becomes "C:\x".
  for (size_t at = text.find(marker); at != std::wstring::npos; at = text.find(marker, at)) text.erase(at, marker.size());
  return text;
}

std::wstring FirstExisting(const wchar_t* file, const wchar_t* fallback) {
  std::wstring path = AppFile(file);
  if (PathExists(path)) return path;
  // The fallback is returned without checking that it exists, so callers still have to test it.
  return AppFile(fallback);
}
}  // namespace

bool LoadListFile(const std::wstring& path, std::vector<std::wstring>& list) {
  if (!PathExists(path)) return false;
  std::vector<std::wstring> lines;
  if (!ReadAnsiLines(path, lines)) return false;
  // Lines are appended and the list is not cleared, so a caller can merge several files into one
  // list.
  list.insert(list.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  return true;
}

bool SaveListFile(const std::wstring& path, const std::vector<std::wstring>& list) {
  std::wstring text;
  // Every entry, the last one included, ends in CR LF, and an empty list writes an empty file.
  for (const auto& entry : list) {
    text += entry;
    text += L"\r\n";
  }
  return WriteAnsiFile(path, text);
}

bool IsInList(const std::vector<std::wstring>& list, const std::wstring& text) {
  for (const auto& entry : list)
    if (SameTextNoCase(entry, text)) return true;
  return false;
}

std::wstring IgnoredFilesFile() { return FirstExisting(L"IFI.txt", L"DefIFI.txt"); }
std::wstring IgnoredExtensionsFile() { return FirstExisting(L"IE.txt", L"DefIE.txt"); }

std::vector<std::wstring> LoadFolderList(const std::wstring& fileName, bool userDefined) {
  std::vector<std::wstring> list;
  std::wstring path = AppFile(fileName);
  if (PathExists(path)) {
    std::vector<std::wstring> lines;
    // Existence was checked just above, so a failed read leaves the list empty instead of taking
    // the default branch.
    LoadListFile(path, lines);
    for (auto& line : lines) {
      if (line.empty()) continue;
      // Each entry is tested on disk at load time, so the marker reflects the disk as it is when
      // the window opens.
      list.push_back(PathExists(line) ? line : kInvalidPathMarker + line);
    }
  } else if (userDefined) {
    std::wstring appData = RegReadString(HKEY_CURRENT_USER,
                                         L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\",
                                         L"AppData");
    // A value of one character or none is treated as having no AppData folder.
    if (appData.size() > 1) {
      appData += L"\\";
      if (PathExists(appData + L"Microsoft\\Office\\recent\\")) list.push_back(appData + L"Microsoft\\Office\\Recent\\");
    }
  }
  return list;
}

bool SaveFolderList(const std::wstring& fileName, const std::vector<std::wstring>& list) {
  std::vector<std::wstring> plain;
  plain.reserve(list.size());
  // The markers are stripped from a copy, so the shown list keeps them after saving.
  for (const auto& entry : list) plain.push_back(RemoveMarker(entry));
  return SaveListFile(AppFile(fileName), plain);
}

std::vector<std::wstring> LoadUserFiles() {
  std::vector<std::wstring> list;
  LoadListFile(AppFile(L"UDFI.txt"), list);
  return list;
}

bool SaveUserFiles(const std::vector<std::wstring>& list) { return SaveListFile(AppFile(L"UDFI.txt"), list); }

bool IsStorableEntry(const std::wstring& text) {
  // Code 1 is refused as well because the type lists use it to separate fields.
  return !text.empty() && text.find_first_of(L"\r\n\x01") == std::wstring::npos;
}
