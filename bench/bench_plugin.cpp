// A plug-in file entry collecting by pattern against a bare FindFirstFileExW
// walk of the same tree, in the same process: 100,000 empty files in 500
// folders, built in the temp folder and removed afterwards. Paired rounds with
// the order rotated, each run checked to find what it found first; prints each
// round's ratio with the median, min and max; asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "BenchTree.h"
#include "common/FileScanner.h"
#include "common/ProgramState.h"
#include "plugins/PluginProcessing.h"
#include "plugins/PluginWildcard.h"

namespace {
using bench::BareWalk;
using bench::BuildTree;
using bench::RemoveTree;
using bench::Now;

constexpr int kRounds = 7;

std::wstring FileName(int i) { return L"file" + std::to_wstring(i) + (i % 4 == 0 ? L".log" : L".dat"); }

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"sweepora_bench_plugin\\";
  const std::wstring entryFolder = root.substr(0, root.size() - 1);
  RemoveTree(root);
  double t0 = Now();
  int made = BuildTree(root, &FileName);
  std::printf("tree: %d files in %d folders, built in %.2f s\n", made, bench::kTopFolders * (1 + bench::kSubFolders), Now() - t0);

  auto collect = [&](const wchar_t* spec, bool deleteSubfolders) {
    return [&, spec, deleteSubfolders] {
      ClearFoundLists();
      plugins::CollectPluginFiles(entryFolder, deleteSubfolders, true, spec);
      return State().found.FoundFiles.size();
    };
  };
  struct Variant {
    const char* label;
    std::function<size_t()> run;
    std::vector<double> times;
  };
  std::vector<Variant> variants = {
      {"bare FindFirstFileExW walk", [&] {
         size_t files = 0;
         BareWalk(root, files);
         return files;
       }},
      {"plug-in entry, recurse, *.log", collect(L"*.log", false)},
      {"plug-in entry, recurse + subfolders, *.*", collect(L"*.*", true)},
      {"plug-in entry, recurse, fi[l]e#*.?og", collect(L"fi[l]e#*.?og", false)},
  };
  // Warm-up; what each variant finds then, it must find every round.
  std::vector<size_t> found;
  for (auto& v : variants) {
    found.push_back(v.run());
    std::printf("  %-44s found %zu\n", v.label, found.back());
  }
  bool faults = found[0] != static_cast<size_t>(made);
  std::vector<std::vector<double>> ratios(variants.size());
  for (int round = 0; round < kRounds; ++round) {
    std::vector<double> t(variants.size());
    for (size_t k = 0; k < variants.size(); ++k) {
      const size_t i = static_cast<size_t>(bench::Rotated(round, static_cast<int>(k), static_cast<int>(variants.size())));
      double start = Now();
      size_t n = variants[i].run();
      t[i] = Now() - start;
      variants[i].times.push_back(t[i]);
      if (n != found[i] || n == 0) faults = true;
    }
    for (size_t i = 0; i < variants.size(); ++i) ratios[i].push_back(t[i] / t[0]);
  }
  std::printf("\ntimes: median [min - max] over %d rounds; ratios to the bare walk of the same round\n", kRounds);
  for (size_t i = 0; i < variants.size(); ++i) {
    std::printf("  %-44s %s s\n", variants[i].label, bench::Spread(variants[i].times, "%.4f").c_str());
    if (i) bench::PrintRatios("", ratios[i], i == 1 ? 1.3 : 0);
  }
  if (faults) std::printf("SOME RUNS DID NOT FIND WHAT THEY SHOULD: the figures do not count\n");

  // The wildcard alone on a name built to make a backtracking matcher blow up.
  std::wstring name(4000, L'a');
  const int kMatches = 2000;
  t0 = Now();
  int hits = 0;
  for (int i = 0; i < kMatches; ++i) hits += plugins::FileSpecMatches(L"*a*a*a*a*b", name);
  double perMatch = (Now() - t0) / kMatches;
  std::printf("*a*a*a*a*b on 4,000 a's: %.1f us per name (%d matches)\n", perMatch * 1e6, hits);
  std::wstring shortName(400, L'a');
  t0 = Now();
  for (int i = 0; i < kMatches; ++i) hits += plugins::FileSpecMatches(L"*a*a*a*a*b", shortName);
  double perShort = (Now() - t0) / kMatches;
  std::printf("*a*a*a*a*b on   400 a's: %.1f us per name (10x the name: %.1fx the time)\n", perShort * 1e6,
              perMatch / perShort);

  ClearFoundLists();
  RemoveTree(root);
  return 0;
}
