#include "common/Handle.h"
#include "common/FileRemoval.h"

#include <shellapi.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/TextHelpers.h"
#include "common/ZipArchive.h"
#include "common/FileLayer.h"
#include "common/FileLayerMounts.h"
#include "ui/UiHost.h"

namespace {

// The overwrite pass writes this much between two yields.
constexpr size_t kWipeBlock = 64 * 1024;
// The unit in which a sparse file's data is found by reading: one page of the
// file system, so a page written is a page already allocated.
constexpr size_t kWipePage = 4096;


std::wstring FullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  out.resize(n);
  return out;
}

// What a file is, whatever its name: its volume and file index.
struct FileIdentity {
  DWORD volume = 0;
  uint64_t index = 0;
  bool known = false;
  bool operator==(const FileIdentity& o) const { return known && o.known && volume == o.volume && index == o.index; }
};

FileIdentity IdentityOf(HANDLE h) {
  FileIdentity id;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return id;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.known = id.index != 0;
  return id;
}

// The file that the literal name opens now (never through a link), or none.
FileIdentity IdentityAt(const std::wstring& literal) {
  Handle h(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return h.valid() ? IdentityOf(h.get()) : FileIdentity{};
}

// Whether the folder also holds a name that differs from the file's own only in
// letter case (a case-sensitive folder can). A lookup by name may then answer
// with either, and a name deleted for good could not be given back while its
// twin stands. The name itself asks only for the exact file, so one character
// of it becomes a wildcard: the listing then compares every entry. The file
// itself always matches the pattern, so a listing that fails tells nothing:
// such a file is not handed to the shell either.
enum class Twin { None, Found, Unknown };

Twin CaseTwinOf(const std::wstring& literal) {
  const size_t slash = literal.find_last_of(L'\\');
  const std::wstring name = literal.substr(slash + 1);
  std::wstring pattern = name;
  bool cased = false;
  for (wchar_t& c : pattern) {
    wchar_t upper = c, lower = c;
    CharUpperBuffW(&upper, 1);
    CharLowerBuffW(&lower, 1);
    if (upper != lower) {
      c = L'?';
      cased = true;
      break;
    }
  }
  if (!cased) return Twin::None;  // no letter that has another case: no twin possible
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileExW((literal.substr(0, slash + 1) + pattern).c_str(), FindExInfoBasic, &fd,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return Twin::Unknown;
  Twin twin = Twin::None;
  do {
    const std::wstring_view other = fd.cFileName;
    if (other != name && other.size() == name.size() &&
        CompareStringOrdinal(other.data(), static_cast<int>(other.size()), name.data(), static_cast<int>(name.size()),
                             TRUE) == CSTR_EQUAL)
      twin = Twin::Found;
  } while (twin == Twin::None && FindNextFileW(find, &fd));
  FindClose(find);
  return twin;
}

RecycleGuardHook& TestGuardHook() {
  static RecycleGuardHook hook;
  return hook;
}

// The recycle bin keeps its promise: a file the bin cannot take (a drive without
// a bin, a bin that is full or missing) must stay where it is, never be deleted
// for good. The shell reports both outcomes alike, so a second name (a hard link
// beside the file) keeps the data while the shell works. Afterwards the file is
// looked for by what it is, not by its name: when its name no longer opens that
// same file, the bin has it if the second name still shares it with another (the
// bin's copy), and otherwise the second name is put back under the old one. The
// second name goes again in every outcome.
bool MoveToRecycleBin(const std::wstring& path, const std::wstring& literal, const FileIdentity& identity,
                      files::Refusal& why) {
  // The shell takes plain paths and would drop a trailing dot or blank of any
  // part, which then names the look-alike: such a name is never handed to it.
  for (size_t i = 0; i < path.size(); ++i) {
    const bool endOfPart = i + 1 == path.size() || path[i + 1] == L'\\';
    if (endOfPart && (path[i] == L'.' || path[i] == L' ') && i > 0 && path[i - 1] != L'\\' &&
        !(path[i] == L'.' && path[i - 1] == L'.' && (i < 2 || path[i - 2] == L'\\'))) {
      why = files::Refusal::BadName;
      return false;
    }
  }
  // The shell's file operation takes no path past MAX_PATH (under Wine a longer
  // one crashes it); such a file stays where it is.
  if (path.size() >= MAX_PATH) {
    why = files::Refusal::TooLongForBin;
    return false;
  }
  if (!identity.known) {
    why = files::Refusal::NotRecycled;  // nothing to tell afterwards whether it went
    return false;
  }
  switch (CaseTwinOf(literal)) {
    case Twin::None:
      break;
    case Twin::Found:
      why = files::Refusal::CaseTwin;
      return false;
    case Twin::Unknown:
      why = files::Refusal::Failed;  // the folder could not be listed: a twin cannot be ruled out
      return false;
  }
  const size_t slash = literal.find_last_of(L'\\');
  const std::wstring guard = literal.substr(0, slash + 1) + L"~swpr" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(GetTickCount64()) + L".keep";
  if (!CreateHardLinkW(guard.c_str(), literal.c_str(), nullptr)) {
    why = files::Refusal::NotRecycled;  // no second name possible: not safe to hand to the shell
    return false;
  }
  // The file's names, the second one included: a move into the bin keeps
  // their number, a delete for good takes one away. (A file with other hard
  // links elsewhere would otherwise look as if the bin held it.)
  auto linksNow = [&]() -> DWORD {
    Handle g(CreateFileW(guard.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_STANDARD_INFO standard{};
    if (g.valid() && IdentityOf(g.get()) == identity &&
        GetFileInformationByHandleEx(g.get(), FileStandardInfo, &standard, sizeof standard))
      return standard.NumberOfLinks;
    return 0;
  };
  if (TestGuardHook()) TestGuardHook()(literal, guard);
  const DWORD linksBefore = linksNow();
  // The shell acts by name: it is handed the name only while the name and the
  // second name both hold the file that was checked. Otherwise (the name was
  // swapped before or after the link was made, or the second name cannot be
  // opened) the name may lead to a file the user did not choose.
  if (linksBefore == 0 || IdentityAt(literal) != identity) {
    if (linksBefore == 1) MoveFileExW(guard.c_str(), literal.c_str(), 0);  // its last name: back, or kept
    else files::DeleteFileNow(guard);  // not the file, or the file keeps another name
    why = files::Refusal::NotRecycled;
    return false;
  }
  std::wstring from = path;
  from.push_back(L'\0');  // the list of names ends in a second NUL (c_str adds it)
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // No dialog of any kind, error messages included: nothing here may wait for a person.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
  SHFileOperationW(&op);
  const DWORD links = linksNow();
  // Whatever the shell answered: the file went when its own name no longer opens it.
  const bool stillThere = IdentityAt(literal) == identity;
  if (!stillThere && linksBefore >= 2 && links == linksBefore) {
    files::DeleteFileNow(guard);  // the bin holds the data under its own name
    return true;
  }
  // Deleted for good: the second name takes the old one back. Should even that
  // fail (a new file took the name meanwhile), the data is kept under it.
  if (!stillThere) MoveFileExW(guard.c_str(), literal.c_str(), 0);
  else files::DeleteFileNow(guard);
  why = files::Refusal::NotRecycled;
  return false;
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
  // A full path is taken as it stands (a trailing dot or blank is part of the
  // name); only anything else is made full first.
  auto needsResolving = [](const std::wstring& p) {
    if (files::Literal(p).empty() || p.find(L'/') != std::wstring::npos) return true;
    for (size_t i = 0; (i = p.find(L"\\.", i)) != std::wstring::npos; ++i) {
      size_t end = i + 2;
      if (end < p.size() && p[end] == L'.') ++end;
      if (end == p.size() || p[end] == L'\\') return true;
    }
    return false;
  };
  std::wstring full = needsResolving(path) ? FullPath(path) : path;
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

namespace {

// The run's backup archive, open from its first backup to the end of the run.
ZipWriter& RunArchive() {
  static ZipWriter writer;
  return writer;
}

// Adds one file to the run's archive, opening it (or the next one, when the drive
// changed) first. Within a run the archive stays open and its directory is
// written at checkpoints and by FinishBackupArchive; outside a run nobody would
// finish it, so each backup leaves it complete.
bool AddToRunArchive(const std::wstring& archive, HANDLE source, const std::wstring& entry) {
  ZipWriter& writer = RunArchive();
  if (writer.IsOpen() && writer.Path() != archive) writer.Finish();
  if (!writer.IsOpen() && !writer.Open(archive)) return false;
  bool ok = writer.AddOpenFile(source, entry);
  if (!State().run.RunInProgress) ok = writer.Finish() && ok;
  return ok;
}

}  // namespace

bool FinishBackupArchive() { return RunArchive().Finish(); }

std::wstring UsableBackupFolder(const std::wstring& configured) {
  if (!files::Literal(configured).empty()) return configured.back() == L'\\' ? configured : configured + L"\\";
  return AppPath() + L"\\Backup\\";
}

bool ZipAddFile(const std::wstring& path) {
  const std::wstring& archive = State().removal.ZipFileName;
  if (archive.empty()) return false;
  std::wstring entry = ZipEntryNameForPath(path);
  if (entry.empty()) return false;
  return ZipArchive::AddFile(archive, path, entry);
}

namespace {

bool MarkForDelete(HANDLE h) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Only a read-only file needs its attributes reset before it can go; the others
// keep theirs (one call less per file).
bool ClearReadOnly(HANDLE h, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  FILE_BASIC_INFO basic{};  // zero times: unchanged
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

// One stretch of the file that holds data on the disk.
struct Range {
  uint64_t offset;
  uint64_t length;
};

// The stretches of the file the overwrite must reach: the allocated ranges where
// the platform names them (a sparse file's holes hold no data and writing them
// would allocate the whole apparent length), the whole file where it is fully
// allocated. `sparse` is set when neither holds (Wine: no range query, and less
// allocated than the length): the overwrite then finds the data by reading.
void DataRanges(HANDLE h, uint64_t length, uint64_t allocated, std::vector<Range>& out, bool& sparse) {
  out.clear();
  sparse = false;
  if (length == 0) return;
  FILE_ALLOCATED_RANGE_BUFFER query{};
  query.FileOffset.QuadPart = 0;
  query.Length.QuadPart = static_cast<LONGLONG>(length);
  std::vector<FILE_ALLOCATED_RANGE_BUFFER> got(64);
  for (;;) {
    DWORD bytes = 0;
    const BOOL ok = DeviceIoControl(h, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, got.data(),
                                    static_cast<DWORD>(got.size() * sizeof got[0]), &bytes, nullptr);
    const DWORD error = ok ? 0 : GetLastError();
    if (!ok && error != ERROR_MORE_DATA) break;
    const size_t n = bytes / sizeof got[0];
    for (size_t i = 0; i < n; ++i) {
      const uint64_t at = static_cast<uint64_t>(got[i].FileOffset.QuadPart);
      const uint64_t len = static_cast<uint64_t>(got[i].Length.QuadPart);
      if (at < length && len > 0) out.push_back({at, std::min(len, length - at)});
    }
    if (ok) return;
    if (n == 0) break;  // no progress: do not loop
    const uint64_t next = static_cast<uint64_t>(got[n - 1].FileOffset.QuadPart + got[n - 1].Length.QuadPart);
    if (next >= length) return;
    query.FileOffset.QuadPart = static_cast<LONGLONG>(next);
    query.Length.QuadPart = static_cast<LONGLONG>(length - next);
  }
  out.clear();
  sparse = allocated < length;
  out.push_back({0, length});
}

// True when all `n` bytes are zero.
bool AllZero(const unsigned char* p, size_t n) {
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if (v) return false;
  }
  for (; n; ++p, --n)
    if (*p) return false;
  return true;
}

// The name was given up before the first byte: a stop or a failure takes that
// back, so the file stays under its own name, as it was when nothing is written.
void KeepName(HANDLE h, const std::wstring& literal, bool renamed) {
  FILE_DISPOSITION_INFO keep{FALSE};
  SetFileInformationByHandle(h, FileDispositionInfo, &keep, sizeof keep);
  if (renamed) files::RenameOpenFile(h, literal);
}

// Overwrites through the open handle (zeros, or WipeRandom's values), yielding and
// testing StopRequested before each block, and deletes it through the same handle.
// The name goes first: the rename to a random name in its folder (when WipeRename
// is exactly 1) and the delete are asked for before the first byte is written, so
// a file that cannot go keeps its content. Only data is overwritten: the holes of
// a sparse file stay holes, so the drive never grows by more than one block.
bool WipeThroughHandle(HANDLE h, const std::wstring& literal, uint64_t length, uint64_t allocated,
                       files::Refusal& why) {
  const auto& removal = State().removal;
  bool renamed = false;
  if (removal.WipeRename == 1) {
    size_t slash = literal.find_last_of(L'\\');
    if (!files::RenameOpenFile(h, literal.substr(0, slash + 1) + RandomWipeName())) {
      why = files::Refusal::Failed;
      return false;
    }
    renamed = true;
  }
  if (!MarkForDelete(h)) {
    if (renamed) files::RenameOpenFile(h, literal);
    why = files::Refusal::InUse;
    return false;
  }
  std::vector<Range> ranges;
  bool sparse = false;
  DataRanges(h, length, allocated, ranges, sparse);
  std::vector<unsigned char> block(static_cast<size_t>(std::min<uint64_t>(length, kWipeBlock)), 0);
  std::vector<unsigned char> old(sparse ? block.size() : 0);
  std::vector<uint16_t> raw;
  auto failWith = [&](files::Refusal r) {
    KeepName(h, literal, renamed);
    why = r;
    return false;
  };
  for (const Range& range : ranges) {
    uint64_t at = range.offset;
    const uint64_t end = range.offset + range.length;
    while (at < end) {
      ui::DoEvents();
      if (State().found.StopRequested) return failWith(files::Refusal::Stopped);  // overwritten up to the previous block
      const size_t n = static_cast<size_t>(std::min<uint64_t>(end - at, kWipeBlock));
      if (removal.WipeRandom != 0) FillWipeValues(block.data(), n, raw);
      if (!sparse) {
        if ((at == range.offset && !files::SeekTo(h, at)) || !files::WriteAll(h, block.data(), n))
          return failWith(files::Refusal::Failed);
      } else {
        // No range query here: a page that reads as zeros holds nothing to
        // overwrite and may be a hole, so only the others are written.
        if (!files::ReadAt(h, at, old.data(), n)) return failWith(files::Refusal::Failed);
        for (size_t page = 0; page < n; page += kWipePage) {
          const size_t len = std::min(kWipePage, n - page);
          if (AllZero(old.data() + page, len)) continue;
          if (!files::SeekTo(h, at + page) || !files::WriteAll(h, block.data() + page, len))
            return failWith(files::Refusal::Failed);
        }
      }
      at += n;
    }
  }
  // The new bytes must reach the disk before the name is gone; a delete with the
  // writes still in the cache could drop them and leave the old data on disk.
  if (!FlushFileBuffers(h)) return failWith(files::Refusal::Failed);
  return true;
}

files::Refusal FromOpenError(DWORD e) {
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return files::Refusal::Missing;
  if (e == ERROR_INVALID_NAME || e == ERROR_BAD_PATHNAME || e == ERROR_FILENAME_EXCED_RANGE)
    return files::Refusal::BadName;
  return files::Refusal::InUse;
}

}  // namespace

bool WipeFile(const std::wstring& path) {
  const uint8_t method = State().removal.DeleteMethod;
  State().removal.DeleteMethod = 3;
  RemovalOutcome outcome;
  bool ok = RemoveFile(path, nullptr, false, &outcome);
  State().removal.DeleteMethod = method;
  return ok;
}

namespace {

// One file on its way out: opened on its literal name and checked by
// everything but the mount table, which is read once the handle is open (one
// reading serves every file opened before it began), then removed.
struct Opened {
  HANDLE h = INVALID_HANDLE_VALUE;
  uint64_t openedAt = 0;  // files::MountClock() once the handle was open
  std::wstring literal;
  std::wstring finalPath;
  DWORD attributes = 0;
  FILE_STANDARD_INFO standard{};
  bool listed = false;
  uint64_t seenVolume = 0;
  RemovalOutcome out;
  bool failed = false;
  bool removed = false;
  bool ready = false;  // waits for Finish; otherwise removed/out/failed are final

  Opened() = default;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  Opened(Opened&& o) noexcept { *this = std::move(o); }
  Opened& operator=(Opened&& o) noexcept {
    if (this != &o) {
      Close();
      h = o.h;
      o.h = INVALID_HANDLE_VALUE;
      openedAt = o.openedAt;
      literal = std::move(o.literal);
      finalPath = std::move(o.finalPath);
      attributes = o.attributes;
      standard = o.standard;
      listed = o.listed;
      seenVolume = o.seenVolume;
      out = o.out;
      failed = o.failed;
      removed = o.removed;
      ready = o.ready;
    }
    return *this;
  }
  ~Opened() { Close(); }
  void Close() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
};

// What a file that goes frees: nothing while another name still holds its data
// (a hard link elsewhere), and no more than its allocation (a sparse or
// compressed file holds less than its length).
uint64_t FreedBytes(const FILE_STANDARD_INFO& standard) {
  if (standard.NumberOfLinks > 1) return 0;
  const uint64_t length = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  const uint64_t allocated = static_cast<uint64_t>(std::max<LONGLONG>(standard.AllocationSize.QuadPart, 0));
  return std::min(length, allocated);
}

// The first stage of a removal by `method`: opens the file and makes every check
// but the mount table's. A failure (anything but a file already gone, which the
// backup too counts as one) sets `failed`; nothing else of the program's state
// is touched, so plain deletes may run on several threads at once.
Opened OpenChecked(uint8_t method, const std::wstring& path, const files::Seen* seen, bool unchanged) {
  Opened o;
  auto fail = [&](files::Refusal why) {
    o.out.why = why;
    o.failed = true;
    o.Close();
    return std::move(o);
  };
  if (method < 1 || method > 4) return fail(files::Refusal::Failed);
  o.literal = files::Literal(path);
  if (o.literal.empty()) return fail(files::Refusal::BadName);

  // One handle on the name itself, never through a link. The overwrite is alone on
  // the file; the backup lets only readers (its own reader) share it; the others
  // share everything, so the open fails exactly where a delete would.
  DWORD access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (method == 3) {
    access |= GENERIC_WRITE | FILE_READ_DATA;  // reading finds the data of a sparse file
    share = 0;
  } else if (method == 4) {
    access |= FILE_READ_DATA;  // the backup reads the file through this handle
    share = FILE_SHARE_READ;
  }
  o.h = CreateFileW(o.literal.c_str(), access, share, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (o.h == INVALID_HANDLE_VALUE) {
    files::Refusal why = FromOpenError(GetLastError());
    // A file that is already gone is no failed removal, except for the backup,
    // which fails like any file it cannot read.
    if (why == files::Refusal::Missing && method != 4) {
      o.out.why = why;
      return o;
    }
    return fail(why);
  }
  o.openedAt = files::MountClock();
  // What the scan listed stands for the handle's attributes once the handle is
  // shown to be that same file: one query of the handle instead of two.
  o.listed = seen && seen->known && seen->fileId != 0;
  o.seenVolume = o.listed ? seen->volume : 0;
  if (!GetFileInformationByHandleEx(o.h, FileStandardInfo, &o.standard, sizeof o.standard))
    return fail(files::Refusal::Failed);
  uint64_t index = 0;
  FILE_BASIC_INFO basic{};
  if (o.listed) {
    if (!files::QueryFileIndex(o.h, index)) return fail(files::Refusal::Failed);
    // The file the scan found, not one put in its place since (its volume is
    // compared once the mount table is read).
    if (index != 0 && index != seen->fileId) return fail(files::Refusal::Changed);
    o.attributes = seen->attributes;
    // A link is asked again on the handle: only a handle on the link itself may
    // take the link's way out (its own name goes, nothing else is touched).
    if ((unchanged || (o.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) &&
        !GetFileInformationByHandleEx(o.h, FileBasicInfo, &basic, sizeof basic))
      return fail(files::Refusal::Failed);
    if (o.attributes & FILE_ATTRIBUTE_REPARSE_POINT) o.attributes = basic.FileAttributes;
  } else {
    if (!GetFileInformationByHandleEx(o.h, FileBasicInfo, &basic, sizeof basic)) return fail(files::Refusal::Failed);
    o.attributes = basic.FileAttributes;
  }
  if (o.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link loses only its own name, by every method: nothing of its target is
    // touched, not even its attributes.
    if (!MarkForDelete(o.h)) return fail(files::Refusal::InUse);
    o.removed = true;
    o.Close();
    return o;
  }
  if (o.standard.Directory) return fail(files::Refusal::Failed);
  const uint64_t length = static_cast<uint64_t>(o.standard.EndOfFile.QuadPart);
  if (o.listed && unchanged &&
      (length != seen->size ||
       (static_cast<uint64_t>(basic.LastWriteTime.QuadPart) !=
        ((static_cast<uint64_t>(seen->lastWrite.dwHighDateTime) << 32) | seen->lastWrite.dwLowDateTime))))
    return fail(files::Refusal::Changed);
  switch (files::WhereIs(o.h, o.literal, &o.finalPath)) {
    case files::Placement::Named:
      break;
    case files::Placement::Elsewhere:
      return fail(files::Refusal::Link);
    case files::Placement::TooLong:
      // The platform refused the final path for its length only: the identity
      // the scan recorded must stand in for it (volume included, below).
      if (!o.listed || index == 0) return fail(files::Refusal::Failed);
      break;
    case files::Placement::Unknown:
      return fail(files::Refusal::Failed);  // no final path at all: nothing shows where it is
  }
  o.ready = true;
  return o;
}

// The second stage: the mount checks, by a reading of the table begun after the
// handle opened, and the removal through the same handle.
void Finish(uint8_t method, const std::wstring& path, Opened& o) {
  auto fail = [&](files::Refusal why) {
    o.out.why = why;
    o.failed = true;
    o.Close();
  };
  o.ready = false;
  HANDLE h = o.h;
  bool mountPoint = false;
  const uint64_t volume = files::VolumeOf(h, o.finalPath, o.openedAt, &mountPoint);
  // A mount the platform does not mark (a Linux mount under Wine): what is
  // mounted there belongs elsewhere, by every method.
  if (mountPoint) return fail(files::Refusal::MountPoint);
  // The file system the scan found the file on. A mount made since on any
  // folder between the scanned folder and the file changes it, whatever the
  // file numbers on the other side (every tmpfs numbers from 1). A volume of
  // 0 on either side is not known (no final path): the file cannot be checked
  // and stays, but nothing shows a mount there.
  if (o.listed && (volume == 0 || o.seenVolume == 0)) return fail(files::Refusal::Failed);
  if (o.listed && volume != o.seenVolume) return fail(files::Refusal::MountPoint);
  const uint64_t length = static_cast<uint64_t>(o.standard.EndOfFile.QuadPart);
  const DWORD attributes = o.attributes;
  const std::wstring& literal = o.literal;
  o.out.bytes = FreedBytes(o.standard);

  switch (method) {
    case 1:
      if (!ClearReadOnly(h, attributes) || !MarkForDelete(h)) return fail(files::Refusal::InUse);
      break;
    case 2: {
      if (!ClearReadOnly(h, attributes)) return fail(files::Refusal::InUse);
      const FileIdentity identity = IdentityOf(h);
      o.Close();  // the shell must find the file open nowhere
      files::Refusal why = files::Refusal::None;
      if (!MoveToRecycleBin(path, literal, identity, why)) return fail(why);
      break;
    }
    case 3: {
      // The data belongs to the other names as well: only this name goes.
      if (o.standard.NumberOfLinks > 1) {
        if (!ClearReadOnly(h, attributes) || !MarkForDelete(h)) return fail(files::Refusal::InUse);
        break;
      }
      if (!ClearReadOnly(h, attributes)) return fail(files::Refusal::InUse);
      files::Refusal why = files::Refusal::None;
      if (!WipeThroughHandle(h, literal, length, static_cast<uint64_t>(o.standard.AllocationSize.QuadPart), why))
        return fail(why);
      break;
    }
    default: {
      // The backup reads the file through this handle, which lets nobody else
      // delete, rename or write it, and then deletes it through the same handle.
      auto& removal = State().removal;
      std::wstring letter = path.substr(0, 1);
      if (removal.BackupDrive.empty() || !SameTextNoCase(letter, removal.BackupDrive)) {
        MakeZipName(UsableBackupFolder(removal.BackupFolder), letter + L"_");
        removal.BackupDrive = letter;
      }
      const std::wstring& archive = removal.ZipFileName;
      std::wstring entry = ZipEntryNameForPath(path), restored;
      // A name the archive could not give back as it is (a part ending in a dot
      // or blank) is not backed up, so the file stays.
      if (entry.empty() || !ZipArchive::SafeRelativePath(entry, restored)) return fail(files::Refusal::BadName);
      if (archive.empty() || !AddToRunArchive(archive, h, entry)) return fail(files::Refusal::NoBackup);
      ++removal.BackedUpCount;
      if (!ClearReadOnly(h, attributes) || !MarkForDelete(h)) return fail(files::Refusal::InUse);
      break;
    }
  }
  o.removed = true;
  o.Close();
}

// One removal by `method`, both stages.
bool RemoveOne(uint8_t method, const std::wstring& path, const files::Seen* seen, bool unchanged,
               RemovalOutcome& out, bool& failed) {
  Opened o = OpenChecked(method, path, seen, unchanged);
  if (o.ready) Finish(method, path, o);
  out = o.out;
  failed = o.failed;
  return o.removed;
}

}  // namespace

bool RemoveFile(const std::wstring& path, const files::Seen* seen, bool unchanged, RemovalOutcome* outcome) {
  RemovalOutcome local;
  bool failed = false;
  const bool removed = RemoveOne(State().removal.DeleteMethod, path, seen, unchanged, outcome ? *outcome : local, failed);
  if (failed) State().removal.DeleteFailed = true;
  return removed;
}

namespace {

// A file named twice in one list must not be removed twice at once: both
// removals would count it. Its keys are a hash of its name in capitals and,
// where the scan saw it, its file index; an item sharing either key with an
// earlier one waits. Two files that only share a hash wait as well, which costs
// nothing but their going one after the other.
uint64_t NameKey(const std::wstring& path, std::wstring& buffer) {
  buffer.assign(path);
  if (!buffer.empty()) CharUpperBuffW(buffer.data(), static_cast<DWORD>(buffer.size()));
  return std::hash<std::wstring>{}(buffer) * 2;
}
uint64_t IndexKey(const files::Seen* seen) {
  if (!seen || !seen->known || seen->fileId == 0) return 0;
  return ((seen->fileId ^ (seen->volume * 0x9E3779B97F4A7C15ull)) << 1) | 1;
}

// Files a thread opens and checks before one reading of the mount table serves
// them all, and it removes them.
constexpr size_t kOpenTogether = 16;

ListHook& TestListHook() {
  static ListHook hook;
  return hook;
}

}  // namespace

void SetListHookForTest(ListHook hook) { TestListHook() = std::move(hook); }

void SetRecycleGuardHookForTest(RecycleGuardHook hook) { TestGuardHook() = std::move(hook); }

std::vector<BatchRemoval> RemoveFiles(size_t count, const std::function<RemovalItem(size_t)>& item,
                                      const std::function<bool(size_t next)>& poll, bool unchanged, int workers) {
  std::vector<BatchRemoval> results(count);
  // One file, on the calling thread.
  auto removeHere = [&](size_t i) {
    const RemovalItem it = item(i);
    if (it.path) results[i].removed = RemoveFile(*it.path, it.seen, unchanged, &results[i].outcome);
    results[i].done = true;
  };
  // The files of `order`, one after the other, each asked for first; false once stopped.
  auto oneByOne = [&](const std::vector<size_t>& order) {
    for (size_t i : order) {
      if (!poll(i)) return false;
      removeHere(i);
    }
    return true;
  };
  const bool together = State().removal.DeleteMethod == 1 && workers > 1 && count >= kRemoveTogetherFrom;
  if (!together) {
    for (size_t i = 0; i < count; ++i) {
      if (!poll(i)) return results;
      removeHere(i);
    }
    return results;
  }

  // A second name of a file already in the list waits for the end, in order.
  std::vector<size_t> first, later;
  {
    std::unordered_set<uint64_t> keys;
    keys.reserve(count * 2);
    std::wstring buffer;
    for (size_t i = 0; i < count; ++i) {
      const RemovalItem it = item(i);
      if (!it.path) {
        first.push_back(i);
        continue;
      }
      const uint64_t name = NameKey(*it.path, buffer), index = IndexKey(it.seen);
      if (keys.count(name) || (index && keys.count(index))) {
        later.push_back(i);
        continue;
      }
      keys.insert(name);
      if (index) keys.insert(index);
      first.push_back(i);
    }
  }
  if (!poll(first.empty() ? 0 : first[0])) return results;
  // Workers take the files in list order; each finishes the file it took, so a
  // stop leaves exactly the files no worker had begun.
  std::atomic<size_t> next{0};
  std::atomic<size_t> finished{0};
  std::atomic<bool> stop{false};
  std::vector<char> failed(count, 0);
  Handle allDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const uint8_t method = State().removal.DeleteMethod;
  const ListHook& hook = TestListHook();
  std::mutex hookLock;
  auto work = [&] {
    // Each thread opens and checks a few files, has the mount table read once
    // for them all (after the last of them opened), then removes them.
    std::vector<std::pair<size_t, Opened>> pending;
    uint64_t latestOpen = 0;
    auto removePending = [&] {
      if (pending.empty()) return;
      files::ReadMountsSince(latestOpen);
      if (hook) {
        std::vector<size_t> items;
        for (const auto& p : pending) items.push_back(p.first);
        hook(ListStage::Checked, items);
      }
      for (auto& [i, o] : pending) {
        if (o.ready) Finish(method, *item(i).path, o);
        results[i].removed = o.removed;
        results[i].outcome = o.out;
        failed[i] = o.failed;
        results[i].done = true;
        if (finished.fetch_add(1) + 1 == first.size() && allDone.valid()) SetEvent(allDone.get());
      }
      pending.clear();
    };
    while (!stop.load()) {
      size_t k = 0;
      if (hook) {
        // A test sees the files taken in the order they were taken.
        std::lock_guard<std::mutex> guard(hookLock);
        k = next.fetch_add(1);
        if (k < first.size()) hook(ListStage::Taken, {first[k]});
      } else {
        k = next.fetch_add(1);
      }
      if (k >= first.size()) break;
      const size_t i = first[k];
      const RemovalItem it = item(i);
      Opened o;
      if (it.path) o = OpenChecked(method, *it.path, it.seen, unchanged);
      latestOpen = std::max(latestOpen, o.openedAt);
      pending.emplace_back(i, std::move(o));
      if (pending.size() >= kOpenTogether) removePending();
    }
    removePending();
  };
  std::vector<std::thread> threads;
  try {
    for (int t = 0; t < workers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for do the same work, only slower.
  }
  if (threads.empty()) {  // not even one thread: one file after the other, here
    if (oneByOne(first)) oneByOne(later);
    return results;
  }
  HANDLE wake = allDone.get();
  while (finished.load() < first.size()) {
    // Messages wait for the poll, which pumps them where the caller wants
    // that: a wait that woke for them would only spin while nobody does.
    if (wake) WaitForSingleObject(wake, kPollMs);
    else Sleep(kPollMs);
    if (finished.load() >= first.size()) break;
    if (!poll(first[std::min(next.load(), first.size() - 1)])) {
      stop = true;
      break;
    }
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < count; ++i)
    if (failed[i]) State().removal.DeleteFailed = true;
  if (!stop) oneByOne(later);
  return results;
}
