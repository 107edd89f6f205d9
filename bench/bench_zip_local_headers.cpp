// bench_zip_local_headers: opening an archive whose directory is lost (a run
// killed while it wrote it: the reader finds the entries by their local headers
// and checks each one's data against its CRC) against opening the same archive
// with its directory. 50,000 and 200,000 small entries, made outside the timing.
// Each round opens both, the order swapped every round (an even number of
// rounds); prints each round's ratio (without / with directory), their median,
// min and max, and checks that both opens found every entry. The ratio should
// stay flat as the count grows: both opens are linear in the archive's size.
// Asserts nothing.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "common/ZipReader.h"

namespace {
using bench::Median;
using bench::Now;

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
void Put64(std::string& s, uint64_t v) {
  Put32(s, static_cast<uint32_t>(v));
  Put32(s, static_cast<uint32_t>(v >> 32));
}

bool WriteWhole(const std::wstring& path, const std::string& data) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put == data.size();
  CloseHandle(h);
  return ok;
}

// `count` stored entries of a few dozen bytes in 100 folders, as a backup of
// small files looks; `withDirectory` false leaves off the directory and end records.
std::string BuildArchive(uint32_t count, bool withDirectory) {
  std::string local, central;
  local.reserve(static_cast<size_t>(count) * 110);
  central.reserve(static_cast<size_t>(count) * 80);
  for (uint32_t i = 0; i < count; ++i) {
    char name[48];
    int len = snprintf(name, sizeof name, "Users/me/dir%02u/entry%06u.txt", i % 100, i);
    std::string data = "line " + std::to_string(i) + " of a small file\r\n";
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                               static_cast<uInt>(data.size())));
    uint32_t offset = static_cast<uint32_t>(local.size());
    Put32(local, 0x04034b50);
    Put16(local, 10);
    Put16(local, 0);
    Put16(local, 0);
    Put16(local, 0x4000);
    Put16(local, 0x3A65);
    Put32(local, crc);
    Put32(local, static_cast<uint32_t>(data.size()));
    Put32(local, static_cast<uint32_t>(data.size()));
    Put16(local, len);
    Put16(local, 0);
    local.append(name, len);
    local += data;
    if (!withDirectory) continue;
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 10);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x4000);
    Put16(central, 0x3A65);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(data.size()));
    Put32(central, static_cast<uint32_t>(data.size()));
    Put16(central, len);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central.append(name, len);
  }
  if (!withDirectory) return local;
  std::string end;
  const uint64_t cdOffset = local.size(), cdSize = central.size();
  if (count > 0xFFFF) {
    Put32(end, 0x06064b50);
    Put64(end, 44);
    Put16(end, 45);
    Put16(end, 45);
    Put32(end, 0);
    Put32(end, 0);
    Put64(end, count);
    Put64(end, count);
    Put64(end, cdSize);
    Put64(end, cdOffset);
    Put32(end, 0x07064b50);
    Put32(end, 0);
    Put64(end, cdOffset + cdSize);
    Put32(end, 1);
  }
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, std::min<uint32_t>(count, 0xFFFF));
  Put16(end, std::min<uint32_t>(count, 0xFFFF));
  Put32(end, static_cast<uint32_t>(cdSize));
  Put32(end, static_cast<uint32_t>(std::min<uint64_t>(cdOffset, 0xFFFFFFFFu)));
  Put16(end, 0);
  return local + central + end;
}

// Opens the archive and says how long it took; `found` gets the entries listed.
double TimeOpen(const std::wstring& path, size_t& found, bool& fromLocalHeaders) {
  ZipReader reader;
  double t0 = Now();
  bool ok = reader.Open(path);
  double t = Now() - t0;
  found = ok ? reader.Entries().size() : 0;
  fromLocalHeaders = reader.FromLocalHeaders();
  return t;
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"sweepora_bench_local_headers\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  constexpr int kRounds = 6;  // even: each order runs as often
  bool allFound = true;
  for (uint32_t n : {50000u, 200000u}) {
    const std::wstring whole = folder + L"C_1.zip", cut = folder + L"C_2.zip";
    if (!WriteWhole(whole, BuildArchive(n, true)) || !WriteWhole(cut, BuildArchive(n, false))) {
      printf("cannot write the archives\n");
      return 1;
    }
    std::vector<double> ratios, withDir, without;
    for (int round = 0; round < kRounds; ++round) {
      double tWith = 0, tWithout = 0;
      for (int k = 0; k < 2; ++k) {
        const bool cutNow = (k == 0) == (round % 2 == 0);
        size_t found = 0;
        bool fromLocal = false;
        double t = TimeOpen(cutNow ? cut : whole, found, fromLocal);
        if (found != n || fromLocal != cutNow) {
          printf("  round %d: %s listed %zu of %u entries%s\n", round + 1, cutNow ? "without directory" : "with directory",
                 found, n, fromLocal != cutNow ? " (read the wrong way)" : "");
          allFound = false;
        }
        (cutNow ? tWithout : tWith) = t;
      }
      withDir.push_back(tWith);
      without.push_back(tWithout);
      ratios.push_back(tWithout / tWith);
      printf("  %6u entries, round %d: with directory %.3f s, without %.3f s, ratio %.2f\n", n, round + 1, tWith,
             tWithout, tWithout / tWith);
    }
    printf("%6u entries: with directory %.3f s, without %.3f s (medians); ratio median %.2f min %.2f max %.2f (%d rounds)\n",
           n, Median(withDir), Median(without), Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
           *std::max_element(ratios.begin(), ratios.end()), kRounds);
    DeleteFileW(whole.c_str());
    DeleteFileW(cut.c_str());
  }
  RemoveDirectoryW(folder.c_str());
  printf(allFound ? "every open listed every entry\n" : "SOME OPENS MISSED ENTRIES\n");
  return allFound ? 0 : 1;
}
