// bench_zip: what the zip backup costs.
//
// 1. Adding 50,000 small files to one archive through the run's writer, against a
//    bare deflate-and-write of the same files: each file read, deflated at the
//    same level (raw deflate, default level) and appended to a plain file. Both
//    read the same source files, made once before any timing. The add times are
//    also shown per block of 10,000 adds: an add costs the same at 50,000 entries
//    as at 1 (no rereading or rewriting of the directory per add).
// 2. The zip deletion method (RemoveFile with DeleteMethod 4 inside a run, the
//    archive finished at the end) against the plain delete method (DeleteMethod 1)
//    on 8,000 and 40,000 small files; the files are made before each timing.
//
// Paired rounds in one process, the order turned each round; prints medians.
// Usage: bench_zip [rounds (default 5)] [adds (default 50000)] [all|adds|methods].
// Asserts nothing.
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "common/AppEnv.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"
#include "common/ZipArchive.h"

namespace {
using bench::Median;
using bench::Now;

std::string Content(int i) {
  // 1 to 4 KiB of text that compresses like a log or a cache file.
  const size_t n = 1024 + static_cast<size_t>(i * 7919 % 3072);
  std::string s;
  while (s.size() < n) s += "record " + std::to_string(i) + " field " + std::to_string(s.size() % 101) + ";\r\n";
  s.resize(n);
  return s;
}

bool WriteSmall(const std::wstring& path, const std::string& s) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &put, nullptr) && put == s.size();
  CloseHandle(h);
  return ok;
}

// 500 files to a folder, as a cache or a temp folder holds them: Wine looks a new
// name up in its whole folder, so making 40,000 files in one folder would take
// most of the bench's time (outside the timing, but still).
constexpr int kPerFolder = 500;

std::wstring SubFolder(const std::wstring& folder, int i) {
  return folder + L"d" + std::to_wstring(i / kPerFolder) + L"\\";
}

std::wstring Name(const std::wstring& folder, int i) {
  return SubFolder(folder, i) + L"f" + std::to_wstring(i) + L".log";
}

bool MakeFiles(const std::wstring& folder, int count) {
  CreateDirectoryW(folder.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    if (i % kPerFolder == 0) CreateDirectoryW(SubFolder(folder, i).c_str(), nullptr);
    if (!WriteSmall(Name(folder, i), Content(i))) return false;
  }
  return true;
}

void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((folder + L"*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolder(folder + name + L"\\");
      else DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(f, &fd));
    FindClose(f);
  }
  RemoveDirectoryW(folder.c_str());
}

// The bare operation: read each file, deflate it as the archive does, append the
// result to one plain file.
bool BareDeflateAndWrite(const std::wstring& folder, int count, const std::wstring& out) {
  HANDLE o = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (o == INVALID_HANDLE_VALUE) return false;
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> in(64 * 1024), packed(64 * 1024);
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    HANDLE h = CreateFileW(Name(folder, i).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      ok = false;
      break;
    }
    DWORD got = 0;
    ReadFile(h, in.data(), static_cast<DWORD>(in.size()), &got, nullptr);
    CloseHandle(h);
    crc32(0, in.data(), got);
    deflateReset(&zs);
    zs.next_in = in.data();
    zs.avail_in = got;
    zs.next_out = packed.data();
    zs.avail_out = static_cast<uInt>(packed.size());
    deflate(&zs, Z_FINISH);
    DWORD put = 0;
    ok = WriteFile(o, packed.data(), static_cast<DWORD>(packed.size() - zs.avail_out), &put, nullptr) != 0;
  }
  deflateEnd(&zs);
  CloseHandle(o);
  return ok;
}

// Adds every file through one writer; blockTimes gets the time of each block of
// `block` adds.
bool WriterAdds(const std::wstring& folder, int count, const std::wstring& archive, int block,
                std::vector<double>& blockTimes, uint64_t& directories) {
  ZipWriter w;
  if (!w.Open(archive)) return false;
  double start = Now();
  for (int i = 0; i < count; ++i) {
    if (!w.Add(Name(folder, i), L"bench/folder/f" + std::to_wstring(i) + L".log")) return false;
    if ((i + 1) % block == 0) {
      double t = Now();
      blockTimes.push_back(t - start);
      start = t;
    }
  }
  bool ok = w.Finish();
  directories = w.DirectoryWrites();
  return ok;
}

