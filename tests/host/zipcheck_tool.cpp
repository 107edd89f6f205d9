// Small helper for the host-side checks: writes backup archives and removes files
// under Wine, so that the host's own tools can look at the results.
//
//   zipcheck_tool make FOLDER ARCHIVE      files of every kind, added in separate calls
//   zipcheck_tool big FOLDER ARCHIVE       one sparse file of more than 4 GiB (zip64 sizes)
//   zipcheck_tool offsets FOLDER ARCHIVE   a file added after 4 GiB of archive (zip64 offsets)
//   zipcheck_tool remove PATH METHOD BACKUPFOLDER
//                                          RemoveFile by that DeleteMethod
//   zipcheck_tool run FOLDER ARCHIVE KILLED
//                                          150 files through one writer (checkpoints at 64
//                                          and 128, a stop at 100); KILLED gets the archive's
//                                          bytes as they were after 130 adds
//   zipcheck_tool repair ARCHIVE FILE      repairs ARCHIVE and adds FILE as "added.txt"
// Prints what it did; exits 0 when every step went as expected, else 1.
#include <windows.h>
#include <shellapi.h>

#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/FileRemoval.h"
#include "common/ProgramState.h"
#include "common/ZipArchive.h"

namespace {

// Converts a wide path or name to UTF-8 for printf; empty text returns at once because a
// zero-length conversion would report failure rather than a size of zero.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Creates each parent folder of path, one prefix at a time up to each backslash; starting at index
// 3 skips a drive root such as "C:\", and folders that already exist just make CreateDirectoryW
// fail quietly.
void MakeFolders(const std::wstring& path) {
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  MakeFolders(path);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // An empty file skips WriteFile, so put stays 0 and still matches the size of 0, which makes an
  // empty write succeed.
  bool ok = bytes.empty() || WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
  return ok && put == bytes.size();
}

// Writes seven files of different kinds (200000 bytes of repetitive text, 300000 bytes of seeded
// noise, an empty file, files with attributes, non-ASCII names) and adds each in its own call,
// then checks that the archive reader lists exactly seven entries.
int Make(const std::wstring& folder, const std::wstring& archive) {
  std::string text;
  while (text.size() < 200000) text += "a line of text that compresses well " + std::to_string(text.size() % 13) + "\n";
  text.resize(200000);
  std::string noise(300000, '\0');
  std::mt19937 g(42);
  for (auto& c : noise) c = static_cast<char>(g());
  struct File {
    std::wstring name;
    std::string data;
    DWORD attributes;
  };
  const std::vector<File> files = {
      {L"plain.txt", text, 0},
      {L"sub\\deep\\noise.bin", noise, 0},
      {L"empty.dat", "", 0},
      {L"hidden_readonly.txt", "hidden and read-only", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
      {L"system.ini", "[system]", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN},
      {L"\u0391\u03b8\u03ae\u03bd\u03b1 \u6771\u4eac.txt", "greek and cjk name", 0},
      {L"caf\u00e9.txt", "a name the ANSI code page holds", 0},
  };
  // Set before any add, since ZipAddFile below is given only the source path.
  State().removal.ZipFileName = archive;
  int failures = 0;
  for (const auto& f : files) {
    std::wstring path = folder + L"\\" + f.name;
    // Clears attributes left by an earlier run: CREATE_ALWAYS is refused over an existing hidden
    // or read-only file, so without this a second run could not rewrite those files.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!WriteFileBytes(path, f.data)) {
      printf("cannot write %s\n", Utf8(path).c_str());
      return 1;
    }
    if (f.attributes) SetFileAttributesW(path.c_str(), f.attributes);
    bool ok = ZipAddFile(path);  // one call per file: the archive grows each time
    printf("add %s: %s\n", Utf8(f.name).c_str(), ok ? "ok" : "FAILED");
    if (!ok) ++failures;
  }
  ZipArchive zip;
  if (!zip.Open(archive)) {
    printf("our reader cannot open the archive (%d)\n", static_cast<int>(zip.LastError()));
    return 1;
  }
  printf("entries: %zu\n", zip.Entries().size());
  return failures == 0 && zip.Entries().size() == files.size() ? 0 : 1;
}

// The file is 4 GiB + 12345 bytes, with "start" at offset 0 and "end" written to the last three
// bytes, so its size exceeds 32 bits while almost nothing is written in between.
int Big(const std::wstring& folder, const std::wstring& archive) {
  // More than 4 GiB, almost all of it a hole: markers at both ends.
  const std::wstring path = folder + L"\\big.bin";
  MakeFolders(path);
  const LONGLONG size = (4LL << 30) + 12345;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD put = 0;
  WriteFile(h, "start", 5, &put, nullptr);
  LARGE_INTEGER at;
  at.QuadPart = size - 3;
  SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  WriteFile(h, "end", 3, &put, nullptr);
  CloseHandle(h);
  ZipError e = ZipError::None;
  ZipAddInfo info;
  DWORD t0 = GetTickCount();
  bool ok = ZipArchive::AddFile(archive, path, L"big/big.bin", &e, &info);
  printf("add big.bin (%lld bytes): %s (error %d) in %lu ms, zip64 end records %d\n", size, ok ? "ok" : "FAILED",
         static_cast<int>(e), GetTickCount() - t0, info.zip64 ? 1 : 0);
  // The source file is deleted whether or not the add worked, so no multi-gigabyte file stays
  // behind.
  DeleteFileW(path.c_str());
  if (!ok) return 1;
  ZipArchive zip;
  if (!zip.Open(archive) || zip.Entries().size() != 1) return 1;
  printf("listed size %llu, packed %llu\n", static_cast<unsigned long long>(zip.Entries()[0].size),
         static_cast<unsigned long long>(zip.Entries()[0].packedSize));
  // Passes only if the listed size is the full 64-bit size, which fails if the size was cut to 32
  // bits.
  return zip.Entries()[0].size == static_cast<uint64_t>(size) ? 0 : 1;
}

// Appends v as a little-endian integer of the given byte width, the byte order ZIP records use.
void Put(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// An archive whose only entry is stored by hand: more than 4 GiB of zeros that are
// a hole in the file. The file added after it lies beyond 4 GiB, so its header
// offset and the directory's offset need the zip64 fields.
int Offsets(const std::wstring& folder, const std::wstring& archive) {
  // n is 4 GiB + 1000 zeros; the CRC is fed in 1 MiB chunks, so the loop runs 4097 times and the
  // last step covers only 1000 bytes.
  const uint64_t n = (4ULL << 30) + 1000;
  std::string zeros(1 << 20, '\0');
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t left = n; left > 0;) {
    uInt step = static_cast<uInt>(left < zeros.size() ? left : zeros.size());
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), step);
    left -= step;
  }
  const std::string name = "hole.bin";
  // The zip64 extra field: its header ID 1 and a 16-byte body holding the uncompressed and
  // compressed sizes, both n, since the entry is stored.
  std::string extra;
  Put(extra, 1, 2);
  Put(extra, 16, 2);
  Put(extra, n, 8);
  Put(extra, n, 8);
  std::string local;
  Put(local, 0x04034b50, 4);
  Put(local, 45, 2);
  Put(local, 0, 2);
  Put(local, 0, 2);
  Put(local, 0, 2);
  Put(local, 0x21, 2);
  Put(local, crc, 4);
  // 0xFFFFFFFF in both 32-bit size fields tells readers to take the sizes from the zip64 extra
  // field.
  Put(local, 0xFFFFFFFF, 4);
  Put(local, 0xFFFFFFFF, 4);
  Put(local, name.size(), 2);
  Put(local, extra.size(), 2);
  local += name + extra;
  std::string central;
  Put(central, 0x02014b50, 4);
  Put(central, (14 << 8) | 45, 2);
  Put(central, 45, 2);
  Put(central, 0, 2);
  Put(central, 0, 2);
  Put(central, 0, 2);
  Put(central, 0x21, 2);
  Put(central, crc, 4);
  Put(central, 0xFFFFFFFF, 4);
  Put(central, 0xFFFFFFFF, 4);
  Put(central, name.size(), 2);
  Put(central, extra.size(), 2);
  // Six zero bytes cover the comment length, starting disk and internal attributes; then the
  // external attributes and the local header offset, which is 0 because this entry starts the
  // archive.
  Put(central, 0, 6);
  Put(central, 0, 4);
  Put(central, 0, 4);
  central += name + extra;
  // The directory sits right after the entry's data, so its offset is already past 4 GiB.
  const uint64_t cdOffset = local.size() + n;
  const uint64_t recordAt = cdOffset + central.size();
  std::string end = central;
  // The zip64 end record; 44 counts the bytes after its own size field.
  Put(end, 0x06064b50, 4);
  Put(end, 44, 8);
  Put(end, 45, 2);
  Put(end, 45, 2);
  Put(end, 0, 8);
  Put(end, 1, 8);
  Put(end, 1, 8);
  Put(end, central.size(), 8);
  Put(end, cdOffset, 8);
  // The zip64 locator points at recordAt, where the zip64 end record begins.
  Put(end, 0x07064b50, 4);
  Put(end, 0, 4);
  Put(end, recordAt, 8);
  Put(end, 1, 4);
  Put(end, 0x06054b50, 4);
  Put(end, 0, 4);
  Put(end, 1, 2);
  Put(end, 1, 2);
  Put(end, central.size(), 4);
  // 0xFFFFFFFF in the classic end record's directory offset sends readers to the zip64 records.
  Put(end, 0xFFFFFFFF, 4);
  Put(end, 0, 2);
  MakeFolders(archive);
  HANDLE h = CreateFileW(archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD put = 0;
  WriteFile(h, local.data(), static_cast<DWORD>(local.size()), &put, nullptr);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(cdOffset);
  // Only the header and the records after the data are written; seeking past the data leaves the n
  // bytes in between unwritten, and they read back as zeros, matching the CRC computed above.
  SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  WriteFile(h, end.data(), static_cast<DWORD>(end.size()), &put, nullptr);
  CloseHandle(h);

  const std::wstring after = folder + L"\\after.txt";
  if (!WriteFileBytes(after, "added after four gibibytes")) return 1;
  ZipError e = ZipError::None;
  ZipAddInfo info;
  bool ok = ZipArchive::AddFile(archive, after, L"after.txt", &e, &info);
  printf("add after.txt: %s (error %d), zip64 end records %d\n", ok ? "ok" : "FAILED", static_cast<int>(e),
         info.zip64 ? 1 : 0);
  ZipArchive zip;
  std::string data;
  if (!ok || !zip.Open(archive) || zip.Entries().size() != 2 || !zip.Extract(1, data)) return 1;
  printf("after.txt at offset %llu: \"%s\"\n", static_cast<unsigned long long>(zip.Entries()[1].localHeaderOffset),
         data.c_str());
  // Passes only if the new entry's header offset is beyond 32 bits, so the writer had to use the
  // zip64 offset fields.
  return data == "added after four gibibytes" && zip.Entries()[1].localHeaderOffset > 0xFFFFFFFFULL ? 0 : 1;
}

