// bench_restore: a restore from a backup archive (cUnZip::Unzip: checked names,
// checked folders, a new file written under its own name, CRC and size check,
// file times) against the bare work of the same restore: zlib inflate of the
// same entries straight into their files with CreateFileW/WriteFile. Two
// archives: 2,000 files of 4 KiB and 2,000 of 64 KiB (small files), and one file
// of 256 MiB. Each round runs both, the order swapped every round (an even number
// of rounds); after each run, outside the timing, every restored file is read
// back and compared with what was archived. Prints each round's ratio (ours /
// bare: 1.0 means as fast as bare), their median, min and max, and the peak
// working set. Then the archive contents window's listing of 25,000, 50,000 and
// 100,000 entries, per entry. Asserts nothing.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "common/ZipArchive.h"
#include "common/ZipReader.h"
#include "options/CUnZip.h"
#include "options/FrmUnzip.h"

namespace {
using bench::Now;
using bench::Median;

size_t PeakWorkingSetMiB() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return 0;
  return pmc.PeakWorkingSetSize >> 20;
}

// Text with some variety, so that deflate works as on real files (about 3:1).
std::string Content(size_t n, unsigned seed) {
  std::string s;
  s.reserve(n + 64);
  unsigned x = seed * 2654435761u + 1;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += "record " + std::to_string(x % 100000) + " value " + std::to_string((x >> 8) % 977) + "\r\n";
  }
  s.resize(n);
  return s;
}

bool WriteWhole(const std::wstring& path, const std::string& data) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put == data.size();
  CloseHandle(h);
  return ok;
}

// Writes `size` bytes of Content in pieces of 1 MiB, so that building the big
// archive does not raise the peak working set that the restore is judged by.
bool WriteInChunks(const std::wstring& path, size_t size, unsigned seed) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    std::string piece = Content(std::min<size_t>(size - done, 1 << 20), seed + static_cast<unsigned>(done >> 20));
    DWORD put = 0;
    ok = WriteFile(h, piece.data(), static_cast<DWORD>(piece.size()), &put, nullptr) && put == piece.size();
    done += piece.size();
  }
  CloseHandle(h);
  return ok;
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((folder + L"*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(folder + name + L"\\");
      else DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(f, &fd));
    FindClose(f);
  }
  RemoveDirectoryW(folder.c_str());
}

void MakeDirs(const std::wstring& path) {
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

// The bare restore: for each entry, inflate from the archive straight into its file.
bool BareRestore(const std::wstring& archive, const std::wstring& outRoot) {
  ZipReader z;
  if (!z.Open(archive)) return false;
  HANDLE a = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (a == INVALID_HANDLE_VALUE) return false;
  std::vector<unsigned char> in(256 * 1024), out(256 * 1024);
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  bool ok = true;
  for (const ZipReaderEntry& e : z.Entries()) {
    if (e.isFolder) continue;
    std::wstring target = outRoot + e.folder + (e.folder.empty() ? L"" : L"\\") + e.fileName;
    HANDLE t = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (t == INVALID_HANDLE_VALUE) {
      MakeDirs(target);
      t = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (t == INVALID_HANDLE_VALUE) {
        ok = false;
        break;
      }
    }
    unsigned char local[30];
    LARGE_INTEGER pos;
    pos.QuadPart = static_cast<LONGLONG>(e.localHeaderOffset);
    DWORD got = 0;
    SetFilePointerEx(a, pos, nullptr, FILE_BEGIN);
    ReadFile(a, local, 30, &got, nullptr);
    pos.QuadPart += 30 + (local[26] | (local[27] << 8)) + (local[28] | (local[29] << 8));
    SetFilePointerEx(a, pos, nullptr, FILE_BEGIN);
    uint64_t left = e.packedSize;
    inflateReset(&zs);
    int r = Z_OK;
    while (left > 0 || zs.avail_in > 0) {
      if (zs.avail_in == 0) {
        DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, in.size()));
        ReadFile(a, in.data(), want, &got, nullptr);
        left -= got;
        zs.next_in = in.data();
        zs.avail_in = got;
      }
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      r = e.method == 8 ? inflate(&zs, Z_NO_FLUSH) : Z_OK;
      if (e.method == 0) {  // stored: copy
        size_t n = zs.avail_in;
        memcpy(out.data(), zs.next_in, n);
        zs.avail_in = 0;
        zs.avail_out = static_cast<uInt>(out.size() - n);
      }
      DWORD put = 0;
      DWORD have = static_cast<DWORD>(out.size() - zs.avail_out);
      if (have) WriteFile(t, out.data(), have, &put, nullptr);
      if (r == Z_STREAM_END) break;
      if (r != Z_OK && r != Z_BUF_ERROR) break;
    }
    CloseHandle(t);
  }
  inflateEnd(&zs);
  CloseHandle(a);
  return ok;
}

