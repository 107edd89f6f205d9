// The unnecessary-file pattern test against the platform's own wildcard match
// (PathMatchSpecW) over the same names and patterns, in the same process; the
// cost per character at three name lengths, to show it grows linearly; and
// the number of heap allocations per tested name. The two are timed in turn in
// each round (the order rotated) and must match the same names. Prints each
// round's ratio with the median, min and max; asserts nothing.
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "common/ExclusionLists.h"
#include "common/ProgramState.h"

namespace {
using bench::Median;
using bench::Now;

size_t gAllocations = 0;
}

void* operator new(size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// A typical list of unnecessary-file types: only "*" and "?" so that the
// platform's matcher can take the same list.
const std::vector<std::wstring> kPatterns = {L"*.tmp", L"*.bak", L"~*.*", L"*.old", L"*.chk", L"*.gid",
                                             L"*.$$$", L"*.~*",  L"*.dmp", L"*.---", L"*.syd", L"*.?~?"};

std::vector<std::wstring> MakeNames(size_t count, size_t length) {
  std::vector<std::wstring> names;
  const wchar_t* exts[] = {L".txt", L".TMP", L".doc", L".bak", L".exe", L".dll", L".old", L".jpg"};
  for (size_t i = 0; i < count; ++i) {
    std::wstring n;
    for (size_t k = 0; n.size() + 4 < length; ++k) n.push_back(static_cast<wchar_t>(L'a' + (i * 7 + k * 13) % 26));
    n += exts[i % 8];
    names.push_back(n);
  }
  return names;
}

}  // namespace

int main() {
  State().lists.UnnecessaryPatterns = kPatterns;
  std::printf("ours and the platform's matcher timed in turn within each round, the order rotated each round;\n"
              "ratio = ours / platform per round\n");
  for (size_t length : {16u, 256u, 4096u}) {
    const size_t count = length >= 4096 ? 2000 : length >= 256 ? 20000 : 200000;
    std::vector<std::wstring> names = MakeNames(count, length);

    size_t hits = 0;
    for (const auto& n : names) hits += IsUnnecessaryFile(n);  // warm-up: compiles the list, sizes the buffers

    std::vector<double> ours, platform, ratios;
    size_t allocations = 0, platformHits = 0;
    bool differ = false;
    for (int round = 0; round < bench::kMinRounds; ++round) {
      double o = 0, p = 0;
      for (int turn = 0; turn < 2; ++turn) {
        if (bench::Rotated(round, turn, 2) == 0) {
          hits = 0;
          size_t before = gAllocations;
          double t = Now();
          for (const auto& n : names) hits += IsUnnecessaryFile(n);
          o = Now() - t;
          allocations = gAllocations - before;
        } else {
          platformHits = 0;
          double t = Now();
          for (const auto& n : names) {
            for (const auto& pattern : kPatterns) {
              if (PathMatchSpecW(n.c_str(), pattern.c_str())) {
                ++platformHits;
                break;
              }
            }
          }
          p = Now() - t;
        }
      }
      // The work happened and both matched the same names.
      if (hits == 0 || hits != platformHits) differ = true;
      ours.push_back(o / static_cast<double>(count) * 1e9);
      platform.push_back(p / static_cast<double>(count) * 1e9);
      ratios.push_back(o / p);
    }
    std::printf("names of %zu characters (%zu names, %zu matches):\n", length, count, hits);
    std::printf("  ours %s ns/name (%.3f ns/char), platform %s ns/name, %.3f allocations per name\n",
                bench::Spread(ours, "%.1f").c_str(), Median(ours) / static_cast<double>(length),
                bench::Spread(platform, "%.1f").c_str(), static_cast<double>(allocations) / static_cast<double>(count));
    bench::PrintRatios("ours / platform:", ratios);
    if (differ) std::printf("  THE TWO MATCHERS DID NOT MATCH THE SAME NAMES (ours %zu, platform %zu)\n", hits,
                            platformHits);
  }
  return 0;
}
