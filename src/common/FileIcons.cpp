/*
 * Keeps small shell icons keyed by upper-cased extension in a KeyedImageList, whose key and tag
 * vectors and key-to-index map grow together on each successful Add. GetIconKey fills it lazily,
 * asking the shell at most once per extension and recording failures so later calls go straight to
 * the default key. The rest wraps single shell queries for a real file's icon or type name, the
 * temp folder and a quiet delete.
 */
#include "common/FileIcons.h"

#include <shellapi.h>

#include <cwctype>

#include "common/FileLayer.h"

KeyedImageList::~KeyedImageList() {
  if (list_) ImageList_Destroy(list_);
}

bool KeyedImageList::Create() {
  if (list_) return true;
  // Created on first use at the system's small-icon size, starting with room for 8 images and
  // growing by 8.
  list_ = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_COLOR32 | ILC_MASK, 8, 8);
  return list_ != nullptr;
}

// Returns -1 and records nothing when the list cannot be made, the icon is null or adding fails; a
// repeated key gets a new image but keeps its first index.
int KeyedImageList::Add(const std::wstring& key, HICON icon, const std::wstring& tag) {
  if (!Create() || !icon) return -1;
  int index = ImageList_AddIcon(list_, icon);
  if (index < 0) return -1;
  keys_.push_back(key);
  tags_.push_back(tag);
  index_.emplace(key, index);
  return index;
}

int KeyedImageList::IndexOf(const std::wstring& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? -1 : it->second;
}

std::wstring KeyedImageList::Tag(const std::wstring& key) const {
  int i = IndexOf(key);
  // The tag is found by image index, which lines up because every image is added together with its
  // tag.
  return i < 0 ? std::wstring() : tags_[static_cast<size_t>(i)];
}

std::wstring GetTempPathChecked() {
  wchar_t buf[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH, buf);
  // A result above MAX_PATH is the size the path would need, so a path that does not fit counts as
  // none.
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring path(buf, n);
  if (path.back() != L'\\') path.push_back(L'\\');
  return path;
}

HICON GetFileIcon(const std::wstring& path, int size) {
  SHFILEINFOW info{};
  UINT flags = SHGFI_ICON | (size == 2 ? SHGFI_LARGEICON : SHGFI_SMALLICON);
  if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, flags)) return nullptr;
  return info.hIcon;
}

std::wstring GetFileTypeName(const std::wstring& path) {
  if (path.empty()) return {};
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_TYPENAME)) return {};
  size_t n = 0;
  while (n < 80 && info.szTypeName[n]) ++n;
  return std::wstring(info.szTypeName, n);
}

void KillFileQuiet(const std::wstring& path) { files::DeleteFileNow(path); }

namespace {
long gShellIconQueries = 0;
}

long ShellIconQueryCount() { return gShellIconQueries; }

std::wstring GetIconKey(const std::wstring& fileName, KeyedImageList& images, const std::wstring& defaultKey) {
  // Example: "notes.tar.gz" gives ".GZ", "readme" gives defaultKey, and "a." gives "." and so
  // defaultKey.
  size_t dot = fileName.find_last_of(L'.');
  if (dot == std::wstring::npos) return defaultKey;
  std::wstring ext = fileName.substr(dot);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towupper(c));
  if (ext == L".EXE" || ext == L".") return defaultKey;
  if (images.IndexOf(ext) >= 0) return ext;
  if (images.KnownWithoutImage(ext)) return defaultKey;
  // Only a plain extension is handed to the shell as a name.
  if (!files::IsJoinableName(ext) || ext.find_first_of(L"<>:\"|?*\\/") != std::wstring::npos) {
    images.MarkWithoutImage(ext);
    return defaultKey;
  }
  // The shell answers from the extension's registration; no file is needed.
  ++gShellIconQueries;
  SHFILEINFOW info{};
  const std::wstring name = L"file" + ext;
  int index = -1;
  if (SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON | SHGFI_TYPENAME) &&
      info.hIcon) {
    size_t n = 0;
    while (n < 80 && info.szTypeName[n]) ++n;
    index = images.Add(ext, info.hIcon, std::wstring(info.szTypeName, n));
    // The image list keeps its own copy, so the shell's icon is destroyed.
    DestroyIcon(info.hIcon);
  }
  if (index < 0) {
    images.MarkWithoutImage(ext);
    return defaultKey;
  }
  return ext;
}