bool OurRestore(const std::wstring& archive) {
  cUnZip u;
  u.ZipFile(archive);
  u.Directory();
  u.OverwriteExisting(true);
  u.UseFolderNames(true);
  return u.Unzip();
}

// The name of the i-th file below a root, as BuildArchive makes it.
std::wstring FileName(int i) {
  wchar_t name[32];
  swprintf(name, 32, L"d%02d\\f%05d.txt", i % 20, i);
  return name;
}

// Builds the archive `archiveName` in `folder` from `count` files of `size` bytes
// placed under `sourceRoot` (a path below C:\), entries named as the backup names them.
std::wstring BuildArchive(const std::wstring& folder, const std::wstring& sourceRoot, int count, size_t size,
                          const wchar_t* archiveName) {
  std::wstring archive = folder + archiveName;
  DeleteFileW(archive.c_str());
  MakeDirs(sourceRoot);
  for (int i = 0; i < count; ++i) {
    std::wstring path = sourceRoot + FileName(i);
    MakeDirs(path);
    if (!WriteInChunks(path, size, static_cast<unsigned>(i))) return {};
    std::wstring entry = path.substr(3);
    std::replace(entry.begin(), entry.end(), L'\\', L'/');
    if (!ZipArchive::AddFile(archive, path, entry)) return {};
  }
  RemoveTree(sourceRoot);
  return archive;
}

// Reads every file back and compares it with what WriteInChunks wrote; the
// number of files that differ or are missing.
int CountWrong(const std::wstring& root, int count, size_t size) {
  int wrong = 0;
  std::vector<char> got(1 << 20);
  for (int i = 0; i < count; ++i) {
    HANDLE h = CreateFileW((root + FileName(i)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      ++wrong;
      continue;
    }
    bool same = true;
    for (size_t done = 0; same && done < size;) {
      std::string piece = Content(std::min<size_t>(size - done, 1 << 20), static_cast<unsigned>(i) + static_cast<unsigned>(done >> 20));
      DWORD read = 0;
      same = ReadFile(h, got.data(), static_cast<DWORD>(piece.size()), &read, nullptr) && read == piece.size() &&
             memcmp(got.data(), piece.data(), piece.size()) == 0;
      done += piece.size();
    }
    DWORD extra = 0;
    if (same && ReadFile(h, got.data(), 1, &extra, nullptr) && extra != 0) same = false;
    CloseHandle(h);
    if (!same) ++wrong;
  }
  return wrong;
}

void BenchRestore(const char* label, const std::wstring& archive, const std::wstring& sourceRoot,
                  const std::wstring& bareRoot, int count, size_t size, int rounds) {
  std::vector<double> ours, bare, ratios;
  int wrong = 0;
  for (int round = 0; round < rounds; ++round) {
    RemoveTree(sourceRoot);
    RemoveTree(bareRoot);
    double tOurs = 0, tBare = 0;
    for (int k = 0; k < 2; ++k) {
      bool oursFirst = (round % 2) == 0;
      bool runOurs = (k == 0) == oursFirst;
      double t0 = Now();
      bool ok = runOurs ? OurRestore(archive) : BareRestore(archive, bareRoot);
      double t = Now() - t0;
      if (!ok) printf("  (%s restore reported a failure)\n", runOurs ? "our" : "bare");
      // Outside the timing: every file is there with the archived bytes.
      wrong += CountWrong(runOurs ? sourceRoot : bareRoot + sourceRoot.substr(3), count, size);
      (runOurs ? tOurs : tBare) = t;
    }
    ours.push_back(tOurs);
    bare.push_back(tBare);
    ratios.push_back(tOurs / tBare);
    printf("  %s, round %d (%s first): ours %.3f s, bare %.3f s, ours/bare %.2f\n", label, round + 1,
           round % 2 == 0 ? "ours" : "bare", tOurs, tBare, tOurs / tBare);
  }
  printf("%-22s ours %8.3f s   bare %8.3f s (medians)   ours/bare median %.2f min %.2f max %.2f (%d rounds)   "
         "peak working set %zu MiB%s\n",
         label, Median(ours), Median(bare), Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
         *std::max_element(ratios.begin(), ratios.end()), rounds, PeakWorkingSetMiB(),
         wrong ? "   FILES WRONG OR MISSING" : "   content checked");
  if (wrong) printf("  %d restored files were wrong or missing\n", wrong);
}

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// An archive of `count` empty stored entries in 100 folders, written directly.
bool BuildListing(const std::wstring& path, uint32_t count) {
  std::string local, central;
  for (uint32_t i = 0; i < count; ++i) {
    char name[32];
    int len = snprintf(name, sizeof name, "dir%02u/entry%06u.txt", i % 100, i);
    uint32_t offset = static_cast<uint32_t>(local.size());
    Put32(local, 0x04034b50);
    Put16(local, 10);
    Put16(local, 0);
    Put16(local, 0);
    Put16(local, 0);
    Put16(local, 0x3A65);
    Put32(local, 0);
    Put32(local, 0);
    Put32(local, 0);
    Put16(local, len);
    Put16(local, 0);
    local.append(name, len);
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 10);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x3A65);
    Put32(central, 0);
    Put32(central, 0);
    Put32(central, 0);
    Put16(central, len);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central.append(name, len);
  }
  std::string end;
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, count > 0xFFFF ? 0xFFFF : count);
  Put16(end, count > 0xFFFF ? 0xFFFF : count);
  Put32(end, static_cast<uint32_t>(central.size()));
  Put32(end, static_cast<uint32_t>(local.size()));
  Put16(end, 0);
  if (count > 0xFFFF) {
    // zip64 end records for the entry count.
    std::string z64;
    uint64_t cdOffset = local.size(), cdSize = central.size(), at = local.size() + central.size();
    Put32(z64, 0x06064b50);
    Put32(z64, 44);
    Put32(z64, 0);
    Put16(z64, 45);
    Put16(z64, 45);
    Put32(z64, 0);
    Put32(z64, 0);
    Put32(z64, count);
    Put32(z64, 0);
    Put32(z64, count);
    Put32(z64, 0);
    Put32(z64, static_cast<uint32_t>(cdSize));
    Put32(z64, 0);
    Put32(z64, static_cast<uint32_t>(cdOffset));
    Put32(z64, 0);
    Put32(z64, 0x07064b50);
    Put32(z64, 0);
    Put32(z64, static_cast<uint32_t>(at));
    Put32(z64, 0);
    Put32(z64, 1);
    end = z64 + end;
  }
  return WriteWhole(path, local + central + end);
}

}  // namespace