// Always exits 0; the outcome is judged from the printed flags, read from program state after
// RemoveFile.
int Remove(const std::wstring& path, int method, const std::wstring& backupFolder) {
  auto& r = State().removal;
  r.DeleteMethod = static_cast<uint8_t>(method);
  r.BackupFolder = backupFolder;
  bool removed = RemoveFile(path);
  printf("removed=%d failed=%d backedup=%d\n", removed ? 1 : 0, r.DeleteFailed ? 1 : 0, r.BackedUpCount);
  return 0;
}

// Entry i's data is at least 100 + 13*i bytes (100 for the first, 2037 for the 150th), so sizes
// grow with each entry.
std::string RunFileData(int i) {
  std::string s = "file " + std::to_string(i) + "\n";
  while (s.size() < static_cast<size_t>(100 + i * 13)) s += "line " + std::to_string(s.size() % 37) + "\n";
  return s;
}

bool CopyBytes(const std::wstring& from, const std::wstring& to) {
  // FILE_SHARE_WRITE lets this read succeed while the writer in Run still holds the archive open.
  HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(in);
  return WriteFileBytes(to, bytes);
}

int Run(const std::wstring& folder, const std::wstring& archive, const std::wstring& killed) {
  ZipWriter w;
  ZipError e = ZipError::None;
  MakeFolders(archive);
  if (!w.Open(archive, &e)) {
    printf("cannot open %s (%d)\n", Utf8(archive).c_str(), static_cast<int>(e));
    return 1;
  }
  for (int i = 0; i < 150; ++i) {
    const std::wstring name = L"run/f" + std::to_wstring(i) + L".txt";
    const std::wstring path = folder + L"\\f" + std::to_wstring(i) + L".txt";
    if (!WriteFileBytes(path, RunFileData(i)) || !w.Add(path, name, &e)) {
      printf("add %d failed (%d)\n", i, static_cast<int>(e));
      return 1;
    }
    // After the hundredth add the writer checkpoints, standing in for a stop in the middle of the
    // run.
    if (i + 1 == 100 && !w.Checkpoint()) return 1;  // a stop
    // The copy is taken after 130 adds, between two adds, which is exactly what a kill at that
    // moment would leave on disk.
    if (i + 1 == 130 && !CopyBytes(archive, killed)) return 1;  // a kill now leaves this
  }
  if (!w.Finish()) return 1;
  printf("150 entries, %llu directories written\n", static_cast<unsigned long long>(w.DirectoryWrites()));
  return 0;
}

