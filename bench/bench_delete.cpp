// deleteFiles with plain delete against a bare DeleteFileW loop over the same
// number of files, in the same process. Prints the ratio; asserts nothing.
#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/FrmMain.h"
#include "common/AppEnv.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"

namespace {
constexpr int kFiles = 20000;

std::wstring MakeFiles(const std::wstring& dir) {
  CreateDirectoryW(dir.c_str(), nullptr);
  for (int i = 0; i < kFiles; ++i) {
    std::wstring p = dir + L"\\f" + std::to_wstring(i) + L".tmp";
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD w;
    WriteFile(h, "data", 4, &w, nullptr);
    CloseHandle(h);
  }
  return dir;
}

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}
}  // namespace

int main() {
  CoInitialize(nullptr);
  std::wstring root = L"C:\\swbench_delete";
  CreateDirectoryW(root.c_str(), nullptr);
  SetAppPathForTest(root);
  FrmMain& main = frmMain();
  State().removal.DeleteMethod = 1;

  double bare = 0, ours = 0, removeOnly = 0;
  for (int round = 0; round < 1; ++round) {
    std::wstring a = MakeFiles(root + L"\\bare");
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFiles; ++i) DeleteFileW((a + L"\\f" + std::to_wstring(i) + L".tmp").c_str());
    bare += Seconds(t0);

    std::wstring c = MakeFiles(root + L"\\remove");
    auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFiles; ++i) RemoveFile(c + L"\\f" + std::to_wstring(i) + L".tmp");
    removeOnly += Seconds(t2);

    std::wstring b = MakeFiles(root + L"\\ours");
    State().found.FoundFiles.clear();
    for (int i = 0; i < kFiles; ++i) State().found.FoundFiles.push_back(b + L"\\f" + std::to_wstring(i) + L".tmp");
    auto t1 = std::chrono::steady_clock::now();
    main.deleteFiles();
    ours += Seconds(t1);
  }
  std::printf("deleteFiles (plain delete, %d files): %.3f s; bare DeleteFileW loop: %.3f s; ratio %.2f\n", kFiles,
              ours, bare, ours / bare);
  std::printf("RemoveFile alone: %.3f s (ratio %.2f)\n", removeOnly, removeOnly / bare);
  std::printf("files counted: %d\n", State().run.TotalFilesDeleted);
  RemoveDirectoryW((root + L"\\bare").c_str());
  RemoveDirectoryW((root + L"\\ours").c_str());
  RemoveDirectoryW((root + L"\\remove").c_str());
  ui::FormInstance<FrmMain>::Release();
  return 0;
}
