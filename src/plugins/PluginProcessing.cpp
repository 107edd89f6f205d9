#include "plugins/PluginProcessing.h"

#include <cwctype>
#include <vector>

#include "common/FileLayer.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "plugins/PluginFile.h"
#include "plugins/PluginWildcard.h"
#include "ui/UiHost.h"

namespace plugins {
namespace {

std::wstring gPluginRootFolder;

void YieldTwice() {
  ui::DoEvents();
  ui::DoEvents();
}

bool StopSeen() { return State().found.StopRequested; }

// What a plug-in entry was refused for, in the run's log.
void ReportRefusal(const std::wstring& what, const std::wstring& why) {
  State().run.NotCleaned.emplace_back(what, why);
}

// The registry layer's own refusals go to the same log.
void ReportRegistryRefusals() {
  for (std::wstring& why : reg::TakeRefusals()) ReportRefusal(L"Plug-in registry entry", why);
}

// The entry lines of one kind, each split into fields. False when the file
// cannot be read. Lines the reader refused (too long, holding a NUL: the
// platform would cut any path or name made of it at the NUL and act on
// something else) are not among them; ProcessPlugin reports them once.
bool ReadEntries(const std::wstring& path, wchar_t kind, std::vector<std::vector<std::wstring>>& out) {
  PluginLines read = ReadPluginLines(path);
  if (!read.readable) return false;
  const wchar_t kindText[2] = {kind, 0};
  for (const std::wstring& line : read.lines) {
    if (line.find(kFieldSeparator) == std::wstring::npos) continue;
    std::vector<std::wstring> fields = SplitFields(line);
    if (fields[0] != kindText) continue;
    out.push_back(std::move(fields));
  }
  return true;
}

// True when the file holds no NUL byte: an INI file is text, and the profile
// writer would rewrite anything else and lose bytes.
bool IsTextFile(const std::wstring& path) {
  bool text = true;
  if (!ReadAnsiLines(path, [&](std::wstring&& line) {
        text = line.find(L'\0') == std::wstring::npos;
        return text;
      }))
    return false;
  return text;
}

// Replaces every occurrence of `macro` (any case) by `value`.
void ReplaceAll(std::wstring& path, const std::wstring& macro, const std::wstring& value) {
  size_t from = 0;
  for (;;) {
    size_t at = FindNoCase(path, macro, from);
    if (at == std::wstring::npos) return;
    path.replace(at, macro.size(), value);
    from = at + value.size();
  }
}

bool ContainsMacro(const std::wstring& path, const std::wstring& macro) {
  return FindNoCase(path, macro) != std::wstring::npos;
}

std::wstring TrimmedSubkey(const std::wstring& subkey) {
  size_t b = subkey.find_first_not_of(L" \\");
  if (b == std::wstring::npos) return L"";
  size_t e = subkey.find_last_not_of(L" \\");
  return subkey.substr(b, e - b + 1);
}

}  // namespace

const std::wstring& PluginRootFolder() { return gPluginRootFolder; }

void AddFoundFile(const files::Listed& file) { ::AddFoundFile(file.path, file.seen); }
void AddFoundFolder(const std::wstring& folder) { State().found.FoundFolders.push_back(folder); }

HKEY RootKeyFromName(const std::wstring& name) { return RegRootFromName(name); }

std::wstring ExpandPathMacros(const std::wstring& path) {
  std::wstring out = path;
  if (ContainsMacro(out, L"%PROGDIR%")) {
    std::wstring prog = GetProgramFilesDir(nullptr);
    if (prog.empty()) {
      std::wstring sys = GetSystemDir();
      if (sys.find(L':') != 1) return L"";
      prog = sys.substr(0, 2) + L"\\Program Files";
    }
    ReplaceAll(out, L"%PROGDIR%", prog);
  }
  if (ContainsMacro(out, L"%SYSDIR%")) {
    std::wstring sys = GetSystemDir();
    if (sys.empty()) return L"";
    ReplaceAll(out, L"%SYSDIR%", sys);
  }
  if (ContainsMacro(out, L"%WINDIR%")) {
    std::wstring win = GetWindowsDir();
    if (win.empty()) return L"";
    ReplaceAll(out, L"%WINDIR%", win);
  }
  return out;
}

bool EraseIniEntry(const std::wstring& section, const std::wstring& key, const std::wstring& iniFile,
                   bool eraseSection) {
  if (!PathExists(iniFile)) return false;
  if (!IsTextFile(iniFile)) {
    ReportRefusal(iniFile, L"not a text file; left as it is");
    return false;
  }
  if (eraseSection) return WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, iniFile.c_str()) != 0;
  // key.c_str() is never null: an empty key stays an empty name.
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, iniFile.c_str()) != 0;
}

