#pragma once
// Carries out one plug-in file: erases the INI keys and sections it names,
// deletes the registry values and subkeys it names, and collects the files (and
// on request the visited subfolders) of its file entries into the program-wide
// found lists. The caller deletes what was collected; nothing here deletes a file.
//
// Entries that would reach far beyond what the user meant are passed over and
// reported in the run's log: a registry entry that names no subkey below its
// root, or deletes the subkeys of a root's first level; a file entry whose
// folder is empty, relative, a drive root, or a protected folder (Windows,
// system, program files, the profile, this program's own) or above one; an INI
// entry whose folder is empty, relative or a drive root, or whose file is not
// text (holds a NUL byte); any entry holding a NUL character. A line that
// cannot be read (longer than any path, or holding a NUL) is skipped and
// reported once for the plug-in, and the entries after it still run; a file
// that is no ANSI text (saved as UTF-16, say) is reported and nothing in it runs.
#include <windows.h>

#include <string>

#include "common/FileLayer.h"

namespace plugins {

// Runs the INI, file and registry passes, in this order, each reading the file
// by itself. False (and nothing done) when the file does not exist.
bool ProcessPlugin(const std::wstring& path);

void ProcessPluginIni(const std::wstring& path);
void ProcessPluginFiles(const std::wstring& path);
void ProcessPluginRegistry(const std::wstring& path);

// Erases the whole section, or only the one key (an empty key is passed as an
// empty name, so it can never widen into the whole section). A missing INI file
// is left alone (not created), and so is a file holding a NUL byte (reported).
// Returns the platform's result.
bool EraseIniEntry(const std::wstring& section, const std::wstring& key, const std::wstring& iniFile,
                   bool eraseSection);

// Walks `folder` (no trailing "\") and appends the files whose names match
// `fileSpec` to the found files; with `recurse` the subfolders too, and with
// `deleteSubfolders` as well each walked subfolder (no trailing "\"), after all of
// its own subfolders. The folder itself is never appended. Folder links are not
// entered nor appended. Tests the stop flag before each entry.
void CollectPluginFiles(const std::wstring& folder, bool deleteSubfolders, bool recurse,
                        const std::wstring& fileSpec);

// The predefined root for one of the seven root names (exact, case-sensitive);
// nullptr for any other text.
HKEY RootKeyFromName(const std::wstring& name);

// Replaces %PROGDIR%, %SYSDIR% and %WINDIR% (any letter case, every occurrence);
// empty when a macro cannot be expanded.
std::wstring ExpandPathMacros(const std::wstring& path);

// The folder of the file entry being processed (after macro expansion).
const std::wstring& PluginRootFolder();

// The one place where the plug-ins add to the found lists.
void AddFoundFile(const files::Listed& file);
void AddFoundFolder(const std::wstring& folder);

}  // namespace plugins
