#pragma once
// The plug-in: a one-line description and three ordered lists of entries, kept
// as a plain model that the file format reads and writes, the editor shows and
// the numbered-name generator extends.
//
// On disk a plug-in is one ANSI text file with CR LF line ends; each line is one
// entry whose fields are separated by the character of code 1, the first field
// being the entry kind ("D", "F", "R" or "I", compared case-sensitively). Flag
// fields hold "Yes" or "No"; only exactly "Yes" counts as set.
#include <string>
#include <string_view>
#include <vector>

namespace plugins {

inline constexpr wchar_t kFieldSeparator = L'\x01';

// "F": files in a folder by a file pattern.
struct FileEntry {
  std::wstring recurse;           // "Yes": also search the subfolders
  std::wstring deleteSubfolders;  // "Yes": also remove the visited subfolders
  std::wstring location;          // folder, "\" and a file pattern
  bool operator==(const FileEntry&) const = default;
};

// "R": a registry value, or every subkey below a key.
struct RegistryEntry {
  std::wstring deleteSubkey;   // "Yes": remove every subkey below the key, else the one value
  std::wstring recurseDelete;  // kept and shown; nothing acts on it
  std::wstring keyPath;        // root name, "\" and the subkey path
  std::wstring valueName;
  bool operator==(const RegistryEntry&) const = default;
};

// "I": one key, or a whole section, of an INI file.
struct IniEntry {
  std::wstring fileName;
  std::wstring section;
  std::wstring eraseSection;  // "Yes": erase the whole section
  std::wstring key;
  std::wstring folder;        // ends in "\"; folder & fileName is the file's full path
  bool operator==(const IniEntry&) const = default;
};

struct Plugin {
  std::wstring description;
  std::vector<FileEntry> files;
  std::vector<RegistryEntry> registry;
  std::vector<IniEntry> ini;
  bool operator==(const Plugin&) const = default;
};

inline bool IsYes(std::wstring_view flag) { return flag == L"Yes"; }
inline const wchar_t* YesNo(bool on) { return on ? L"Yes" : L"No"; }

// Splits one line at every field separator.
std::vector<std::wstring> SplitFields(std::wstring_view line);

// The file's text: the description line first, then every file, registry and
// INI entry in list order, each line ended by CR LF.
std::wstring PluginText(const Plugin& plugin);

// Reads the lines of a plug-in file. Lines without a separator, lines holding a
// NUL character and lines of an unknown kind are ignored; a field a line lacks stays empty; extra fields are
// ignored; entries of any kind may come in any order; a later description wins.
Plugin ParsePlugin(const std::vector<std::wstring>& lines);

// The lines of a plug-in file that can be taken in, and what could not be.
// A line longer than any path, or holding a NUL character, is skipped and the
// lines after it are read; a file that holds NUL characters on most of its
// lines is no ANSI text at all (a UTF-16 or binary file) and gives no lines.
struct PluginLines {
  bool readable = true;                // false: the file could not be opened or read
  bool text = true;                    // false: NUL characters throughout, no ANSI text at all
  std::vector<std::wstring> lines;     // the lines taken in, in file order
  std::vector<std::wstring> problems;  // one phrase for each thing refused
};
PluginLines ReadPluginLines(const std::wstring& path);

// Loads a plug-in file; a missing, empty or unreadable file gives an empty plug-in.
Plugin LoadPlugin(const std::wstring& path);

// Writes the plug-in through a temporary file beside it that then replaces it,
// so a failed save never truncates the plug-in already there. The Plugins
// folder is made when a file of it is saved and the folder is missing (a fresh
// program folder has none); a link or a file in its place is refused. Any other
// missing folder fails the save. False on failure, with `why` (optional) saying why.
bool SavePlugin(const std::wstring& path, const Plugin& plugin, std::wstring* why = nullptr);

// True when a field can be stored: it holds no field separator, CR, LF or NUL.
bool IsStorableField(std::wstring_view text);

// The "Plugins" folder of the program folder, ending in "\".
std::wstring PluginsFolder();

// The enabled flag of a "plg.txt" line read as a whole number (blanks around it
// allowed). False when it is not a number.
bool ReadEnabledFlag(std::wstring_view text, long long& value);

// True for a plain file name that stays inside the Plugins folder: not empty,
// not "." or "..", no "\", "/" or ":", no character below 32 or of < > " | ? *,
// not a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or
// without an extension), and not ending in a blank or a dot.
bool IsPlainPluginName(std::wstring_view name);

}  // namespace plugins