// RemoveFile over every file by the given method, as a run does it.
bool RemoveAll(const std::wstring& folder, int count, uint8_t method) {
  auto& s = State();
  s.removal.DeleteMethod = method;
  s.removal.BackupDrive.clear();
  s.run.RunInProgress = true;
  bool ok = true;
  for (int i = 0; i < count; ++i) ok = RemoveFile(Name(folder, i)) && ok;
  if (method == 4) ok = FinishBackupArchive() && ok;
  s.run.RunInProgress = false;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const int adds = argc > 2 ? std::max(10, atoi(argv[2])) : 50000;
  const int block = adds / 5;
  const std::string part = argc > 3 ? argv[3] : "all";
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"sweepora_bench_zip\\";
  const std::wstring sources = root + L"sources\\";
  RemoveFolder(sources);
  CreateDirectoryW(root.c_str(), nullptr);
  SetAppPathForTest(root.substr(0, root.size() - 1));
  if (part != "methods") {
    std::printf("making %d source files...\n", adds);
    if (!MakeFiles(sources, adds)) {
      std::printf("cannot write the source files\n");
      return 1;
    }

    // ---------------------------------------------------------------- 1
    std::vector<double> zipTimes, bareTimes;
    std::vector<std::vector<double>> blocks(static_cast<size_t>(5));
    uint64_t directories = 0, archiveBytes = 0, bareBytes = 0;
    const std::wstring archive = root + L"bench.zip", plain = root + L"bare.bin";
    for (int r = 0; r < rounds; ++r) {
      for (int k = 0; k < 2; ++k) {
        const bool zipTurn = (k == 0) == (r % 2 == 0);
        DeleteFileW((zipTurn ? archive : plain).c_str());
        if (zipTurn) {
          std::vector<double> b;
          double t0 = Now();
          bool ok = WriterAdds(sources, adds, archive, block, b, directories);
          zipTimes.push_back(Now() - t0);
          if (!ok) {
            std::printf("an add failed\n");
            return 1;
          }
          for (size_t j = 0; j < b.size() && j < blocks.size(); ++j) blocks[j].push_back(b[j]);
          WIN32_FILE_ATTRIBUTE_DATA fad{};
          GetFileAttributesExW(archive.c_str(), GetFileExInfoStandard, &fad);
          archiveBytes = (static_cast<uint64_t>(fad.nFileSizeHigh) << 32) | fad.nFileSizeLow;
        } else {
          double t0 = Now();
          bool ok = BareDeflateAndWrite(sources, adds, plain);
          bareTimes.push_back(Now() - t0);
          if (!ok) {
            std::printf("the bare loop failed\n");
            return 1;
          }
          WIN32_FILE_ATTRIBUTE_DATA fad{};
          GetFileAttributesExW(plain.c_str(), GetFileExInfoStandard, &fad);
          bareBytes = fad.nFileSizeLow;
        }
      }
    }
    ZipArchive check;
    const bool readable = check.Open(archive) && check.Entries().size() == static_cast<size_t>(adds);
    std::printf("\n%d adds to one archive, against a bare deflate-and-write of the same files (%d rounds, medians)\n",
                adds, rounds);
    std::printf("  archive writer   %8.3f s  (%llu bytes, %llu directories written, %s)\n", Median(zipTimes),
                static_cast<unsigned long long>(archiveBytes), static_cast<unsigned long long>(directories),
                readable ? "reads back" : "DOES NOT READ BACK");
    std::printf("  bare deflate     %8.3f s  (%llu bytes)\n", Median(bareTimes),
                static_cast<unsigned long long>(bareBytes));
    std::printf("  ratio            %8.2f\n", Median(zipTimes) / Median(bareTimes));
    std::printf("  per add, by block of %d adds (median us):", block);
    for (size_t j = 0; j < blocks.size(); ++j) std::printf(" %.1f", Median(blocks[j]) / block * 1e6);
    std::printf("\n");
    DeleteFileW(archive.c_str());
    DeleteFileW(plain.c_str());
    RemoveFolder(sources);
  }
  if (part == "adds") return 0;

  // ---------------------------------------------------------------- 2
  State().removal.BackupFolder = root + L"backup\\";
  CreateDirectoryW(State().removal.BackupFolder.c_str(), nullptr);
  std::printf("\nthe zip deletion method against plain delete (%d rounds, medians)\n", rounds);
  std::printf("  %8s %12s %12s %8s %14s\n", "files", "delete s", "zip s", "ratio", "zip us/file");
  for (int count : {8000, 40000}) {
    std::vector<double> del, zip;
    const std::wstring folder = root + L"files" + std::to_wstring(count) + L"\\";
    for (int r = 0; r < rounds; ++r) {
      for (int k = 0; k < 2; ++k) {
        const bool zipTurn = (k == 0) == (r % 2 == 0);
        RemoveFolder(folder);
        if (!MakeFiles(folder, count)) {
          std::printf("cannot write the files\n");
          return 1;
        }
        double t0 = Now();
        bool ok = RemoveAll(folder, count, zipTurn ? 4 : 1);
        (zipTurn ? zip : del).push_back(Now() - t0);
        if (!ok) {
          std::printf("a removal failed\n");
          return 1;
        }
        RemoveFolder(State().removal.BackupFolder);
        CreateDirectoryW(State().removal.BackupFolder.c_str(), nullptr);
      }
    }
    RemoveFolder(folder);
    std::printf("  %8d %12.3f %12.3f %8.2f %14.1f\n", count, Median(del), Median(zip), Median(zip) / Median(del),
                Median(zip) / count * 1e6);
  }
  RemoveFolder(State().removal.BackupFolder);
  RemoveDirectoryW(root.c_str());
  return 0;
}
