// bench_zip: what adding the n-th file to a backup archive costs, for n = 1..2000
// small files. An add writes the new entry and the directory, never the archive's
// earlier entries: the bytes written per add are the file plus the directory, and
// the time stays near that of copying the same file (CopyFileW, the bare platform
// operation). Prints the figures per range of n; asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ZipArchive.h"

namespace {

constexpr int kFiles = 2000;
constexpr size_t kFileSize = 4096;

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

std::wstring Name(int i) {
  wchar_t buf[32];
  swprintf(buf, 32, L"file%04d.txt", i);
  return buf;
}

bool WriteSmall(const std::wstring& path, int seed) {
  std::string s;
  while (s.size() < kFileSize) s += "line " + std::to_string(seed * 7919 + static_cast<int>(s.size()) % 101) + "\r\n";
  s.resize(kFileSize);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &put, nullptr) && put == s.size();
  CloseHandle(h);
  return ok;
}

void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((folder + L"*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + fd.cFileName).c_str());
    } while (FindNextFileW(f, &fd));
    FindClose(f);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"sweepora_bench_zip\\";
  RemoveFolder(folder + L"copies\\");
  RemoveFolder(folder);
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"copies\\").c_str(), nullptr);
  for (int i = 1; i <= kFiles; ++i)
    if (!WriteSmall(folder + Name(i), i)) {
      printf("cannot write the source files\n");
      return 1;
    }
  const std::wstring archive = folder + L"bench.zip";

  std::vector<double> addTime(kFiles + 1), copyTime(kFiles + 1);
  std::vector<uint64_t> written(kFiles + 1), size(kFiles + 1);
  for (int i = 1; i <= kFiles; ++i) {
    const std::wstring src = folder + Name(i);
    ZipAddInfo info;
    double t0 = Now();
    bool ok = ZipArchive::AddFile(archive, src, L"bench/folder/" + Name(i), nullptr, &info);
    double t1 = Now();
    CopyFileW(src.c_str(), (folder + L"copies\\" + Name(i)).c_str(), FALSE);
    double t2 = Now();
    if (!ok) {
      printf("add %d failed\n", i);
      return 1;
    }
    addTime[i] = t1 - t0;
    copyTime[i] = t2 - t1;
    written[i] = info.bytesWritten;
    WIN32_FILE_ATTRIBUTE_DATA fad{};
    GetFileAttributesExW(archive.c_str(), GetFileExInfoStandard, &fad);
    size[i] = (static_cast<uint64_t>(fad.nFileSizeHigh) << 32) | fad.nFileSizeLow;
  }

  printf("adding file n (%zu bytes each) to one archive, n = 1..%d; copy = CopyFileW of the same file\n", kFileSize,
         kFiles);
  printf("  %-11s %12s %12s %8s %16s %16s\n", "n", "add us", "copy us", "ratio", "bytes written", "archive bytes");
  for (int start : {1, 101, 501, 1001, 1501, 1901}) {
    int end = std::min(start + 99, kFiles);
    double a = 0, c = 0, w = 0;
    for (int i = start; i <= end; ++i) {
      a += addTime[i];
      c += copyTime[i];
      w += static_cast<double>(written[i]);
    }
    int n = end - start + 1;
    printf("  %4d..%-5d %12.1f %12.1f %8.2f %16.0f %16llu\n", start, end, a / n * 1e6, c / n * 1e6, a / c, w / n,
           static_cast<unsigned long long>(size[end]));
  }
  uint64_t total = 0;
  for (int i = 1; i <= kFiles; ++i) total += written[i];
  uint64_t rewriteAll = 0;
  for (int i = 1; i <= kFiles; ++i) rewriteAll += size[i];
  printf("  all adds together wrote %llu bytes; rewriting the whole archive on every add would write %llu (%.0f times as much)\n",
         static_cast<unsigned long long>(total), static_cast<unsigned long long>(rewriteAll),
         static_cast<double>(rewriteAll) / static_cast<double>(total));

  ZipArchive zip;
  const bool readable = zip.Open(archive);
  printf("  reader: %s, %zu entries\n", readable ? "the archive reads back" : "the archive DOES NOT read back",
         zip.Entries().size());
  RemoveFolder(folder + L"copies\\");
  RemoveFolder(folder);
  return 0;
}
