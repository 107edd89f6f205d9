#pragma once
// The tree the scan benches walk: 20 top folders with 24 subfolders each (500
// folders), 200 empty files per folder (100,000 files), named by the bench; and
// the bare platform walk they are measured against.
#include <windows.h>

#include <string>

namespace bench {

constexpr int kTopFolders = 20;
constexpr int kSubFolders = 24;
constexpr int kFilesPerFolder = 200;

// The name of the i-th file of a folder.
using FileNameOf = std::wstring (*)(int i);

inline void MakeFiles(const std::wstring& folder, FileNameOf name, int& made) {
  CreateDirectoryW(folder.c_str(), nullptr);
  for (int i = 0; i < kFilesPerFolder; ++i) {
    HANDLE h = CreateFileW((folder + name(i)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      ++made;
    }
  }
}

// Builds the tree below `root`; returns the number of files made.
inline int BuildTree(const std::wstring& root, FileNameOf name) {
  int made = 0;
  CreateDirectoryW(root.c_str(), nullptr);
  for (int t = 0; t < kTopFolders; ++t) {
    std::wstring top = root + L"top" + std::to_wstring(t) + L"\\";
    MakeFiles(top, name, made);
    for (int s = 0; s < kSubFolders; ++s) MakeFiles(top + L"sub" + std::to_wstring(s) + L"\\", name, made);
  }
  return made;
}

// Removes the tree the bench made (it holds no links; a link met is removed, never entered).
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(folder + n + L"\\");
      else
        DeleteFileW((folder + n).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(folder.c_str());
}

// The bare platform walk: one listing per folder, `onFile(folder, data)` for
// each file, subfolders followed (links to folders are not).
template <class OnFile>
void BareWalk(const std::wstring& folder, OnFile&& onFile) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (fd.cFileName[0] == L'.' && (fd.cFileName[1] == 0 || (fd.cFileName[1] == L'.' && fd.cFileName[2] == 0)))
        continue;
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) BareWalk(folder + fd.cFileName + L"\\", onFile);
    } else {
      onFile(folder, fd);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// The bare walk that only counts the files.
inline void BareWalk(const std::wstring& folder, size_t& files) {
  BareWalk(folder, [&files](const std::wstring&, const WIN32_FIND_DATAW&) { ++files; });
}

}  // namespace bench
