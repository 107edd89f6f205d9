#pragma once
// The writes of a restore from a backup archive, and the listing of the backup
// folder. Part of the file layer, kept in its own file:
//
// - An entry name is checked before anything else: no drive, no UNC or device
//   prefix, no colon, no leading "\" or "/", no empty, "." or ".." part, no part
//   that Windows would silently change (trailing dot or blank) or that names a
//   device. A refused name is never joined into a path.
// - The target is built under a drive root, resolved, and must still lie under it.
// - Every folder on the way that exists already is opened without following links
//   and must be a plain folder whose final path is its parent's final path and its
//   own name: nothing is written through a link, a junction or a mount point.
//   A folder is the same folder only on the same volume (file system and mount)
//   with the same number, and a file made in it must lie on that volume (by a
//   reading of the mount table after the file was made): a mount made on the
//   way during the restore refuses the entry, and the file made goes again.
//   Missing folders are created and checked the same way.
// - An existing target must be a plain file of that name (not a link).
// - Where a file exists, the data goes into a new temporary file beside it; only
//   when its size and CRC match what the archive declares does it replace the
//   file, so a damaged entry never destroys a good file. Where none exists, the
//   file is created under its own name (never over anything that appeared there
//   since) and removed again when its size or CRC is wrong. The file keeps the
//   entry's times and DOS attributes.
// - Folders made for an entry that then fails are removed again (each only while
//   empty, and only the very folder that was made).
#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace restore {

enum class Refusal {
  None,
  BadName,      // the entry name is not a plain relative path
  OutsideRoot,  // the resolved target does not lie under the drive root
  Link,         // a folder on the way or the target is a link or leads elsewhere
  NotAFile,     // the target (or a folder on the way) is of the wrong kind
  NoFolder,     // a folder on the way cannot be created or opened
  Write,        // the temporary file cannot be created or written
  Data,         // the data disagrees with the declared size or CRC
  Replace,      // the target could not be replaced (in use, access denied)
  MountPoint,   // a mount point lies on its way (made before or during the restore)
};

const wchar_t* RefusalText(Refusal why);

// Checks an entry name ("/" or "\" between folders) and gives the relative path
// with "\" between its parts. False for anything but a plain relative file path.
bool CheckEntryName(const std::wstring& name, std::wstring& relative);

// True for an archive file name of the backup form "<letter>_<digits>.zip".
bool IsBackupArchiveName(const std::wstring& fileName);

// Modification, access and creation time to give the restored file; a zero
// time is left as the platform sets it.
struct FileTimes {
  FILETIME modified{};
  FILETIME accessed{};
  FILETIME created{};
};

// What one restore has checked already: the folders of the way by literal path
// with their final paths and file numbers. A folder found here is only opened
// again without following links and must still be the same folder (a link put
// on the way since leads to another one, and sends the check back to the drive
// root); its ancestors are not walked again. One per restore.
class WayCache {
 public:
  struct Folder {
    std::wstring finalPath;
    int64_t fileNumber = 0;
    uint64_t volume = 0;  // the file system and mount holding it (files::VolumeOf)
  };
  const Folder* Find(const std::wstring& literal) const {
    auto it = folders_.find(literal);
    return it == folders_.end() ? nullptr : &it->second;
  }
  void Put(const std::wstring& literal, const Folder& folder) { folders_[literal] = folder; }
  void Remove(const std::wstring& literal) { folders_.erase(literal); }
  void Clear() { folders_.clear(); }

 private:
  std::unordered_map<std::wstring, Folder> folders_;
};

// One file being restored. Prepare checks the way; Begin creates the missing
// folders and the temporary file; Write takes the data; Commit checks it and
// replaces the target. Anything not committed is removed again.
class RestoreFile {
 public:
  RestoreFile() = default;
  RestoreFile(const RestoreFile&) = delete;
  RestoreFile& operator=(const RestoreFile&) = delete;
  ~RestoreFile();

  // root: a drive root ("D:\"); relative: a path that CheckEntryName gave.
  // Checks every existing folder on the way and the target; creates nothing.
  // With a cache, the folders of earlier entries are only confirmed.
  bool Prepare(const std::wstring& root, const std::wstring& relative, Refusal* why = nullptr,
               WayCache* cache = nullptr);
  bool TargetExists() const { return targetExists_; }
  FILETIME TargetModified() const { return targetModified_; }
  const std::wstring& TargetPath() const { return target_; }  // full path, not literal

  bool Begin(Refusal* why = nullptr);
  bool Write(const unsigned char* data, size_t length);
  bool Commit(uint64_t expectedSize, uint32_t expectedCrc, const FileTimes& times, DWORD attributes,
              Refusal* why = nullptr);
  // Removes the temporary file (or the new file being written), if any, and
  // the folders Begin made for it.
  void Abandon();

 private:
  bool CheckFolder(const std::wstring& literal, const std::wstring& name, std::wstring& finalPath,
                   uint64_t volume, bool& missing, Refusal& why, HANDLE* keep);
  bool CheckMade(HANDLE file, const std::wstring& name, Refusal& why);
  HANDLE Confirm(const std::wstring& literal, const WayCache::Folder& known);
  bool CheckTarget(Refusal& why);
  void UseFolder(HANDLE folder);  // takes over the handle of the target's folder
  void DropFolder();
  void RemoveMadeFolders();

  std::vector<std::wstring> folders_;  // the parts of the relative path's folder
  std::wstring fileName_;
  std::wstring rootLiteral_;           // "\\?\D:\"
  std::wstring target_;                // "D:\a\b.txt"
  std::wstring folderLiteral_;         // "\\?\D:\a"
  std::wstring folderFinal_;           // its final path, when it exists
  uint64_t folderVolume_ = 0;          // the file system and mount holding it
  HANDLE folder_ = nullptr;            // open on the target's folder once it exists
  bool ownsFolder_ = false;
  size_t existingFolders_ = 0;         // how many of folders_ exist (checked)
  bool prepared_ = false;
  WayCache* cache_ = nullptr;
  bool targetExists_ = false;
  FILETIME targetModified_{};
  HANDLE temp_ = INVALID_HANDLE_VALUE;
  std::wstring tempName_;              // in the target's folder
  bool direct_ = false;                // temp_ is the new target itself
  struct MadeFolder {
    std::wstring literal;
    int64_t fileNumber = 0;
    uint64_t volume = 0;  // the file system and mount holding it (files::VolumeOf)
  };
  std::vector<MadeFolder> madeFolders_;  // made by Begin, outermost first
  uint64_t written_ = 0;
  uint32_t crc_ = 0;
  bool writeFailed_ = false;
};

// A file of a folder listing.
struct ListedFile {
  std::wstring name;  // without its folder
  uint64_t size = 0;
  FILETIME modified{};  // UTC
};

// The files of one folder whose names match a pattern ("*.zip"), in the order the
// file system returns them; folders and unusable names are left out. Empty when
// the folder does not exist.
std::vector<ListedFile> ListFolderFiles(const std::wstring& folder, const std::wstring& pattern);

}  // namespace restore
