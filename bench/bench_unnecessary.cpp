// The unnecessary-file pattern test against the platform's own wildcard match
// (PathMatchSpecW) over the same names and patterns, in the same process; the
// cost per character at three name lengths, to show it grows linearly; and
// the number of heap allocations per tested name. Prints figures; asserts nothing.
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
  std::printf("%-8s %14s %14s %8s %14s %16s\n", "length", "ours ns/name", "platform ns", "ratio", "ours ns/char",
              "allocs per name");
  for (size_t length : {16u, 256u, 4096u}) {
    const size_t count = length >= 4096 ? 2000 : length >= 256 ? 20000 : 200000;
    std::vector<std::wstring> names = MakeNames(count, length);

    size_t hits = 0;
    for (const auto& n : names) hits += IsUnnecessaryFile(n);  // warm-up: compiles the list, sizes the buffers

    double best = 1e30;
    size_t allocations = 0;
    for (int round = 0; round < 5; ++round) {
      hits = 0;
      size_t before = gAllocations;
      double t = Now();
      for (const auto& n : names) hits += IsUnnecessaryFile(n);
      best = std::min(best, Now() - t);
      allocations = gAllocations - before;
    }

    double platformBest = 1e30;
    size_t platformHits = 0;
    for (int round = 0; round < 5; ++round) {
      platformHits = 0;
      double t = Now();
      for (const auto& n : names) {
        for (const auto& p : kPatterns) {
          if (PathMatchSpecW(n.c_str(), p.c_str())) {
            ++platformHits;
            break;
          }
        }
      }
      platformBest = std::min(platformBest, Now() - t);
    }

    double ours = best / static_cast<double>(count) * 1e9;
    double theirs = platformBest / static_cast<double>(count) * 1e9;
    std::printf("%-8zu %14.1f %14.1f %8.3f %14.3f %16.3f   (matches: ours %zu, platform %zu)\n", length, ours, theirs,
                ours / theirs, ours / static_cast<double>(length),
                static_cast<double>(allocations) / static_cast<double>(count), hits, platformHits);
  }
  return 0;
}
