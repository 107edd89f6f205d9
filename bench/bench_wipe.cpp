// bench_wipe: the overwrite-and-delete of a 256 MiB file (WipeFile) against the
// bare platform operation on the same file in the same process: one sequential
// pass of 64 KiB WriteFile calls over it, flushed to disk, then DeleteFileW.
// Prints times, speeds and ratios; asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"

namespace {
using bench::Now;

constexpr uint64_t kSize = 256ull << 20;
constexpr size_t kBlock = 64 * 1024;
constexpr int kRounds = 3;

bool MakeFile(const std::wstring& path, uint64_t size) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::vector<char> block(1 << 20, 'x');
  bool ok = true;
  for (uint64_t left = size; left > 0 && ok;) {
    DWORD n = static_cast<DWORD>(std::min<uint64_t>(left, block.size())), put = 0;
    ok = WriteFile(h, block.data(), n, &put, nullptr) && put == n;
    left -= n;
  }
  ok = FlushFileBuffers(h) && ok;
  CloseHandle(h);
  return ok;
}

// The bare operation: one block written over and over the same file, flushed,
// then the delete.
bool PlainOverwrite(const std::wstring& path, const std::vector<char>& block) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (uint64_t left = kSize; left > 0 && ok; left -= kBlock) {
    DWORD put = 0;
    ok = WriteFile(h, block.data(), kBlock, &put, nullptr) && put == kBlock;
  }
  ok = FlushFileBuffers(h) && ok;
  CloseHandle(h);
  return DeleteFileW(path.c_str()) && ok;
}

// The pass as it used to be: one byte per write, two yields per byte (timed on a
// small file only, for the comparison).
bool BytePerByte(const std::wstring& path, uint64_t size) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const char zero = 0;
  bool ok = true;
  for (uint64_t i = 0; i < size && ok; ++i) {
    MSG msg;
    for (int y = 0; y < 2; ++y)
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    DWORD put = 0;
    ok = WriteFile(h, &zero, 1, &put, nullptr) && put == 1;
  }
  ok = FlushFileBuffers(h) && ok;
  CloseHandle(h);
  return DeleteFileW(path.c_str()) && ok;
}

template <typename F>
double Best(const std::wstring& path, uint64_t size, F&& run, int rounds = kRounds) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    if (!MakeFile(path, size)) return -1;
    double t0 = Now();
    bool ok = run();
    double t = Now() - t0;
    if (!ok) return -1;
    best = std::min(best, t);
  }
  return best;
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"sweepora_bench_wipe\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring path = folder + L"victim.bin";
  auto& removal = State().removal;

  // Zeros, and one block of random values 0..100 repeated: storage that treats
  // zero pages specially shows here, and each wipe is set against its own kind.
  const std::vector<char> zeroBlock(kBlock, 0);
  std::vector<char> valueBlock(kBlock);
  uint32_t x = 12345;
  for (auto& c : valueBlock) c = static_cast<char>(WipeValueFromRandom(static_cast<uint16_t>((x = x * 1664525u + 1013904223u) >> 16)));
  double plain = Best(path, kSize, [&] { return PlainOverwrite(path, zeroBlock); });
  double plainValues = Best(path, kSize, [&] { return PlainOverwrite(path, valueBlock); });
  removal.WipeRandom = 0;
  removal.WipeRename = 0;
  double zeros = Best(path, kSize, [&] { return WipeFile(path); });
  removal.WipeRandom = 1;
  double random = Best(path, kSize, [&] { return WipeFile(path); });
  removal.WipeRename = 1;
  double renamed = Best(path, kSize, [&] { return WipeFile(path); });
  const uint64_t small = 64 << 10;
  double perByte = Best(path, small, [&] { return BytePerByte(path, small); }, 1);
  RemoveDirectoryW(folder.c_str());

  const double mib = static_cast<double>(kSize) / (1 << 20);
  printf("overwrite-and-delete of a %.0f MiB file, best of %d, data flushed to disk each time\n", mib, kRounds);
  printf("  plain write of zeros + delete     %8.3f s  %8.1f MiB/s\n", plain, mib / plain);
  printf("  plain write of one value block    %8.3f s  %8.1f MiB/s\n", plainValues, mib / plainValues);
  auto row = [&](const char* what, double t, double base) {
    printf("  %-33s %8.3f s  %8.1f MiB/s  speed ratio to the plain write %.2f\n", what, t, mib / t, base / t);
  };
  row("WipeFile, zeros", zeros, plain);
  row("WipeFile, random values 0..100", random, plainValues);
  row("WipeFile, random values + rename", renamed, plainValues);
  const double perByteMib = static_cast<double>(small) / (1 << 20) / perByte;
  printf("  for comparison, one byte per write with two yields each: %.1f KiB/s (64 KiB file),"
         " %.0f times slower than WipeFile\n",
         perByteMib * 1024, (mib / zeros) / perByteMib);
  return 0;
}
