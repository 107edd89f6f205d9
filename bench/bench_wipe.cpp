// bench_wipe: the overwrite-and-delete of a 256 MiB file (WipeFile) against the
// bare platform operation on the same file in the same process: one sequential
// pass of 64 KiB WriteFile calls over it, flushed to disk, then DeleteFileW.
// The five variants run in turn within each round, the order rotated each
// round; every run must leave the file gone. Prints each round's ratio with
// the median, min and max; asserts nothing.
//
//   bench_wipe.exe [MiB [rounds]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"

namespace {
using bench::Median;
using bench::Now;

uint64_t gSize = 256ull << 20;
constexpr size_t kBlock = 64 * 1024;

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
  for (uint64_t left = gSize; left > 0 && ok; left -= kBlock) {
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

// Makes the file, runs `run` on it and checks that it is gone; seconds, or -1
// when the run failed or left the file.
template <typename F>
double Timed(const std::wstring& path, uint64_t size, F&& run) {
  if (!MakeFile(path, size)) return -1;
  double t0 = Now();
  bool ok = run();
  double t = Now() - t0;
  if (!ok || GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    DeleteFileW(path.c_str());
    return -1;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::atoi(argv[1]) > 0) gSize = static_cast<uint64_t>(std::atoi(argv[1])) << 20;
  const int rounds = std::max(bench::kMinRounds, argc > 2 ? std::atoi(argv[2]) : 0);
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
  auto wipe = [&](uint8_t random, uint8_t rename) {
    removal.WipeRandom = random;
    removal.WipeRename = rename;
    return WipeFile(path);
  };
  enum { kPlain, kPlainValues, kZeros, kRandom, kRenamed, kVariants };
  std::vector<double> times[kVariants];
  bool failed = false;
  for (int round = 0; round < rounds; ++round) {
    double t[kVariants] = {};
    for (int turn = 0; turn < kVariants; ++turn) {
      const int v = bench::Rotated(round, turn, kVariants);
      switch (v) {
        case kPlain: t[v] = Timed(path, gSize, [&] { return PlainOverwrite(path, zeroBlock); }); break;
        case kPlainValues: t[v] = Timed(path, gSize, [&] { return PlainOverwrite(path, valueBlock); }); break;
        case kZeros: t[v] = Timed(path, gSize, [&] { return wipe(0, 0); }); break;
        case kRandom: t[v] = Timed(path, gSize, [&] { return wipe(1, 0); }); break;
        case kRenamed: t[v] = Timed(path, gSize, [&] { return wipe(1, 1); }); break;
      }
      if (t[v] < 0) {
        std::printf("  round %d: variant %d failed or left its file\n", round, v);
        failed = true;
      }
      times[v].push_back(t[v]);
    }
  }
  const uint64_t small = 64 << 10;
  double perByte = Timed(path, small, [&] { return BytePerByte(path, small); });
  RemoveDirectoryW(folder.c_str());

  auto ratios = [&](int ours, int base) {
    std::vector<double> r;
    for (size_t i = 0; i < times[ours].size(); ++i) r.push_back(times[ours][i] / times[base][i]);
    return r;
  };
  const double mib = static_cast<double>(gSize) / (1 << 20);
  printf("overwrite-and-delete of a %.0f MiB file, %d rounds, data flushed to disk each time\n", mib, rounds);
  printf("  plain write of zeros + delete     %s s\n", bench::Spread(times[kPlain], "%.3f").c_str());
  printf("  plain write of one value block    %s s\n", bench::Spread(times[kPlainValues], "%.3f").c_str());
  printf("  WipeFile, zeros                   %s s\n", bench::Spread(times[kZeros], "%.3f").c_str());
  printf("  WipeFile, random values 0..100    %s s\n", bench::Spread(times[kRandom], "%.3f").c_str());
  printf("  WipeFile, random values + rename  %s s\n", bench::Spread(times[kRenamed], "%.3f").c_str());
  printf("time ratios to the plain write of the same kind of data:\n");
  bench::PrintRatios("WipeFile, zeros:", ratios(kZeros, kPlain));
  bench::PrintRatios("WipeFile, random values:", ratios(kRandom, kPlainValues));
  bench::PrintRatios("WipeFile, random values + rename:", ratios(kRenamed, kPlainValues));
  const double perByteMib = static_cast<double>(small) / (1 << 20) / perByte;
  printf("  for comparison, one byte per write with two yields each: %.1f KiB/s (64 KiB file),"
         " %.0f times slower than WipeFile\n",
         perByteMib * 1024, (mib / Median(times[kZeros])) / perByteMib);
  if (failed) printf("SOME RUNS FAILED OR LEFT THEIR FILE: the figures do not count\n");
  return 0;
}
