// protected_tool: the file layer's check of a folder to empty, asked inside the
// Wine prefix of the host check of protected folders, whose drive letters and
// mounts only that check makes. One line for each path given:
//   "refused<TAB>PATH<TAB>WHY" or "allowed<TAB>PATH"
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "common/FileLayer.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) {
    std::fprintf(stderr, "usage: protected_tool FOLDER...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const files::PathCheck check = files::CheckPath(argv[i], files::PathUse::Empty);
    if (check)
      std::printf("allowed\t%ls\n", argv[i]);
    else
      std::printf("refused\t%ls\t%ls\n", argv[i], check.why.c_str());
  }
  LocalFree(argv);
  return 0;
}
