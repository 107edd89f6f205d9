/*
 * Turns editor inputs into model entries: each command checks its inputs in a fixed order, returns
 * the first refusal message, and adds nothing unless every check passed, an empty return meaning
 * success. Text fields must pass IsStorableField, so no separator, line break or NUL reaches the
 * file. The INI readers list a file's sections and keys for the editor's choices.
 */
#include "plugins/PluginEditing.h"

#include "common/TextFile.h"

namespace plugins {
namespace {
constexpr wchar_t kNotStorable[] = L"An entry cannot hold line breaks or control characters.";

bool AllStorable(std::initializer_list<const std::wstring*> fields) {
  for (const std::wstring* f : fields)
    if (!IsStorableField(*f)) return false;
  return true;
}
}  // namespace

std::wstring AddFileEntry(Plugin& plugin, const std::wstring& path, const std::wstring& pattern, bool recurse,
                          bool& deleteSubfolders) {
  if (path.empty()) return L"You must provide a path";
  if (pattern.empty()) return L"You must provide a filename or specification";
  if (!AllStorable({&path, &pattern})) return kNotStorable;
  // Cleared before the entry is built, so the stored flag and the caller's box agree.
  if (pattern != L"*.*") deleteSubfolders = false;
  std::wstring location = path;
  // path is not empty here, so back() has a character: "C:\Temp" and "*.log" give "C:\Temp\*.log".
  if (location.back() != L'\\') location += L'\\';
  location += pattern;
  plugin.files.push_back({YesNo(recurse), YesNo(deleteSubfolders), location});
  return L"";
}

std::wstring CheckSubkey(const std::wstring& subkey) {
  if (subkey.find_first_not_of(L" \\") == std::wstring::npos) return L"Please enter a subkey";
  if (!IsStorableField(subkey)) return kNotStorable;
  return L"";
}

std::wstring AddRegistryEntry(Plugin& plugin, const RegistryInput& in) {
  if (std::wstring refusal = CheckSubkey(in.subkey); !refusal.empty()) return refusal;
  if (!IsStorableField(in.value)) return kNotStorable;
  plugin.registry.push_back({YesNo(in.entireSubkey), YesNo(in.deleteAllSubkeys), in.root + in.subkey, in.value});
  return L"";
}

std::wstring GenerateRegistryEntries(const KeygenInput& in, std::vector<RegistryEntry>& out) {
  // Equal bounds give one entry; all checks run before the loop, so a refusal leaves out
  // untouched.
  if (in.from > in.to) return L"The To value should be greater than from";
  if (std::wstring refusal = CheckSubkey(in.registry.subkey); !refusal.empty()) return refusal;
  if (!IsStorableField(in.registry.value)) return kNotStorable;
  for (int n = in.from; n <= in.to; ++n) {
    std::wstring number = std::to_wstring(n);
    // The zeros go in front whatever the width: n = 7 with padZeros 2 gives "007", and n = 12 with
    // padZeros 1 gives "012".
    if (in.pad) number = (in.padZeros == 1 ? L"0" : L"00") + number;
    RegistryEntry e{YesNo(in.registry.entireSubkey), YesNo(in.registry.deleteAllSubkeys), L"", L""};
    // With subkey "Soft\Item" and n = 3, this gives key "Soft\Item3"; otherwise the value name
    // gets the 3.
    if (in.forSubkeys) {
      e.keyPath = in.registry.root + in.registry.subkey + number;
      e.valueName = in.registry.value;
    } else {
      e.keyPath = in.registry.root + in.registry.subkey;
      e.valueName = in.registry.value + number;
    }
    out.push_back(std::move(e));
  }
  return L"";
}

std::vector<std::wstring> IniSections(const std::wstring& iniFile) {
  std::vector<std::wstring> lines, out;
  if (!ReadAnsiLines(iniFile, lines)) return out;
  for (const std::wstring& line : lines)
    if (line.size() > 2 && line[0] == L'[') out.push_back(line.substr(1, line.size() - 2));
  return out;
}

std::vector<std::wstring> IniKeys(const std::wstring& iniFile, const std::wstring& section) {
  std::vector<std::wstring> lines, out;
  if (section.empty() || !PathExists(iniFile) || !ReadAnsiLines(iniFile, lines)) return out;
  bool inSection = false;
  for (const std::wstring& line : lines) {
    if (inSection) {
      // Runs before the header test below, so the header itself does not end the section.
      if (line.find(L'[') != std::wstring::npos) break;
      if (size_t eq = line.find(L'='); eq != std::wstring::npos) out.push_back(line.substr(0, eq));
    }
    // A substring match: section "Ma" also opens at "[Main]"; lines starting with ";" are skipped.
    if (line.size() > 1 && line[0] != L';' && line.find(L"[" + section) != std::wstring::npos) inSection = true;
  }
  return out;
}

std::wstring AddIniEntry(Plugin& plugin, const std::wstring& iniFile, const std::wstring& section, bool eraseSection,
                         const std::wstring& key) {
  // "C:\App\app.ini" splits into fileName "app.ini" and folder "C:\App\", which keeps its
  // backslash as IniEntry expects.
  size_t slash = iniFile.rfind(L'\\');
  if (slash == std::wstring::npos) return L"File Path is not valid";
  if (section.empty()) return L"Please select a section";
  if (!eraseSection && key.empty()) return L"Please enter a value";
  if (!AllStorable({&iniFile, &section, &key})) return kNotStorable;
  plugin.ini.push_back({iniFile.substr(slash + 1), section, YesNo(eraseSection), eraseSection ? L"" : key,
                        iniFile.substr(0, slash + 1)});
  return L"";
}

std::wstring NewPluginPath(const std::wstring& answer, std::wstring& name, std::wstring& message) {
  name = answer + L".spg";
  if (!IsPlainPluginName(name)) {
    message = L"\"" + answer + L"\" cannot be a plugin name: use a plain file name, without \\ / : and not a device name.";
    return L"";
  }
  message.clear();
  return PluginsFolder() + name;
}

}  // namespace plugins