void ProcessPluginIni(const std::wstring& path) {
  std::vector<std::vector<std::wstring>> entries;
  if (!ReadEntries(path, L'I', entries)) return;
  for (const auto& f : entries) {
    if (f.size() < 6) return;  // a damaged line ends the pass
    const std::wstring& folder = f[5];
    if (!files::CheckPath(folder, files::PathUse::Clean)) continue;
    // Field 1 names a file in that folder. The profile writer takes plain paths
    // and rewrites the file it reaches, so a name that leads out of the folder, a
    // path the platform would reach without a trailing dot or blank, and a link
    // are all left alone.
    const std::wstring& fileName = f[1];
    if (!files::IsJoinableName(fileName) || fileName.find(L':') != std::wstring::npos) continue;
    std::wstring iniFile = folder + fileName;
    if (!files::KeepsNameAsPlainPath(iniFile) || files::LeadsElsewhere(iniFile)) continue;
    if (IsYes(f[3]))
      EraseIniEntry(f[2], L"", iniFile, true);
    else
      EraseIniEntry(f[2], f[4], iniFile, false);
  }
}

void ProcessPluginFiles(const std::wstring& path) {
  std::vector<std::vector<std::wstring>> entries;
  if (!ReadEntries(path, L'F', entries)) return;
  for (const auto& f : entries) {
    if (f.size() < 4) return;
    const std::wstring& location = f[3];
    size_t slash = location.rfind(L'\\');
    if (slash == std::wstring::npos) return;
    std::wstring folder = location.substr(0, slash);
    std::wstring spec = location.substr(slash + 1);
    if (folder.find(L'%') != std::wstring::npos) {
      folder = ExpandPathMacros(folder);
      if (folder.empty()) continue;
    }
    // Whatever the pattern and with or without subfolders, a file entry may take
    // everything its folder holds: the folders no cleaner empties (Windows,
    // system, program files, the profile, this program's own) and those above
    // them are refused, as for the user's own folders.
    if (files::PathCheck check = files::CheckPath(folder, files::PathUse::Empty); !check) {
      ReportRefusal(location, check.why);
      continue;
    }
    gPluginRootFolder = folder;
    CollectPluginFiles(folder, IsYes(f[2]), IsYes(f[1]), spec);
  }
}

void ProcessPluginRegistry(const std::wstring& path) {
  std::vector<std::vector<std::wstring>> entries;
  reg::TakeRefusals();  // what earlier work left there is not this plug-in's
  if (!ReadEntries(path, L'R', entries)) return;
  for (const auto& f : entries) {
    if (f.size() < 4) return;
    const std::wstring& keyPath = f[3];
    size_t slash = keyPath.find(L'\\');
    if (slash == std::wstring::npos) return;
    bool deleteSubkeys = IsYes(f[1]);
    if (!deleteSubkeys && f.size() < 5) return;
    HKEY root = RootKeyFromName(keyPath.substr(0, slash));
    std::wstring subkey = keyPath.substr(slash + 1);
    // An entry that names no key below its root would act on the whole root.
    if (!root || TrimmedSubkey(subkey).empty()) continue;
    if (deleteSubkeys)
      DeleteSubKeysTree(root, subkey);  // refuses a root's first level and reports it
    else
      RegDeleteValues(root, f[4], subkey);
    ReportRegistryRefusals();
  }
}

bool ProcessPlugin(const std::wstring& path) {
  if (path.empty() || !PathExists(path)) return false;
  // What the reader refused is said once for the plug-in, whichever pass it was meant for.
  for (const std::wstring& problem : ReadPluginLines(path).problems) ReportRefusal(path, problem);
  ProcessPluginIni(path);
  ProcessPluginFiles(path);
  ProcessPluginRegistry(path);
  return true;
}

void CollectPluginFiles(const std::wstring& folder, bool deleteSubfolders, bool recurse,
                        const std::wstring& fileSpec) {
  YieldTwice();
  if (StopSeen()) {
    MainLink().stopOperation(L"Aborted by user");
    return;
  }
  if (folder.empty()) return;
  const std::wstring root = folder.back() == L'\\' ? folder : folder + L'\\';
  const bool every = fileSpec == L"*.*";
  const bool validSpec = every || IsValidFileSpec(fileSpec);
  // The subfolders being walked, outermost first, each ending in "\": the
  // ancestors of the entry at hand. A folder is complete (all its subfolders
  // seen) when the walk hands over an entry outside it.
  std::vector<std::wstring> open;
  auto closeOne = [&] {
    if (deleteSubfolders) {
      std::wstring done = open.back();
      done.pop_back();
      if (done != gPluginRootFolder) AddFoundFolder(done);
    }
    open.pop_back();
  };
  bool stopped = false;
  files::WalkTree(root, [&](const files::Listed& e) {
    YieldTwice();
    if (StopSeen()) {
      MainLink().stopOperation(L"Aborted by User");
      stopped = true;
      return files::Visit::Stop;
    }
    std::wstring_view parent(e.path);
    parent.remove_suffix(e.name.size() + (e.IsFolder() ? 1 : 0));
    while (!open.empty() && parent != open.back()) closeOne();
    if (e.IsFolder()) {
      if (!recurse || e.IsLink()) return files::Visit::SkipFolder;
      open.push_back(e.path);
      return files::Visit::Continue;
    }
    if (validSpec && (every || FileSpecMatches(fileSpec, e.name))) AddFoundFile(e);
    return files::Visit::Continue;
  });
  if (stopped) return;
  while (!open.empty()) closeOne();
}

}  // namespace plugins
