#include "common/Handle.h"
#include "common/FileRemoval.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/TextHelpers.h"
#include "common/ZipArchive.h"
#include "ui/UiHost.h"

namespace {

// The overwrite pass writes this much between two yields.
constexpr size_t kWipeBlock = 64 * 1024;

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring FullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  out.resize(n);
  return out;
}

// The path a handle really refers to, links resolved; "\\?\" is taken off DOS paths.
std::wstring FinalPath(HANDLE h, DWORD volumeName) {
  std::wstring buf(MAX_PATH, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), volumeName);
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      if (volumeName == VOLUME_NAME_DOS) {
        if (buf.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + buf.substr(8);
        if (buf.compare(0, 4, L"\\\\?\\") == 0 && buf.size() >= 6 && buf[5] == L':') return buf.substr(4);
      }
      return buf;
    }
    buf.assign(n + 1, L'\0');
  }
  return {};
}

// True when the name `path` leads to a file other than the one of that name in its
// folder: a link that the file system does not report as a reparse point. Under
// Wine a Unix symbolic link looks like a plain file, and deleting, renaming or
// writing through it acts on its target. A name that cannot be confirmed counts
// as leading elsewhere.
bool ResolvesElsewhere(HANDLE h, const std::wstring& path) {
  const std::wstring full = FullPath(path);
  std::wstring target = FinalPath(h, VOLUME_NAME_DOS);
  DWORD volumeName = VOLUME_NAME_DOS;
  if (!target.empty() && SameText(target, full)) return false;
  if (target.empty()) {
    volumeName = VOLUME_NAME_NT;  // a volume without a drive letter
    target = FinalPath(h, volumeName);
    if (target.empty()) return true;
  }
  // The names differ (short names, a linked or substituted folder on the way, or a
  // link): compare with where the folder leads plus the name as the folder lists it.
  size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos) return true;
  Handle folder(CreateFileW(full.substr(0, slash + 1).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return true;
  std::wstring expected = FinalPath(folder.get(), volumeName);
  if (expected.empty()) return true;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(full.c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return true;
  FindClose(find);
  if (expected.back() != L'\\') expected.push_back(L'\\');
  return !SameText(target, expected + fd.cFileName);
}

enum class NameKind { Missing, Unavailable, Link, Redirected, Folder, File };

// One handle on the name itself (a link is opened as the link, where the system
// knows links), with the rights to reset the attributes and to delete. It shares
// everything, so it fails to open exactly where a delete would fail: the file is
// missing, or open elsewhere without delete sharing, or access is denied.
class NameHandle {
 public:
  explicit NameHandle(const std::wstring& path)
      : h_(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)) {
    if (!h_.valid()) {
      DWORD e = GetLastError();
      kind_ = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? NameKind::Missing : NameKind::Unavailable;
      return;
    }
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(h_.get(), FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h_.get(), FileStandardInfo, &standard, sizeof standard)) {
      kind_ = NameKind::Unavailable;
    } else if (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      kind_ = standard.Directory ? NameKind::Folder : NameKind::Link;
    } else if (standard.Directory) {
      kind_ = NameKind::Folder;
    } else {
      kind_ = ResolvesElsewhere(h_.get(), path) ? NameKind::Redirected : NameKind::File;
    }
  }
  NameKind kind() const { return kind_; }
  bool ResetAttributes() {
    FILE_BASIC_INFO basic{};  // zero times: unchanged
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(h_.get(), FileBasicInfo, &basic, sizeof basic) != 0;
  }
  // The name goes when the handle closes.
  bool Delete() {
    FILE_DISPOSITION_INFO disposition{TRUE};
    bool ok = SetFileInformationByHandle(h_.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
    h_.Close();
    return ok;
  }
  void Close() { h_.Close(); }

 private:
  Handle h_;
  NameKind kind_ = NameKind::Unavailable;
};

bool MoveToRecycleBin(const std::wstring& path) {
  std::wstring from = path;
  from.push_back(L'\0');  // the list of names ends in a second NUL (c_str adds it)
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // No dialog of any kind, error messages included: nothing here may wait for a person.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

// xoshiro256**: fast enough to fill the overwrite blocks byte by byte.
class Random {
 public:
  Random() {
    LARGE_INTEGER qpc{};
    QueryPerformanceCounter(&qpc);
    uint64_t x = static_cast<uint64_t>(qpc.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                 GetTickCount64() ^ reinterpret_cast<uintptr_t>(this);
    for (auto& v : s_) {  // splitmix64
      x += 0x9E3779B97F4A7C15ull;
      uint64_t z = x;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      v = z ^ (z >> 31);
    }
  }
  uint64_t Next() {
    uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

Random& Rng() {
  static Random r;
  return r;
}

// Four values from each 64-bit random number, in two passes so that the second
// (the rounding) runs without branches: well under a nanosecond per byte, less
// than writing the byte costs.
void FillWipeValues(unsigned char* p, size_t n, std::vector<uint16_t>& raw) {
  raw.resize((n + 3) & ~size_t{3});
  Random& rng = Rng();
  for (size_t i = 0; i < raw.size(); i += 4) {
    uint64_t x = rng.Next();
    std::memcpy(&raw[i], &x, sizeof x);
  }
  for (size_t i = 0; i < n; ++i) p[i] = WipeValueFromRandom(raw[i]);
}

// A uniform number in [0, 1) times 1000, rounded to three decimals (ties to even),
// as the shortest text of at most seven significant digits: "483.117", "250.5", "17".
std::wstring RandomWipeName() {
  double v = std::nearbyint(Rng().Uniform() * 1000.0 * 1000.0) / 1000.0;
  return ShortestDecimalText(v, 7);
}

bool WriteAll(HANDLE h, const unsigned char* p, size_t n) {
  while (n > 0) {
    DWORD put = 0;
    if (!WriteFile(h, p, static_cast<DWORD>(n), &put, nullptr) || put == 0) return false;
    p += put;
    n -= put;
  }
  return true;
}

}  // namespace

uint8_t WipeValueFromRandom(uint16_t r) {
  const uint32_t t = static_cast<uint32_t>(r) * 100;  // u * 100 as 16.16 fixed point
  const uint32_t up = (t + 0x8000u) >> 16;            // half rounds up...
  const uint32_t tie = (t & 0xFFFFu) == 0x8000u;
  return static_cast<uint8_t>(up - (tie & up & 1));  // ...except to an odd number
}

std::wstring ZipTimeText(const SYSTEMTIME& t) {
  wchar_t buf[32];
  swprintf(buf, 32, L"%02u%02u%04u%u%02u%u", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
  return buf;
}

void MakeZipName(const std::wstring& folder, const std::wstring& prefix) {
  State().removal.ZipFileName = folder + prefix + ZipTimeText(NowLocal()) + L".zip";
}

std::wstring ZipEntryNameForPath(const std::wstring& path) {
  std::wstring full = FullPath(path);  // resolves "." and ".." parts and "/" separators
  if (full.compare(0, 8, L"\\\\?\\UNC\\") == 0) full = L"\\\\" + full.substr(8);
  else if (full.compare(0, 4, L"\\\\?\\") == 0) full = full.substr(4);
  std::wstring rest;
  if (full.size() > 3 && full[1] == L':' && full[2] == L'\\') {
    rest = full.substr(3);
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    size_t server = full.find(L'\\', 2);
    size_t share = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
    if (share == std::wstring::npos) return {};
    rest = full.substr(share + 1);
  }
  std::replace(rest.begin(), rest.end(), L'\\', L'/');
  return rest;
}

bool ZipAddFile(const std::wstring& path) {
  const std::wstring& archive = State().removal.ZipFileName;
  if (archive.empty()) return false;
  std::wstring entry = ZipEntryNameForPath(path);
  if (entry.empty()) return false;
  return ZipArchive::AddFile(archive, path, entry);
}

bool WipeFile(const std::wstring& path) {
  // Alone on the file while it is overwritten, and only when it may be deleted afterwards.
  Handle h(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr));
  if (!h.valid()) return false;
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(h.get(), FileStandardInfo, &standard, sizeof standard) || standard.Directory)
    return false;
  auto deleteName = [&] {
    FILE_DISPOSITION_INFO disposition{TRUE};
    bool ok = SetFileInformationByHandle(h.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
    h.Close();
    return ok;
  };
  // A link's name goes; whatever it points to keeps its data.
  if (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return deleteName();
  if (ResolvesElsewhere(h.get(), path)) return false;
  // The data belongs to the other names as well: only this name goes.
  if (standard.NumberOfLinks > 1) return deleteName();

  const auto& removal = State().removal;
  uint64_t left = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  std::vector<unsigned char> block(static_cast<size_t>(std::min<uint64_t>(left, kWipeBlock)), 0);
  std::vector<uint16_t> raw;
  while (left > 0) {
    ui::DoEvents();
    if (State().found.StopRequested) return false;  // overwritten up to the previous block, name kept
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, kWipeBlock));
    if (removal.WipeRandom != 0) FillWipeValues(block.data(), n, raw);
    if (!WriteAll(h.get(), block.data(), n)) return false;
    left -= n;
  }
  // The new bytes must reach the disk before the name is gone; a delete with the
  // writes still in the cache could drop them and leave the old data on disk.
  if (!FlushFileBuffers(h.get())) return false;
  if (removal.WipeRename != 1) return deleteName();
  h.Close();
  size_t slash = path.find_last_of(L'\\');
  std::wstring renamed = path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + RandomWipeName();
  if (!MoveFileW(path.c_str(), renamed.c_str())) return false;
  return DeleteFileW(renamed.c_str()) != 0;
}

bool RemoveFile(const std::wstring& path) {
  auto& removal = State().removal;
  const uint8_t method = removal.DeleteMethod;
  if (method < 1 || method > 4) {
    removal.DeleteFailed = true;
    return false;
  }
  NameHandle name(path);
  const NameKind kind = name.kind();
  // A missing file: resetting its attributes fails, which ends the removal at once
  // without counting as a failed removal. The backup method looks at it first and
  // fails like any file it cannot read.
  if (kind == NameKind::Missing && method != 4) return false;

  bool ok = false;
  if (kind == NameKind::Link) {
    // Only the link's own name goes, in every method, never what it points to; its
    // attributes are left alone (on some systems they are the target's).
    ok = name.Delete();
  } else if (kind == NameKind::File && method != 4) {
    if (!name.ResetAttributes()) return false;
    switch (method) {
      case 1:
        ok = name.Delete();
        break;
      case 2:
        name.Close();
        ok = MoveToRecycleBin(path);
        break;
      case 3:
        name.Close();
        ok = WipeFile(path);
        break;
    }
  } else if ((kind == NameKind::File || kind == NameKind::Missing) && method == 4) {
    name.Close();  // the backup reads the file with no deleter around
    std::wstring letter = path.substr(0, 1);
    if (removal.BackupDrive.empty() || !SameText(letter, removal.BackupDrive)) {
      MakeZipName(removal.BackupFolder, letter + L"_");
      removal.BackupDrive = letter;
    }
    if (ZipAddFile(path)) {
      ++removal.BackedUpCount;
      NameHandle again(path);
      if (again.kind() == NameKind::File) {
        if (!again.ResetAttributes()) return false;
        ok = again.Delete();
      }
    }
  }
  // Anything else (open elsewhere, a folder, a name that leads to another file) fails.
  if (!ok) removal.DeleteFailed = true;
  return ok;
}