int main() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring base = temp;
  if (base.size() < 3 || (base[0] != L'C' && base[0] != L'c')) {
    printf("the temporary folder is not on C:\n");
    return 1;
  }
  base[0] = L'C';
  const std::wstring folder = base + L"sweepora_bench_restore\\";
  RemoveTree(folder);
  MakeDirs(folder);

  const std::wstring tinyRoot = folder + L"tiny\\", smallRoot = folder + L"small\\", bigRoot = folder + L"big\\";
  printf("building the archives...\n");
  std::wstring tiny = BuildArchive(folder, tinyRoot, 2000, 4 * 1024, L"C_3.zip");
  std::wstring small = BuildArchive(folder, smallRoot, 2000, 64 * 1024, L"C_1.zip");
  std::wstring big = BuildArchive(folder, bigRoot, 1, 256u << 20, L"C_2.zip");
  if (tiny.empty() || small.empty() || big.empty()) {
    printf("cannot build the archives\n");
    return 1;
  }
  printf("peak working set after building: %zu MiB\n", PeakWorkingSetMiB());
  // The bare restore writes below its own root, under the same relative paths.
  BenchRestore("2,000 x 4 KiB", tiny, tinyRoot, folder + L"bare_tiny\\", 2000, 4 * 1024, 6);
  BenchRestore("2,000 x 64 KiB", small, smallRoot, folder + L"bare_small\\", 2000, 64 * 1024, 6);
  BenchRestore("1 x 256 MiB", big, bigRoot, folder + L"bare_big\\", 1, 256u << 20, 2);

  for (uint32_t n : {25000u, 50000u, 100000u}) {
    std::wstring path = folder + L"C_list" + std::to_wstring(n) + L".zip";
    if (!BuildListing(path, n)) return 1;
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
      FrmUnzip window;
      window.ZipPath = path;
      double t0 = Now();
      window.Load();
      double t = Now() - t0;
      if (window.lvwZip.ListItems.Count() != static_cast<int>(n)) printf("  (listed %d)\n", window.lvwZip.ListItems.Count());
      window.Discard();
      times.push_back(t);
    }
    double m = Median(times);
    printf("list %6u entries          %8.3f s   %.2f us per entry\n", n, m, m * 1e6 / n);
  }
  RemoveTree(folder);
  return 0;
}
