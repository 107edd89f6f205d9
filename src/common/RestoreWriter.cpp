#include "common/RestoreWriter.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>

#include "common/FileLayer.h"
#include "common/Handle.h"

namespace restore {
namespace {

bool SameText(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring FinalPathOf(HANDLE h) {
  std::wstring buf(MAX_PATH, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      while (buf.size() > 1 && buf.back() == L'\\') buf.pop_back();
      return buf;
    }
    buf.assign(n + 1, L'\0');
  }
  return {};
}

// CON, PRN, AUX, NUL, COM1..9, LPT1..9, with or without an extension.
bool IsDeviceName(const std::wstring& part) {
  std::wstring base = part.substr(0, part.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (auto& c : base) c = static_cast<wchar_t>(std::towupper(c));
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
      base == L"CONOUT$")
    return true;
  if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
      ((base[3] >= L'1' && base[3] <= L'9') || base[3] == 0xB9 || base[3] == 0xB2 || base[3] == 0xB3))
    return true;
  return false;
}

HANDLE OpenNoFollow(const std::wstring& literal, DWORD access) {
  return CreateFileW(literal.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsMissingError(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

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
  }
  return L"it could not be restored";
}

bool CheckEntryName(const std::wstring& name, std::wstring& relative) {
  relative.clear();
  if (name.empty() || name.size() > 32000) return false;
  if (name[0] == L'/' || name[0] == L'\\') return false;  // rooted, UNC, device
  std::wstring out;
  size_t start = 0;
  for (;;) {
    size_t end = name.find_first_of(L"/\\", start);
    std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    if (part.back() == L'.' || part.back() == L' ') return false;
    for (wchar_t c : part)
      if (c < 0x20 || wcschr(L"<>:\"|?*", c)) return false;  // ":" also rules out drives and streams
    if (IsDeviceName(part)) return false;
    if (!out.empty()) out.push_back(L'\\');
    out += part;
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  relative = std::move(out);
  return true;
}

bool IsBackupArchiveName(const std::wstring& fileName) {
  if (fileName.size() < 7) return false;
  wchar_t letter = fileName[0];
  if (!((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z'))) return false;
  if (fileName[1] != L'_') return false;
  if (!SameText(fileName.substr(fileName.size() - 4), L".zip")) return false;
  std::wstring digits = fileName.substr(2, fileName.size() - 6);
  if (digits.empty()) return false;
  return std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

RestoreFile::~RestoreFile() { Abandon(); }

void RestoreFile::Abandon() {
  if (temp_ != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(temp_, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(temp_);
    temp_ = INVALID_HANDLE_VALUE;
  }
  tempLiteral_.clear();
}

// Opens one folder of the way without following links: it must be a plain
// folder where its parent's final path and its own name say.
bool RestoreFile::CheckFolder(const std::wstring& literal, const std::wstring& name, std::wstring& finalPath,
                              bool& missing, Refusal& why) {
  missing = false;
  Handle h(OpenNoFollow(literal, FILE_READ_ATTRIBUTES));
  if (!h.valid()) {
    if (IsMissingError(GetLastError())) {
      missing = true;
      return true;
    }
    why = Refusal::NoFolder;
    return false;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    why = Refusal::NoFolder;
    return false;
  }
  if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    why = Refusal::Link;
    return false;
  }
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = Refusal::NotAFile;
    return false;
  }
  std::wstring actual = FinalPathOf(h.get());
  std::wstring expected = finalPath + L"\\" + name;
  if (actual.empty() || !SameText(actual, expected)) {
    why = Refusal::Link;
    return false;
  }
  finalPath = actual;
  if (cache_) cache_->Put(literal, {actual});
  return true;
}

// A folder checked before: still a plain folder, and still the same one.
bool RestoreFile::Confirm(const std::wstring& literal, const WayCache::Folder& known) {
  Handle h(OpenNoFollow(literal, FILE_READ_ATTRIBUTES));
  if (!h.valid()) return false;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic)) return false;
  if ((basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  std::wstring actual = FinalPathOf(h.get());
  return !actual.empty() && SameText(actual, known.finalPath);
}

bool RestoreFile::CheckTarget(Refusal& why) {
  targetExists_ = false;
  targetModified_ = {};
  Handle h(OpenNoFollow(folderLiteral_ + L"\\" + fileName_, FILE_READ_ATTRIBUTES));
  if (!h.valid()) {
    if (IsMissingError(GetLastError())) return true;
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
  std::wstring actual = FinalPathOf(h.get());
  if (actual.empty() || !SameText(actual, folderFinal_ + L"\\" + fileName_)) {
    why = Refusal::Link;
    return false;
  }
  targetExists_ = true;
  targetModified_.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart);
  targetModified_.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(basic.LastWriteTime.QuadPart) >> 32);
  return true;
}

bool RestoreFile::Prepare(const std::wstring& root, const std::wstring& relative, Refusal* why, WayCache* cache) {
  Abandon();
  cache_ = cache;
  prepared_ = false;
  targetExists_ = false;
  folders_.clear();
  existingFolders_ = 0;
  Refusal r = Refusal::None;
  auto fail = [&](Refusal value) {
    if (why) *why = value;
    return false;
  };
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
  if (full.size() <= root.size() || !SameText(full.substr(0, root.size()), root) || !SameText(full, target_))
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
  folderLiteral_ = rootLiteral_.substr(0, rootLiteral_.size() - 1);  // "\\?\D:"
  bool known = false;
  if (cache_) {
    std::vector<std::wstring> prefixes{folderLiteral_};
    for (const auto& part : folders_) prefixes.push_back(prefixes.back() + L"\\" + part);
    for (size_t k = prefixes.size(); k-- > 1;) {
      const WayCache::Folder* f = cache_->Find(prefixes[k]);
      if (!f) continue;
      if (Confirm(prefixes[k], *f)) {
        folderLiteral_ = prefixes[k];
        folderFinal_ = f->finalPath;
        existingFolders_ = k;
        known = true;
      } else {
        cache_->Clear();  // something changed: check the whole way again
      }
      break;
    }
  }
  if (!known) {
    // The root itself: the drive as it is mapped (following it is intended).
    Handle rootHandle(CreateFileW(rootLiteral_.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!rootHandle.valid()) return fail(Refusal::NoFolder);
    folderFinal_ = FinalPathOf(rootHandle.get());
    if (folderFinal_.empty()) return fail(Refusal::NoFolder);
  }

  for (size_t k = existingFolders_; k < folders_.size(); ++k) {
    const std::wstring& part = folders_[k];
    bool missing = false;
    std::wstring next = folderLiteral_ + L"\\" + part;
    if (!CheckFolder(next, part, folderFinal_, missing, r)) return fail(r);
    if (missing) break;
    folderLiteral_ = next;
    ++existingFolders_;
  }
  if (existingFolders_ == folders_.size()) {
    if (!CheckTarget(r)) return fail(r);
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
  while (existingFolders_ < folders_.size()) {
    const std::wstring& part = folders_[existingFolders_];
    std::wstring next = folderLiteral_ + L"\\" + part;
    if (!CreateDirectoryW(next.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return fail(Refusal::NoFolder);
    bool missing = false;
    if (!CheckFolder(next, part, folderFinal_, missing, r)) return fail(r);
    if (missing) return fail(Refusal::NoFolder);
    folderLiteral_ = next;
    ++existingFolders_;
  }

  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 16; ++tries) {
    wchar_t suffix[48];
    swprintf(suffix, 48, L"\\~swr%08lx%04x.tmp", static_cast<unsigned long>(GetTickCount() ^ GetCurrentProcessId()),
             counter++ & 0xFFFF);
    std::wstring name = folderLiteral_ + suffix;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      temp_ = h;
      tempLiteral_ = name;
      written_ = 0;
      crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
      writeFailed_ = false;
      if (why) *why = Refusal::None;
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return fail(Refusal::Write);
}

bool RestoreFile::Write(const unsigned char* data, size_t length) {
  if (temp_ == INVALID_HANDLE_VALUE || writeFailed_) return false;
  crc_ = static_cast<uint32_t>(crc32(crc_, data, static_cast<uInt>(length)));
  written_ += length;
  while (length > 0) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(temp_, data, want, &put, nullptr) || put == 0) {
      writeFailed_ = true;
      return false;
    }
    data += put;
    length -= put;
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
  if (temp_ == INVALID_HANDLE_VALUE) return fail(Refusal::Write);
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

  const std::wstring targetLiteral = folderLiteral_ + L"\\" + fileName_;
  DWORD oldAttributes = 0;
  if (targetExists_) {
    // Check the target again just before it is replaced: still the plain file
    // Prepare found, never a link.
    Refusal r = Refusal::None;
    if (!CheckTarget(r)) return fail(r);
    // A read-only file would refuse to be replaced: clear the flag on the file
    // itself (never through a link), and put it back if the replace fails.
    Handle old(OpenNoFollow(targetLiteral, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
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
  // The temporary file takes the target's name through its own handle. Where no
  // target was found, nothing that appeared there since is replaced.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (targetLiteral.size() + 1) * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = targetExists_ ? TRUE : FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(targetLiteral.size() * sizeof(wchar_t));
  memcpy(rename->FileName, targetLiteral.c_str(), (targetLiteral.size() + 1) * sizeof(wchar_t));
  bool moved = SetFileInformationByHandle(temp_, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
  if (!moved) {
    DWORD code = GetLastError();
    if (code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED || code == ERROR_CALL_NOT_IMPLEMENTED) {
      // A platform without the rename by handle: by name, under the same rule.
      CloseHandle(temp_);
      temp_ = INVALID_HANDLE_VALUE;
      moved = MoveFileExW(tempLiteral_.c_str(), targetLiteral.c_str(),
                          targetExists_ ? MOVEFILE_REPLACE_EXISTING : 0) != 0;
      if (!moved) files::DeleteFileNow(tempLiteral_);
    }
  }
  if (!moved) {
    Abandon();
    tempLiteral_.clear();
    if (oldAttributes & FILE_ATTRIBUTE_READONLY) {
      Handle old(OpenNoFollow(targetLiteral, FILE_WRITE_ATTRIBUTES));
      FILE_BASIC_INFO back{};
      back.FileAttributes = oldAttributes;
      if (old.valid()) SetFileInformationByHandle(old.get(), FileBasicInfo, &back, sizeof back);
    }
    if (why) *why = Refusal::Replace;
    return false;
  }
  if (temp_ != INVALID_HANDLE_VALUE) CloseHandle(temp_);
  temp_ = INVALID_HANDLE_VALUE;
  tempLiteral_.clear();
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
