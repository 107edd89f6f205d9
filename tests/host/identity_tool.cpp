// identity_tool: the removal and restore steps the host check of file identity
// drives inside its Wine prefix, each with a pause at the moment a hostile user
// would act: the tool writes GATE\ready and waits for GATE\go (made by the host
// check once it has swapped or mounted), so the race happens every time.
//
//   identity_tool remove METHOD ROOT GATE     walks ROOT as a scan does, pauses,
//                                             then removes every file found by
//                                             METHOD (1-4) with the walk's records
//   identity_tool bare METHOD FILE            removes FILE with no record
//   identity_tool restore ARCHIVE COUNT GATE  restores the backup ARCHIVE over
//                                             existing files, pausing after COUNT
//                                             entries
// Each prints one line a host check reads ("removed N", "refused N: reason...",
// the restore's closing message); exit 0, or 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"
#include "options/BackupArchives.h"
#include "options/CUnZip.h"

namespace {

std::wstring Wide(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? static_cast<size_t>(n - 1) : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  return out;
}

// Says it is ready and waits (at most ten minutes) for the host check's go.
void Pause(const std::wstring& gate) {
  HANDLE h = CreateFileW((gate + L"\\ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  for (int i = 0; i < 12000 && GetFileAttributesW((gate + L"\\go").c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
}

struct RestorePause {
  int after = 0;
  int seen = 0;
  std::wstring gate;
  void OnCancel(const std::wstring&, bool&) {
    if (seen++ == after) Pause(gate);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "remove" && argc == 5) {
    State().removal.DeleteMethod = static_cast<uint8_t>(std::atoi(argv[2]));
    const std::wstring root = Wide(argv[3]), gate = Wide(argv[4]);
    State().removal.BackupFolder = gate + L"\\backup\\";
    CreateDirectoryW(State().removal.BackupFolder.c_str(), nullptr);
    std::vector<std::wstring> paths;
    std::vector<files::Seen> seen;
    files::WalkTree(root, [&](const files::Listed& e) {
      if (!e.IsFolder()) {
        paths.push_back(e.path);
        seen.push_back(e.seen);
      }
      return files::Visit::Continue;
    });
    Pause(gate);
    const auto results = RemoveFiles(
        paths.size(), [&](size_t i) { return RemovalItem{&paths[i], &seen[i]}; }, [](size_t) { return true; });
    FinishBackupArchive();
    size_t removed = 0;
    std::map<std::wstring, size_t> refused;
    for (const BatchRemoval& r : results) {
      if (r.removed) ++removed;
      else ++refused[files::RefusalText(r.outcome.why)];
    }
    std::printf("found %zu removed %zu\n", paths.size(), removed);
    for (const auto& [why, n] : refused) std::printf("refused %zu: %ls\n", n, why.c_str());
    return 0;
  }
  if (command == "bare" && argc == 4) {
    State().removal.DeleteMethod = static_cast<uint8_t>(std::atoi(argv[2]));
    RemovalOutcome outcome;
    if (RemoveFile(Wide(argv[3]), nullptr, false, &outcome)) std::printf("removed 1\n");
    else std::printf("refused 1: %ls\n", files::RefusalText(outcome.why));
    return 0;
  }
  if (command == "restore" && argc == 5) {
    cUnZip unzip;
    unzip.ZipFile(Wide(argv[2]));
    unzip.UseFolderNames(true);
    unzip.OverwriteExisting(true);
    unzip.Directory();
    RestorePause pause;
    pause.after = std::atoi(argv[3]);
    pause.gate = Wide(argv[4]);
    unzip.Cancel.Bind<&RestorePause::OnCancel>(&pause);
    unzip.Unzip();
    const std::wstring text = DescribeRestore(unzip).text;
    std::printf("restored %d of %d\n%ls\n", unzip.Counts().restored, unzip.FileCount(),
                text.substr(0, text.find(L'\n')).c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: identity_tool remove METHOD ROOT GATE | bare METHOD FILE | restore ARCHIVE COUNT GATE\n");
  return 2;
}