int Repair(const std::wstring& archive, const std::wstring& file) {
  ZipWriter w;
  ZipError e = ZipError::None;
  if (!w.Open(archive, &e)) {
    printf("cannot open %s (%d)\n", Utf8(archive).c_str(), static_cast<int>(e));
    return 1;
  }
  printf("repaired=%d entries=%llu\n", w.Repaired() ? 1 : 0, static_cast<unsigned long long>(w.EntryCount()));
  if (!WriteFileBytes(file, "added after the repair\n") || !w.Add(file, L"added.txt", &e)) return 1;
  // Exits 0 only if the archive really needed a repair and the added entry was finished; an
  // archive opened as it was counts as a failure.
  return w.Finish() && w.Repaired() ? 0 : 1;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // Unbuffered output, so each printed line reaches the host check even if the tool dies in the
  // middle of a step.
  setvbuf(stdout, nullptr, _IONBF, 0);
  // Each command needs its exact argument count; any other command line falls through to the usage
  // message and exit code 2.
  if (argc == 4 && std::wstring(argv[1]) == L"make") return Make(argv[2], argv[3]);
  if (argc == 4 && std::wstring(argv[1]) == L"big") return Big(argv[2], argv[3]);
  if (argc == 4 && std::wstring(argv[1]) == L"offsets") return Offsets(argv[2], argv[3]);
  if (argc == 5 && std::wstring(argv[1]) == L"remove") return Remove(argv[2], _wtoi(argv[3]), argv[4]);
  if (argc == 5 && std::wstring(argv[1]) == L"run") return Run(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::wstring(argv[1]) == L"repair") return Repair(argv[2], argv[3]);
  printf("usage: zipcheck_tool make|big|offsets FOLDER ARCHIVE | remove PATH METHOD BACKUPFOLDER | run FOLDER ARCHIVE "
         "KILLED | repair ARCHIVE FILE\n");
  return 2;
}
