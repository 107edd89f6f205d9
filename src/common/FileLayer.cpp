#include "common/FileLayer.h"

#include "common/Handle.h"

namespace files {
namespace {

bool SameTextOrdinal(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The path a handle really refers to, in literal DOS form ("\\?\C:\..."), or the
// NT form for a volume without a drive letter. Empty on failure.
std::wstring FinalPathOf(HANDLE h, DWORD flags) {
  std::wstring buf(MAX_PATH, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), flags);
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.assign(n + 1, L'\0');
  }
  return {};
}

void Say(Refusal* why, Refusal value) {
  if (why) *why = value;
}

Refusal FromError(DWORD e) {
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Refusal::Missing;
  if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION || e == ERROR_ACCESS_DENIED) return Refusal::InUse;
  if (e == ERROR_INVALID_NAME || e == ERROR_BAD_PATHNAME || e == ERROR_FILENAME_EXCED_RANGE) return Refusal::BadName;
  return Refusal::Failed;
}

// True when the handle opened by `literal` is the object of that name in its
// folder, not something a link leads to.
bool IsWhereNamed(HANDLE h, const std::wstring& literal) {
  std::wstring finalPath = FinalPathOf(h, VOLUME_NAME_DOS);
  if (!finalPath.empty() && SameTextOrdinal(finalPath, literal)) return true;
  // The names differ (a short name on the way, a substituted drive, a mount point
  // above the scan): compare with where the folder leads plus the name itself.
  size_t slash = literal.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 >= literal.size()) return false;
  DWORD flags = finalPath.empty() ? VOLUME_NAME_NT : VOLUME_NAME_DOS;
  if (finalPath.empty()) finalPath = FinalPathOf(h, flags);
  if (finalPath.empty()) return false;
  Handle folder(CreateFileW(literal.substr(0, slash + 1).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return false;
  std::wstring expected = FinalPathOf(folder.get(), flags);
  if (expected.empty()) return false;
  if (expected.back() != L'\\') expected.push_back(L'\\');
  return SameTextOrdinal(finalPath, expected + literal.substr(slash + 1));
}

bool MarkForDelete(HANDLE h) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool ClearReadOnly(HANDLE h, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  FILE_BASIC_INFO basic{};  // zero times: unchanged
  basic.FileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) ? (attributes & ~FILE_ATTRIBUTE_READONLY)
                                                                  : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

}  // namespace

std::wstring Literal(const std::wstring& p) {
  if (p.size() >= 4 && (p.compare(0, 4, L"\\\\?\\") == 0 || p.compare(0, 4, L"\\??\\") == 0)) return p;
  if (p.size() >= 3 && p[1] == L':' && p[2] == L'\\' &&
      ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')))
    return L"\\\\?\\" + p;
  if (p.size() > 2 && p[0] == L'\\' && p[1] == L'\\' && p[2] != L'\\' && p[2] != L'.' && p[2] != L'?')
    return L"\\\\?\\UNC\\" + p.substr(2);
  return {};
}

bool IsJoinableName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c == L'\\' || c == L'/' || c < 32) return false;
  return true;
}

const wchar_t* RefusalText(Refusal why) {
  switch (why) {
    case Refusal::None: return L"removed";
    case Refusal::Missing: return L"it no longer exists";
    case Refusal::InUse: return L"it is locked or in use";
    case Refusal::Link: return L"it is a link to another place and was left in place";
    case Refusal::Changed: return L"it changed after the scan";
    case Refusal::BadName: return L"its name cannot be addressed";
    case Refusal::NoBackup: return L"the backup failed (the backup folder is missing or not writable)";
    case Refusal::NotRecycled: return L"the recycle bin could not take it";
    case Refusal::Stopped: return L"the overwrite was stopped";
    case Refusal::Failed: break;
  }
  return L"it could not be removed";
}

bool DeleteFileNow(const std::wstring& fullPath, Refusal* why) {
  const std::wstring literal = Literal(fullPath);
  if (literal.empty()) return Say(why, Refusal::BadName), false;
  Handle h(CreateFileW(literal.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return Say(why, FromError(GetLastError())), false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag))
    return Say(why, Refusal::Failed), false;
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Say(why, Refusal::Failed), false;
    if (!IsWhereNamed(h.get(), literal)) return Say(why, Refusal::Link), false;
    if (!ClearReadOnly(h.get(), tag.FileAttributes)) return Say(why, Refusal::InUse), false;
  }
  if (!MarkForDelete(h.get())) return Say(why, FromError(GetLastError())), false;
  h.Close();
  Say(why, Refusal::None);
  return true;
}

bool RemoveEmptyFolder(const std::wstring& fullPath, Refusal* why) {
  const std::wstring literal = Literal(fullPath);
  if (literal.empty()) return Say(why, Refusal::BadName), false;
  std::wstring name = literal;
  while (name.size() > 7 && name.back() == L'\\') name.pop_back();
  Handle h(CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return Say(why, FromError(GetLastError())), false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag))
    return Say(why, Refusal::Failed), false;
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return Say(why, Refusal::Failed), false;
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // A Unix link to a folder that the platform does not mark: the handle is the
    // target, and deleting through it would remove the target.
    if (!IsWhereNamed(h.get(), name)) return Say(why, Refusal::Link), false;
    if (!ClearReadOnly(h.get(), tag.FileAttributes)) return Say(why, Refusal::InUse), false;
  }
  // A folder that still holds anything refuses the delete itself.
  if (!MarkForDelete(h.get())) return Say(why, FromError(GetLastError())), false;
  h.Close();
  Say(why, Refusal::None);
  return true;
}

bool WriteFileReplacing(const std::wstring& fullPath, std::string_view bytes) {
  const std::wstring literal = Literal(fullPath);
  if (literal.empty()) return false;
  // The old file, if any, must be a plain file of that name: never replace through a link.
  {
    Handle old(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (old.valid()) {
      FILE_ATTRIBUTE_TAG_INFO tag{};
      if (!GetFileInformationByHandleEx(old.get(), FileAttributeTagInfo, &tag, sizeof tag)) return false;
      if (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
      if (!IsWhereNamed(old.get(), literal)) return false;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      return false;
    }
  }
  const std::wstring temp = literal + L".new~";
  {
    Handle h(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
      DWORD written = 0;
      ok = WriteFile(h.get(), bytes.data() + done, chunk, &written, nullptr) && written == chunk;
      done += written;
    }
    ok = ok && FlushFileBuffers(h.get());
    if (!ok) {
      MarkForDelete(h.get());
      return false;
    }
  }
  if (!MoveFileExW(temp.c_str(), literal.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace files
