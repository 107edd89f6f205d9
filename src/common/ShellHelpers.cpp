/*
 * Wraps Windows calls for system folders, drive roots and their types, the recycle bin, and shell
 * launches. Launching programs and documents and browsing for a folder go through ui::Host instead
 * of calling the shell here. Directory queries share one fixed buffer size, and an answer that
 * would not fit counts as a failure rather than a cut path.
 */
#include "common/ShellHelpers.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string_view>

#include "common/TextHelpers.h"
#include "ui/UiHost.h"

namespace {

constexpr DWORD kDirBufferChars = 512;

// A directory as Windows reports it; empty when the call fails or the answer
// would not fit the buffer.
template <typename Fn>
std::wstring QueryDir(Fn call) {
  wchar_t buf[kDirBufferChars] = {};
  DWORD n = call(buf, kDirBufferChars);
  // These calls return the size they need, terminator included, when the buffer is too small. So n
  // of at least the buffer size means nothing usable was written, and 0 means the call failed.
  if (n == 0 || n >= kDirBufferChars) return {};
  return std::wstring(buf, n);
}

}  // namespace

void OpenInternetOptions() {
  ui::Host().ShellRun(nullptr, L"", L"rundll32.exe", L"shell32.dll,Control_RunDLL inetcpl.cpl ", L"",
                      SW_SHOWMINIMIZED);
}

std::wstring GetWindowsDir() {
  return QueryDir([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); });
}

std::wstring GetSystemDir() {
  return QueryDir([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); });
}

std::wstring GetTempDir() {
  // GetTempPathW takes the length before the buffer, unlike the other two calls, hence the swapped
  // arguments.
  return QueryDir([](wchar_t* b, DWORD n) { return GetTempPathW(n, b); });
}

std::wstring GetProgramFilesDir(HWND owner) {
  PIDLIST_ABSOLUTE pidl = nullptr;
  // The item list is freed right after the conversion whether or not it succeeded. The path is
  // limited to MAX_PATH characters.
  if (FAILED(SHGetSpecialFolderLocation(owner, CSIDL_PROGRAM_FILES, &pidl)) || !pidl) return {};
  wchar_t path[MAX_PATH] = {};
  BOOL ok = SHGetPathFromIDListW(pidl, path);
  CoTaskMemFree(pidl);
  return ok ? std::wstring(path) : std::wstring();
}

std::vector<std::wstring> GetDriveList() {
  // Asks for the size first: 26 drive roots need 105 characters.
  DWORD need = GetLogicalDriveStringsW(0, nullptr);
  if (need == 0) return {};
  // The second call returns the length without the final terminator. If it is not below the buffer
  // size, the drive list grew between the two calls and the result is dropped.
  std::vector<wchar_t> buf(need + 1, L'\0');
  DWORD got = GetLogicalDriveStringsW(static_cast<DWORD>(buf.size()), buf.data());
  if (got == 0 || got >= buf.size()) return {};
  std::vector<std::wstring> roots;
  const wchar_t* p = buf.data();
  const wchar_t* end = buf.data() + got;
  // The buffer holds NUL-terminated roots one after another, such as "C:\", NUL, "D:\", NUL. Each
  // piece steps past its own terminator, and empty pieces are not kept.
  while (p < end) {
    std::wstring piece(p);
    p += piece.size() + 1;
    if (!piece.empty()) roots.push_back(piece);
  }
  return roots;
}

std::wstring DriveTypeText(UINT driveType, const std::wstring& root) {
  switch (driveType) {
    case DRIVE_UNKNOWN:
      return L"The drive type cannot be determined";
    case DRIVE_NO_ROOT_DIR:
      return L"The root directory does not exist";
    case DRIVE_REMOVABLE: {
      // The test is on the first letter alone, in either case, so "a:\" and "B:\" count as floppy
      // drives.
      const bool floppy = StartsWithNoCase(root, L"A") || StartsWithNoCase(root, L"B");
      return floppy ? L"Floppy drive" : L"Removable drive";
    }
    case DRIVE_FIXED:
      return L"Hard drive";
    case DRIVE_REMOTE:
      return L"Remote (network) drive";
    case DRIVE_CDROM:
      return L"CD-ROM drive";
    case DRIVE_RAMDISK:
      return L"RAM disk";
    default:
      return {};
  }
}

