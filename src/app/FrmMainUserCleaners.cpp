// The category cleaners that work from lists the user keeps: the user-defined
// folders, the user-defined files and the plug-ins.
#include <cwctype>

#include "app/CategoryStep.h"
#include "app/CleanerSupport.h"
#include "app/FrmMain.h"
#include "common/AppEnv.h"
#include "common/ExclusionLists.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/FileScanner.h"
#include "common/ProgramState.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "plugins/PluginFile.h"
#include "plugins/PluginProcessing.h"
#include "ui/UiHost.h"

namespace {
constexpr wchar_t kShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

void YieldTwice() {
  ui::DoEvents();
  ui::DoEvents();
}

std::wstring TrimBlanks(const std::wstring& text) {
  size_t b = text.find_first_not_of(L' ');
  if (b == std::wstring::npos) return L"";
  size_t e = text.find_last_not_of(L' ');
  return text.substr(b, e - b + 1);
}

// Reads a list file's lines; an empty file gives no lines. False when the file
// exists but cannot be read.
bool ReadListFile(const std::wstring& path, std::vector<std::wstring>& lines) {
  lines.clear();
  if (FileLength(path) == 0) return true;
  return ReadAnsiLines(path, lines);
}
}  // namespace

// Empties one listed folder through the scanner's user-folder mode. A folder
// that is empty, relative or a drive root is passed over: a stray line must not
// empty a whole drive or the current folder.
void FrmMain::ScanUserFolder(const std::wstring& folder) {
  if (!files::CheckPath(folder, files::PathUse::Empty)) return;
  ScanFolder(WithSlash(folder), L"*.*", 4);
}

void FrmMain::CleanUserFolders() {
  auto& s = State();
  CategoryStep step(*this, chkUserDefinedFolders);
  const std::wstring message = L"There was an error in cleaning the User defined folders\r\n";
  const std::wstring list = AppFile(L"UDFO.txt");
  if (PathExists(list)) {
    std::vector<std::wstring> lines;
    if (!ReadListFile(list, lines)) return step.Fail(message, L"The list " + list + L" could not be read.");
    if (FileLength(list) > 0) {
      ClearFoundLists();
      for (const std::wstring& raw : lines) {
        std::wstring folder = TrimBlanks(raw);
        if (folder.empty() || IsExcludedFolder(folder)) continue;
        YieldTwice();
        if (s.found.StopRequested) return step.Stop();
        ScanUserFolder(folder);
      }
      deleteFiles();
    }
  } else {
    ClearFoundLists();
    std::wstring temp = GetTempDir();
    if (!temp.empty() && !IsExcludedFolder(temp)) ScanUserFolder(temp);
    YieldTwice();
    if (s.found.StopRequested) return step.Stop();
    std::wstring windows = GetWindowsDir();
    if (!windows.empty()) {
      std::wstring windowsTemp = WithSlash(windows) + L"temp\\";
      if (PathExists(windowsTemp) && !IsExcludedFolder(windowsTemp)) ScanUserFolder(windowsTemp);
    }
    YieldTwice();
    if (s.found.StopRequested) return step.Stop();
    std::wstring appData = RegReadString(HKEY_CURRENT_USER, kShellFoldersKey, L"AppData");
    if (!appData.empty()) {
      std::wstring recent = appData + L"\\Microsoft\\Office\\Recent\\";
      if (PathExists(recent) && !IsExcludedFolder(recent)) ScanUserFolder(recent);
    }
    deleteFiles();
  }
  step.DoneWithCounts(L"User-defined folders... ");
}

void FrmMain::CleanUserFiles() {
  auto& s = State();
  CategoryStep step(*this, chkUserDefinedFiles);
  const std::wstring list = AppFile(L"UDFI.txt");
  if (PathExists(list)) {
    std::vector<std::wstring> lines;
    if (!ReadListFile(list, lines))
      return step.Fail(L"There was an error in cleaning User Defined Files\r\n",
                       L"The list " + list + L" could not be read.");
    for (const std::wstring& path : lines) {
      if (IsExcludedFolder(path)) continue;
      size_t slash = path.rfind(L'\\');
      std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
      if (IsIgnoredFile(name) || IsIgnoredExtension(path)) continue;
      // Only full paths: a relative line would name a file of the current folder.
      if (!files::CheckPath(path, files::PathUse::Name) || !PathExists(path)) continue;
      long long length = FileLength(path);
      if (length < 0) length = 0;
      if (RemoveFile(path)) {
        s.run.TotalFilesDeleted += 1;
        s.run.CategoryFilesDeleted += 1;
        s.run.TotalSpaceGained += static_cast<double>(length);
        s.run.CategoryBytesDeleted += static_cast<double>(length);
      }
    }
  }
  step.DoneWithCounts(L"User-defined files... ");
}

void FrmMain::CleanPlugins() {
  auto& s = State();
  CategoryStep step(*this, chkPlugins);
  const std::wstring message = L"There was an error in cleaning the plugins. . ";
  const std::wstring list = AppFile(L"plg.txt");
  if (PathExists(list) && FileLength(list) >= 1) {
    std::vector<std::wstring> lines;
    if (!ReadAnsiLines(list, lines)) return step.Fail(message, L"The plug-in list could not be read.");
    for (const std::wstring& line : lines) {
      YieldTwice();
      if (s.found.StopRequested) return step.Stop();
      if (line.find(plugins::kFieldSeparator) == std::wstring::npos) continue;
      std::vector<std::wstring> fields = plugins::SplitFields(line);
      const std::wstring& name = fields[1];
      // A listed name is a file of the Plugins folder, never a path leading out of it.
      if (!plugins::IsPlainPluginName(name)) continue;
      const std::wstring path = plugins::PluginsFolder() + name;
      if (!PathExists(path)) continue;
      long long enabled = 0;
      if (!plugins::ReadEnabledFlag(fields[0], enabled))
        return step.Fail(message,
                         L"The enabled flag \"" + fields[0] + L"\" of the plug-in " + name + L" is not a number.");
      if (enabled != 1) continue;
      ClearFoundLists();
      plugins::ProcessPlugin(path);
      deleteFiles();
      deleteFolders();
    }
  }
  step.DoneWithCounts(L"Plugins... ");
}
