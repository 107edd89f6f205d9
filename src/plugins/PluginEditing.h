#pragma once
// What the plug-in editor and the numbered-name generator do to a plug-in,
// on the plain model: each command checks its inputs and adds its entries, and
// returns the message to show when it refuses (empty when it added).
#include <string>
#include <vector>

#include "plugins/PluginFile.h"

namespace plugins {

// A file entry from a folder and a file pattern. "Delete subfolders"
// only goes with "*.*": for any other pattern it is cleared (in the
// caller's box too, through `deleteSubfolders`).
std::wstring AddFileEntry(Plugin& plugin, const std::wstring& path, const std::wstring& pattern, bool recurse,
                          bool& deleteSubfolders);

// What the registry inputs of the editor hold.
struct RegistryInput {
  std::wstring root;    // a root name followed by "\", or empty
  std::wstring subkey;
  std::wstring value;
  bool entireSubkey = false;      // "Delete entire subkey" selected
  bool deleteAllSubkeys = false;  // "Delete all subkeys" ticked
};

// The refusal of a registry input that names no subkey (empty, or only blanks
// and "\", which would reach every subkey of a whole root); empty when it names one.
std::wstring CheckSubkey(const std::wstring& subkey);

std::wstring AddRegistryEntry(Plugin& plugin, const RegistryInput& input);

// The numbered names: one entry per number from `from` to `to`, the number
// (after "0" or "00" when padded) appended to the subkey or to the value name.
struct KeygenInput {
  RegistryInput registry;
  bool forSubkeys = true;
  int from = 0, to = 0;
  bool pad = false;
  int padZeros = 1;  // 1: "0", otherwise "00"
};
std::wstring GenerateRegistryEntries(const KeygenInput& input, std::vector<RegistryEntry>& out);

// The sections of an INI file: lines longer than two characters that begin
// with "[", without their first and last character.
std::vector<std::wstring> IniSections(const std::wstring& iniFile);
// The keys of one section (text before the first "="), until the next "[".
std::vector<std::wstring> IniKeys(const std::wstring& iniFile, const std::wstring& section);

std::wstring AddIniEntry(Plugin& plugin, const std::wstring& iniFile, const std::wstring& section, bool eraseSection,
                         const std::wstring& key);

// The file of a new plug-in saved under the user's answer: the answer with
// ".spg" appended, in the Plugins folder. Empty (and `message` set) when the
// name is not a plain file name.
std::wstring NewPluginPath(const std::wstring& answer, std::wstring& name, std::wstring& message);

}  // namespace plugins
