#pragma once
// Small shell icons and type names per file extension, for lists of files that
// do not exist as files (the entries of an archive): the shell is asked for an
// extension by name alone (no file is made), once per extension.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// An image list whose images are found by key; each image carries a tag (for
// extensions: the type name Windows reports).
class KeyedImageList {
 public:
  KeyedImageList() = default;
  KeyedImageList(const KeyedImageList&) = delete;
  KeyedImageList& operator=(const KeyedImageList&) = delete;
  ~KeyedImageList();

  // Creates the list of small icons (once).
  bool Create();
  HIMAGELIST Handle() const { return list_; }
  // Adds an icon under a key (the list copies it); the image's index, or -1.
  int Add(const std::wstring& key, HICON icon, const std::wstring& tag = {});
  int IndexOf(const std::wstring& key) const;  // -1 when absent (keys compare exactly)
  std::wstring Tag(const std::wstring& key) const;
  int Count() const { return static_cast<int>(keys_.size()); }
  // Keys the shell had no image for: asked once, then the default is used.
  void MarkWithoutImage(const std::wstring& key) { without_.insert(key); }
  bool KnownWithoutImage(const std::wstring& key) const { return without_.count(key) != 0; }

 private:
  std::unordered_set<std::wstring> without_;
  HIMAGELIST list_ = nullptr;
  std::vector<std::wstring> keys_;
  std::vector<std::wstring> tags_;
  std::unordered_map<std::wstring, int> index_;
};

// The key of a file name's icon: its extension from the last "." upper-cased
// (".TXT"), added to `images` on first use with the small shell icon and type
// name the shell gives that extension; `defaultKey` for a name without
// extension, an ".EXE", or when the shell has no icon for it.
std::wstring GetIconKey(const std::wstring& fileName, KeyedImageList& images, const std::wstring& defaultKey);

// How many times GetIconKey has asked the shell (each extension should be asked
// once per image list).
long ShellIconQueryCount();

// The shell icon of a file (size 2 large, anything else small); nullptr when
// there is none. The caller destroys it.
HICON GetFileIcon(const std::wstring& path, int size);

// The shell's type name of a file ("Text Document"), or empty.
std::wstring GetFileTypeName(const std::wstring& path);

// Deletes a file and ignores every failure.
void KillFileQuiet(const std::wstring& path);

// The temporary folder, ending in "\"; empty when Windows reports none.
std::wstring GetTempPathChecked();