std::wstring GetDriveTypeName(const std::wstring& root) { return DriveTypeText(GetDriveTypeW(root.c_str()), root); }

bool QueryRecycleBin(const std::wstring& root, int64_t& size, int64_t& items) {
  SHQUERYRBINFO info{};
  info.cbSize = sizeof info;
  HRESULT hr = SHQueryRecycleBinW(root.empty() ? nullptr : root.c_str(), &info);
  if (FAILED(hr)) {
    size = 0;
    items = 0;
    return false;
  }
  size = info.i64Size;
  items = info.i64NumItems;
  return true;
}

HRESULT EmptyRecycleBin(const std::wstring& root, bool noConfirmation, bool noProgress, bool noSound) {
  std::wstring drive = root;
  // "C" and "C:" both mean the drive root "C:\".
  if (!drive.empty() && !(drive.size() >= 3 && drive[1] == L':' && drive[2] == L'\\'))
    drive = std::wstring(1, drive[0]) + L":\\";
  DWORD flags = 0;
  if (noConfirmation) flags |= SHERB_NOCONFIRMATION;
  if (noProgress) flags |= SHERB_NOPROGRESSUI;
  if (noSound) flags |= SHERB_NOSOUND;
  // An empty root passes null, which empties the recycle bin of every drive.
  return SHEmptyRecycleBinW(GetActiveWindow(), drive.empty() ? nullptr : drive.c_str(), flags);
}

void ShellExecuteFile(const std::wstring& operation, const std::wstring& file, const std::wstring& parameters,
                      const std::wstring& folder, int show) {
  ui::Host().ShellRun(GetDesktopWindow(), operation, file, parameters, folder, show);
}

INT_PTR OpenDocument(const std::wstring& fileOrAddress) {
  return ui::Host().ShellRun(nullptr, L"", fileOrAddress, L"", L"", SW_SHOWNORMAL);
}

std::wstring BrowseForFolder() {
  std::wstring path = TrimAtNull(ui::Host().BrowseForFolder(L"Please Select the folder"));
  // The trailing "\" goes, except on a drive root such as "C:\" (three characters), which keeps
  // it.
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

std::wstring AttributesToString(DWORD attributes) {
  // Only the low byte of the attributes is read, and only four of its flags give a letter.
  DWORD a = attributes & 0xFF;
  std::wstring s;
  if (a & FILE_ATTRIBUTE_READONLY) s += L'R';
  if (a & FILE_ATTRIBUTE_ARCHIVE) s += L'A';
  if (a & FILE_ATTRIBUTE_SYSTEM) s += L'S';
  if (a & FILE_ATTRIBUTE_HIDDEN) s += L'H';
  return s;
}

std::wstring GetFileNameFromPath(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void ExpandSystemRoot(std::wstring& path) {
  static constexpr std::wstring_view kVar = L"%SYSTEMROOT%";
  auto findFrom = [&path](size_t from) { return FindNoCase(path, kVar, from); };
  size_t at = findFrom(0);
  if (at == std::wstring::npos) return;
  std::wstring windows = GetWindowsDir();
  // When the Windows folder cannot be read, the whole path is cleared rather than left holding the
  // variable.
  if (windows.empty()) {
    path.clear();
    return;
  }
  while (at != std::wstring::npos) {
    path.replace(at, kVar.size(), windows);
    // The search resumes after the inserted folder, so a Windows folder whose text contains the
    // variable cannot loop forever.
    at = findFrom(at + windows.size());
  }
}

void AutoSizeColumns(HWND listView) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(listView, LVM_GETHEADER, 0, 0));
  int count = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  // The column count comes from the header control; a list view without a header is left
  // unchanged. LVSCW_AUTOSIZE_USEHEADER fits each column to the wider of its contents and its
  // header text.
  for (int i = 0; i < count; ++i) SendMessageW(listView, LVM_SETCOLUMNWIDTH, i, LVSCW_AUTOSIZE_USEHEADER);
}
