#include "common/RestoreWriter.h"

#include <winternl.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>

#include "common/FileLayer.h"
#include "common/FileLayerMounts.h"
#include "common/Handle.h"
#include "common/TextHelpers.h"
#include "common/ZipArchive.h"

namespace restore {
namespace {


// The file layer's final path, which also holds past the length where the
// platform's own query gives up (a missing final path is no link).
std::wstring FinalPathOf(HANDLE h) {
  std::wstring path = files::FinalPath(h);
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

HANDLE OpenNoFollow(const std::wstring& literal, DWORD access) {
  return CreateFileW(literal.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsMissingError(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

// A handle that can be handed on.
class Owned {
 public:
  explicit Owned(HANDLE h) : h_(h) {}
  ~Owned() {
    if (valid()) CloseHandle(h_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// The native calls that open and rename relative to a folder handle, so that a
// file lands in the folder that was checked, whatever its name leads to by then.
struct NtCalls {
  using CreateFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG,
                                    ULONG, ULONG, ULONG, PVOID, ULONG);
  using SetInfoFn = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
  using ErrorFn = ULONG(NTAPI*)(NTSTATUS);
  using QueryFn = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
  CreateFn create = nullptr;
  QueryFn query = nullptr;
  SetInfoFn setInfo = nullptr;
  ErrorFn toError = nullptr;
  bool ready = false;
};

const NtCalls& NtApi() {
  static const NtCalls calls = [] {
    NtCalls c;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return c;
    c.create = reinterpret_cast<NtCalls::CreateFn>(GetProcAddress(ntdll, "NtCreateFile"));
    c.setInfo = reinterpret_cast<NtCalls::SetInfoFn>(GetProcAddress(ntdll, "NtSetInformationFile"));
    c.toError = reinterpret_cast<NtCalls::ErrorFn>(GetProcAddress(ntdll, "RtlNtStatusToDosError"));
    c.query = reinterpret_cast<NtCalls::QueryFn>(GetProcAddress(ntdll, "NtQueryInformationFile"));
    c.ready = c.create && c.setInfo && c.toError && c.query;
    return c;
  }();
  return calls;
}

// Opens `name` (one plain name) in the folder `folder`; INVALID_HANDLE_VALUE and
// the Win32 error on failure.
HANDLE OpenIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options,
              ULONG share, DWORD* error) {
  const NtCalls& nt = NtApi();
  *error = ERROR_INVALID_FUNCTION;
  if (!nt.ready || !folder || name.empty() || name.size() > 32767) return INVALID_HANDLE_VALUE;
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  NTSTATUS status = nt.create(&h, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                              disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) {
    *error = nt.toError(status);
    return INVALID_HANDLE_VALUE;
  }
  *error = 0;
  return h;
}

// The file system's number of the file (unique on its volume); 0 when unknown.
int64_t FileNumber(HANDLE h) {
  const NtCalls& nt = NtApi();
  if (!nt.ready) return 0;
  LARGE_INTEGER number{};
  IO_STATUS_BLOCK io{};
  constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
  if (nt.query(h, &io, &number, sizeof number, kFileInternalInformation) < 0) return 0;
  return number.QuadPart;
}

// Gives the open file `file` the name `name` in the folder `folder`.
bool RenameIn(HANDLE file, HANDLE folder, const std::wstring& name, bool replace) {
  const NtCalls& nt = NtApi();
  if (!nt.ready || !folder) return false;
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  IO_STATUS_BLOCK io{};
  constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
  return nt.setInfo(file, &io, info, static_cast<ULONG>(buffer.size()), kFileRenameInformation) >= 0;
}

}  // namespace

const wchar_t* RefusalText(Refusal why) {
  switch (why) {
    case Refusal::None: return L"restored";
    case Refusal::BadName: return L"its name is not a plain path below the drive";
    case Refusal::OutsideRoot: return L"it would lie outside its drive";
    case Refusal::Link: return L"a link lies on its way";
    case Refusal::NotAFile: return L"something other than a file is in its place";
    case Refusal::NoFolder: return L"its folder cannot be made";
    case Refusal::Write: return L"it cannot be written";
    case Refusal::Data: return L"its data in the archive is damaged";
    case Refusal::Replace: return L"the existing file cannot be replaced";
    case Refusal::MountPoint: return L"a mount point lies on its way";
  }
  return L"it could not be restored";
}

bool CheckEntryName(const std::wstring& name, std::wstring& relative) {
  relative.clear();
  // A folder entry (a final separator) names no file to write.
  if (name.empty() || name.size() > 32000 || name.back() == L'/' || name.back() == L'\\') return false;
  return ZipArchive::SafeRelativePath(name, relative);
}

bool IsBackupArchiveName(const std::wstring& fileName) {
  if (fileName.size() < 7) return false;
  wchar_t letter = fileName[0];
  if (!((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z'))) return false;
  if (fileName[1] != L'_') return false;
  if (!SameTextNoCase(fileName.substr(fileName.size() - 4), L".zip")) return false;
  std::wstring digits = fileName.substr(2, fileName.size() - 6);
  if (digits.empty()) return false;
  return std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

RestoreFile::~RestoreFile() {
  Abandon();
  DropFolder();
}

void RestoreFile::UseFolder(HANDLE folder) {
  DropFolder();
  folder_ = folder;
  ownsFolder_ = true;
}

void RestoreFile::DropFolder() {
  if (folder_ && ownsFolder_) CloseHandle(folder_);
  folder_ = nullptr;
  ownsFolder_ = false;
}

void RestoreFile::Abandon() {
  if (temp_ != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(temp_, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(temp_);
    temp_ = INVALID_HANDLE_VALUE;
  }
  tempName_.clear();
  direct_ = false;
  RemoveMadeFolders();
}

// The folders this entry made, deepest first: each only while it is still the
// folder that was made (not a link put in its place) and empty.
void RestoreFile::RemoveMadeFolders() {
  if (madeFolders_.empty()) return;
  DropFolder();
  for (size_t k = madeFolders_.size(); k-- > 0;) {
    const MadeFolder& made = madeFolders_[k];
    if (cache_) cache_->Remove(made.literal);
    Owned h(OpenNoFollow(made.literal, DELETE | FILE_READ_ATTRIBUTES));
    if (!h.valid()) break;
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic) ||
        (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      break;
    // Without the made folder's number nothing shows it is still that folder: it
    // stays. The same number on another file system (a mount made over it since;
    // every tmpfs numbers from 1) is another folder.
    const uint64_t openedAt = files::MountClock();
    if (made.fileNumber == 0 || FileNumber(h.get()) != made.fileNumber) break;
    bool mountPoint = false;
    if (files::VolumeOf(h.get(), FinalPathOf(h.get()), openedAt, &mountPoint) != made.volume || mountPoint) break;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(h.get(), FileDispositionInfo, &disposition, sizeof disposition)) break;
  }
  madeFolders_.clear();
  existingFolders_ = 0;
  prepared_ = false;
}

// Opens one folder of the way without following links: it must be a plain
// folder where its parent's final path and its own name say. `keep` receives
// the open folder.
bool RestoreFile::CheckFolder(const std::wstring& literal, const std::wstring& name, std::wstring& finalPath,
                              uint64_t volume, bool& missing, Refusal& why, HANDLE* keep) {
  missing = false;
  Owned h(OpenNoFollow(literal, kFolderAccess));
  if (!h.valid()) {
    if (IsMissingError(GetLastError())) {
      missing = true;
      return true;
    }
    why = Refusal::NoFolder;
    return false;
  }
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic)) {
    why = Refusal::NoFolder;
    return false;
  }
  if (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    why = Refusal::Link;
    return false;
  }
  if (!(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = Refusal::NotAFile;
    return false;
  }
  const uint64_t openedAt = files::MountClock();
  std::wstring actual = FinalPathOf(h.get());
  if (actual.empty() || !SameTextNoCase(actual, finalPath + L"\\" + name)) {
    why = Refusal::Link;
    return false;
  }
  // A mount point is an edge like a link: nothing is written through one.
  bool mountPoint = false;
  const uint64_t folderVolume = files::VolumeOf(h.get(), actual, openedAt, &mountPoint);
  if (mountPoint || folderVolume == 0 || folderVolume != volume) {
    why = Refusal::MountPoint;
    return false;
  }
  finalPath = actual;
  if (cache_) cache_->Put(literal, {actual, FileNumber(h.get()), folderVolume});
  if (keep) {
    if (*keep) CloseHandle(*keep);
    *keep = h.release();
  }
  return true;
}

// A folder checked for an earlier entry: still a plain folder, and the same one
// (where the file system numbers its files; else with the same final path).
// Returns it open, or nullptr.
HANDLE RestoreFile::Confirm(const std::wstring& literal, const WayCache::Folder& known) {
  Owned h(OpenNoFollow(literal, kFolderAccess));
  if (!h.valid()) return nullptr;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic)) return nullptr;
  if ((basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return nullptr;
  // The same number on another file system (a mount made on the way since:
  // every tmpfs numbers from 1) is another folder.
  const std::wstring actual = FinalPathOf(h.get());
  if (files::VolumeOf(h.get(), actual, 0) != known.volume) return nullptr;
  if (known.fileNumber != 0) {
    if (FileNumber(h.get()) != known.fileNumber) return nullptr;
  } else if (actual.empty() || !SameTextNoCase(actual, known.finalPath)) {
    return nullptr;
  }
  return h.release();
}

// The target, looked up in the checked folder: absent, or a plain file there.
bool RestoreFile::CheckTarget(Refusal& why) {
  targetExists_ = false;
  targetModified_ = {};
  DWORD error = 0;
  Handle h(OpenIn(folder_, fileName_, FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_OPEN_REPARSE_POINT, kShareAll, &error));
  if (!h.valid()) {
    if (IsMissingError(error)) return true;
    why = Refusal::Replace;
    return false;
  }
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic)) {
    why = Refusal::Replace;
    return false;
  }
  if (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    why = Refusal::Link;
    return false;
  }
  if (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    why = Refusal::NotAFile;
    return false;
  }
  // A link the platform does not mark (a Unix link under Wine) leads elsewhere.
  const uint64_t openedAt = files::MountClock();
  std::wstring actual = FinalPathOf(h.get());
  if (actual.empty() || !SameTextNoCase(actual, folderFinal_ + L"\\" + fileName_)) {
    why = Refusal::Link;
    return false;
  }
  bool mountPoint = false;
  if (files::VolumeOf(h.get(), actual, openedAt, &mountPoint) != folderVolume_ || mountPoint) {
    why = Refusal::MountPoint;
    return false;
  }
  targetExists_ = true;
  targetModified_.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart);
  targetModified_.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(basic.LastWriteTime.QuadPart) >> 32);
  return true;
}

bool RestoreFile::Prepare(const std::wstring& root, const std::wstring& relative, Refusal* why, WayCache* cache) {
  Abandon();
  DropFolder();
  madeFolders_.clear();
  cache_ = cache;
  prepared_ = false;
  targetExists_ = false;
  folders_.clear();
  existingFolders_ = 0;
  Refusal r = Refusal::None;
  auto fail = [&](Refusal value) {
    DropFolder();
    if (why) *why = value;
    return false;
  };
  if (!NtApi().ready) return fail(Refusal::NoFolder);
  // The relative path must pass the entry-name check itself (no "..", no drive).
  std::wstring checked;
  if (!CheckEntryName(relative, checked)) return fail(Refusal::BadName);
  if (root.size() != 3 || root[1] != L':' || root[2] != L'\\' || !std::iswalpha(root[0]))
    return fail(Refusal::OutsideRoot);
  target_ = root + checked;
  // Resolved, the target must still lie under the root.
  std::wstring full(32768, L'\0');
  DWORD n = GetFullPathNameW(target_.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return fail(Refusal::OutsideRoot);
  full.resize(n);
  rootLiteral_ = L"\\\\?\\" + root;
  if (full.size() <= root.size() || !SameTextNoCase(full.substr(0, root.size()), root) || !SameTextNoCase(full, target_))
    return fail(Refusal::OutsideRoot);

  size_t start = 0;
  for (;;) {
    size_t end = checked.find(L'\\', start);
    if (end == std::wstring::npos) {
      fileName_ = checked.substr(start);
      break;
    }
    folders_.push_back(checked.substr(start, end - start));
    start = end + 1;
  }

  // The deepest folder of the way that an earlier entry checked, confirmed again.
  std::vector<std::wstring> prefixes{rootLiteral_.substr(0, rootLiteral_.size() - 1)};  // "\\?\D:"
  for (const auto& part : folders_) prefixes.push_back(prefixes.back() + L"\\" + part);
  folderLiteral_ = prefixes[0];
  HANDLE current = nullptr;  // the open folder at folderLiteral_, owned here until handed on
  bool known = false;
  if (cache_) {
    for (size_t k = prefixes.size(); k-- > 1;) {
      const WayCache::Folder* cached = cache_->Find(prefixes[k]);
      if (!cached) continue;
      folderLiteral_ = prefixes[k];
      folderFinal_ = cached->finalPath;
      folderVolume_ = cached->volume;
      existingFolders_ = k;
      // Confirmed for every entry, even in a folder still open from an earlier
      // one: where relative opens go by name (Wine), a handle alone would follow
      // a link put in the folder's place.
      if ((current = Confirm(prefixes[k], *cached)) != nullptr) {
        known = true;
      } else {
        cache_->Clear();  // something changed: check the whole way again
        folderLiteral_ = prefixes[0];
        existingFolders_ = 0;
      }
      break;
    }
  }
  if (!known) {
    // The root itself: the drive as it is mapped (following it is intended).
    current = CreateFileW(rootLiteral_.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (current == INVALID_HANDLE_VALUE) return fail(Refusal::NoFolder);
    folderFinal_ = FinalPathOf(current);
    folderVolume_ = files::VolumeOf(current, folderFinal_, 0);
    if (folderFinal_.empty() || folderVolume_ == 0) {
      CloseHandle(current);
      return fail(Refusal::NoFolder);
    }
  }
  for (size_t k = existingFolders_; k < folders_.size(); ++k) {
    bool missing = false;
    HANDLE next = nullptr;
    if (!CheckFolder(prefixes[k + 1], folders_[k], folderFinal_, folderVolume_, missing, r, &next)) {
      if (current) CloseHandle(current);
      return fail(r);
    }
    if (missing) break;
    if (current) CloseHandle(current);
    current = next;
    folder_ = nullptr;
    folderLiteral_ = prefixes[k + 1];
    ++existingFolders_;
  }
  if (current) UseFolder(current);
  if (existingFolders_ == folders_.size()) {
    if (!CheckTarget(r)) return fail(r);
  } else {
    DropFolder();  // Begin makes the rest of the way
  }
  prepared_ = true;
  if (why) *why = Refusal::None;
  return true;
}

bool RestoreFile::Begin(Refusal* why) {
  auto fail = [&](Refusal value) {
    if (why) *why = value;
    return false;
  };
  if (!prepared_) return fail(Refusal::BadName);
  Abandon();
  Refusal r = Refusal::None;
  // The missing folders, each checked again once made (something may have put a
  // link in its place meanwhile).
  if (existingFolders_ < folders_.size()) {
    HANDLE current = nullptr;
    auto stop = [&](Refusal value) {
      if (current) CloseHandle(current);
      RemoveMadeFolders();
      return fail(value);
    };
    while (existingFolders_ < folders_.size()) {
      const std::wstring& part = folders_[existingFolders_];
      std::wstring next = folderLiteral_ + L"\\" + part;
      bool made = CreateDirectoryW(next.c_str(), nullptr) != 0;
      if (!made && GetLastError() != ERROR_ALREADY_EXISTS) return stop(Refusal::NoFolder);
      bool missing = false;
      if (!CheckFolder(next, part, folderFinal_, folderVolume_, missing, r, &current) || missing)
        return stop(missing ? Refusal::NoFolder : r);
      if (made) madeFolders_.push_back({next, FileNumber(current), folderVolume_});
      folderLiteral_ = next;
      ++existingFolders_;
    }
    UseFolder(current);
    current = nullptr;
    if (!CheckTarget(r)) return stop(r);
  }
  if (!folder_) return fail(Refusal::NoFolder);

  written_ = 0;
  crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
  writeFailed_ = false;
  if (!targetExists_) {
    // Nothing to keep safe: the file is written under its own name. FILE_CREATE
    // never takes over a file that appeared there since Prepare.
    DWORD error = 0;
    HANDLE h = OpenIn(folder_, fileName_, GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, FILE_CREATE,
                      FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, 0, &error);
    if (h == INVALID_HANDLE_VALUE) {
      Refusal value = (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) ? Refusal::Replace : Refusal::Write;
      RemoveMadeFolders();
      return fail(value);
    }
    temp_ = h;
    direct_ = true;
    if (!CheckMade(h, fileName_, r)) {
      Abandon();
      return fail(r);
    }
    if (why) *why = Refusal::None;
    return true;
  }

  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 16; ++tries) {
    wchar_t name[40];
    swprintf(name, 40, L"~swr%08lx%04x.tmp", static_cast<unsigned long>(GetTickCount() ^ GetCurrentProcessId()),
             counter++ & 0xFFFF);
    DWORD error = 0;
    HANDLE h = OpenIn(folder_, name, GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, FILE_CREATE,
                      FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, 0, &error);
    if (h != INVALID_HANDLE_VALUE) {
      temp_ = h;
      tempName_ = name;
      if (!CheckMade(h, name, r)) {
        Abandon();
        return fail(r);
      }
      if (why) *why = Refusal::None;
      return true;
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return fail(Refusal::Write);
}

// The file just made in the checked folder: there by its name and on the
// folder's volume, by a reading of the mount table made after it was made. A
// relative open goes by the folder's name under Wine, so a mount made on the
// way since the folder was checked would have put it on another file system.
bool RestoreFile::CheckMade(HANDLE file, const std::wstring& name, Refusal& why) {
  const uint64_t openedAt = files::MountClock();
  const std::wstring actual = FinalPathOf(file);
  if (actual.empty() || !SameTextNoCase(actual, folderFinal_ + L"\\" + name)) {
    why = Refusal::Link;
    return false;
  }
  bool mountPoint = false;
  if (files::VolumeOf(file, actual, openedAt, &mountPoint) != folderVolume_ || mountPoint) {
    why = Refusal::MountPoint;
    return false;
  }
  return true;
}

bool RestoreFile::Write(const unsigned char* data, size_t length) {
  if (temp_ == INVALID_HANDLE_VALUE || writeFailed_) return false;
  crc_ = static_cast<uint32_t>(crc32(crc_, data, static_cast<uInt>(length)));
  written_ += length;
  if (!files::WriteAll(temp_, data, length)) {
    writeFailed_ = true;
    return false;
  }
  return true;
}

bool RestoreFile::Commit(uint64_t expectedSize, uint32_t expectedCrc, const FileTimes& times, DWORD attributes,
                         Refusal* why) {
  auto fail = [&](Refusal value) {
    Abandon();
    if (why) *why = value;
    return false;
  };
  if (temp_ == INVALID_HANDLE_VALUE || !folder_) return fail(Refusal::Write);
  if (writeFailed_) return fail(Refusal::Write);
  if (written_ != expectedSize || crc_ != expectedCrc) return fail(Refusal::Data);

  auto quad = [](const FILETIME& ft) {
    LARGE_INTEGER li;
    li.LowPart = ft.dwLowDateTime;
    li.HighPart = static_cast<LONG>(ft.dwHighDateTime);
    return li;
  };
  FILE_BASIC_INFO basic{};
  basic.LastWriteTime = quad(times.modified);
  basic.LastAccessTime = quad(times.accessed);
  basic.CreationTime = quad(times.created);
  DWORD attrs = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE);
  basic.FileAttributes = attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
  // A file that replaces another must be on disk before the other goes.
  if ((targetExists_ && !FlushFileBuffers(temp_)) ||
      !SetFileInformationByHandle(temp_, FileBasicInfo, &basic, sizeof basic))
    return fail(Refusal::Write);
  if (direct_) {
    // A new file, already under its name: done.
    CloseHandle(temp_);
    temp_ = INVALID_HANDLE_VALUE;
    direct_ = false;
    madeFolders_.clear();
    if (why) *why = Refusal::None;
    return true;
  }

  DWORD oldAttributes = 0;
  if (targetExists_) {
    // Check the target again just before it is replaced: still the plain file
    // Prepare found, never a link.
    Refusal r = Refusal::None;
    if (!CheckTarget(r)) return fail(r);
    // A read-only file would refuse to be replaced: clear the flag on the file
    // itself (never through a link), and put it back if the replace fails.
    DWORD error = 0;
    Handle old(OpenIn(folder_, fileName_, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN,
                      FILE_OPEN_REPARSE_POINT, kShareAll, &error));
    FILE_BASIC_INFO oldBasic{};
    if (old.valid() && GetFileInformationByHandleEx(old.get(), FileBasicInfo, &oldBasic, sizeof oldBasic)) {
      oldAttributes = oldBasic.FileAttributes;
      if (oldAttributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO clear{};
        clear.FileAttributes = (oldAttributes & ~FILE_ATTRIBUTE_READONLY) ? (oldAttributes & ~FILE_ATTRIBUTE_READONLY)
                                                                          : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(old.get(), FileBasicInfo, &clear, sizeof clear);
      }
    }
  }
  // The temporary file takes the target's name in the checked folder, through
  // its own handle. Where no target was found, nothing that appeared there since
  // is replaced.
  if (!RenameIn(temp_, folder_, fileName_, targetExists_)) {
    Abandon();
    if (oldAttributes & FILE_ATTRIBUTE_READONLY) {
      DWORD error = 0;
      Handle old(OpenIn(folder_, fileName_, FILE_WRITE_ATTRIBUTES, FILE_OPEN, FILE_OPEN_REPARSE_POINT, kShareAll,
                        &error));
      FILE_BASIC_INFO back{};
      back.FileAttributes = oldAttributes;
      if (old.valid()) SetFileInformationByHandle(old.get(), FileBasicInfo, &back, sizeof back);
    }
    if (why) *why = Refusal::Replace;
    return false;
  }
  CloseHandle(temp_);
  temp_ = INVALID_HANDLE_VALUE;
  tempName_.clear();
  madeFolders_.clear();
  if (why) *why = Refusal::None;
  return true;
}

std::vector<ListedFile> ListFolderFiles(const std::wstring& folder, const std::wstring& pattern) {
  std::vector<ListedFile> out;
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\') base.push_back(L'\\');
  std::wstring literal = files::Literal(base);
  if (literal.empty()) return out;
  WIN32_FIND_DATAW fd{};
  HANDLE h = FindFirstFileExW((literal + pattern).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!files::IsJoinableName(fd.cFileName)) continue;
    ListedFile f;
    f.name = fd.cFileName;
    f.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    f.modified = fd.ftLastWriteTime;
    out.push_back(std::move(f));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

}  // namespace restore
