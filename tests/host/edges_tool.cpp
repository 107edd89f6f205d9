// edges_tool: the restore step the host check of the platform's hidden edges
// drives inside its Wine prefix (the restore has no hidden run of its own).
//
//   edges_tool restore ROOT ENTRY TEXT   restores TEXT as the archive entry ENTRY
//                                        ("a/b/c.txt") below the drive root ROOT
//                                        ("C:\"); exit 0 restored, 3 refused
#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "common/RestoreWriter.h"

namespace {

std::wstring Wide(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? static_cast<size_t>(n - 1) : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  return out;
}

int Refused(restore::Refusal why) {
  std::printf("refused: %ls\n", restore::RefusalText(why));
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[1]) != "restore") {
    std::fprintf(stderr, "usage: edges_tool restore ROOT ENTRY TEXT\n");
    return 2;
  }
  const std::wstring root = Wide(argv[2]);
  const std::string text = argv[4];
  std::wstring relative;
  if (!restore::CheckEntryName(Wide(argv[3]), relative)) return Refused(restore::Refusal::BadName);
  restore::RestoreFile file;
  restore::Refusal why = restore::Refusal::None;
  if (!file.Prepare(root, relative, &why) || !file.Begin(&why)) return Refused(why);
  if (!file.Write(reinterpret_cast<const unsigned char*>(text.data()), text.size())) return Refused(restore::Refusal::Write);
  restore::FileTimes times;
  GetSystemTimeAsFileTime(&times.modified);
  times.accessed = times.created = times.modified;
  const uint32_t crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  if (!file.Commit(text.size(), crc, times, FILE_ATTRIBUTE_NORMAL, &why)) return Refused(why);
  std::printf("restored\n");
  return 0;
}
