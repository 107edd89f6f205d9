#pragma once
// The one file layer: every listing, open, overwrite, backup and removal of the
// cleaners, the drive scans, the review window, the plug-ins and the restore
// goes through here.
//
// - Paths reach the platform in literal form ("\\?\C:\...", "\\?\UNC\..."), so a
//   trailing dot or blank is kept, "." and ".." are never collapsed, and paths
//   longer than MAX_PATH work.
// - A listed name that is empty, "." or "..", or holds "\" or "/" (a Unix name
//   may), is never joined into a path.
// - Nothing is ever opened through a link: a reparse point loses only its own
//   name, and a name whose handle leads elsewhere (a Unix symbolic link under
//   Wine looks like a plain file) is left alone.
// - What a scan recorded (identity, size, time) is checked again on the handle
//   that then acts.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// What a path is about to be used for.
enum class PathUse {
  Name,   // names one file or folder to act on
  List,   // a folder to walk; a drive or share root may be walked
  Clean,  // a folder to clean by a pattern; never a drive or share root
  Empty,  // a folder to empty of everything: as Clean, and never the Windows
          // folder, either system folder, a program-files folder, the profile or
          // this program's own folder, nor any folder that holds one of them
};

// The one check of a path before it is used. Every use needs a full path: a
// drive letter with "\" ("C:\x") or a server with its share ("\\server\share\x"),
// also in the "\\?\", "\??\" and "\\.\" forms. Empty, relative ("x", "\x") and
// drive-relative ("C:", "C:x") text is refused: it would name something of the
// current folder or drive. A folder to list or clean may not hold a "." or ".."
// segment (the file layer never collapses one, and the platform might), and a
// folder to clean may not be a drive or share root, however it is written
// ("C:\", "C:\Temp\..", "\\server\share\."). Trailing dots and blanks are part of
// a literal name and are kept. A folder to empty is looked up on the disk too,
// so that a short name ("C:\PROGRA~1") is no way around the rule.
struct PathCheck {
  enum Fault { None, NotFull, DotSegment, Root, Protected };
  Fault fault = None;
  std::wstring why;  // for a refusal, the sentence a user reads
  explicit operator bool() const { return fault == None; }
};
PathCheck CheckPath(const std::wstring& path, PathUse use);

// True when the full path names one of the folders a folder to empty may not be
// (see PathUse::Empty), or a folder above one of them. A folder is judged by
// what it is, not by its spelling: another drive letter, a mount or a link that
// leads to a protected folder or to a folder above one is refused as well (its
// identity is compared with that of each protected folder and of every folder
// its path passes on the way down from the drive root).
bool HoldsProtectedFolder(const std::wstring& folder);

// The literal form of a full path: "C:\a" -> "\\?\C:\a", "\\server\share\a" ->
// "\\?\UNC\server\share\a"; a path already literal is returned as it is. Empty
// for anything CheckPath does not take as a full path, and for a "\\.\" device
// path or "/" after the drive or server, which have no literal form.
std::wstring Literal(const std::wstring& fullPath);

// True for a name part that Windows takes for a device whatever folder it is
// in ("NUL", "com1.txt", "LPT2 .log"): CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM or
// LPT with a digit 0-9 or a superscript 1-3, before any dot and trailing blanks.
bool IsDeviceName(std::wstring_view part);

// True for a name a folder listing may hand on: not empty, not "." or "..", and
// without "\", "/" or a character below 32.
bool IsJoinableName(std::wstring_view name);

// What a listing saw of one entry. A removal that is given it checks it again on
// the handle that then acts: same file, and (where the caller asks) same size and
// last-write time.
struct Seen {
  uint64_t fileId = 0;  // file index on its volume; 0 when the platform gives none
  uint64_t volume = 0;  // the file system (and under Wine the mount) holding it; 0 when not known
  uint64_t size = 0;
  FILETIME lastWrite{};
  DWORD attributes = 0;
  bool known = false;  // false: nothing was recorded, only the name's own checks apply
};

// One entry of a folder listing. `name` is the name as the folder holds it, never
// rewritten; `path` is the full path (folders end in "\").
struct Listed {
  std::wstring_view name;
  const std::wstring& path;
  Seen seen;
  bool IsFolder() const { return (seen.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool IsLink() const { return (seen.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

enum class Visit {
  Continue,    // go on; a folder is walked into (when the walk may enter it)
  SkipFolder,  // go on, but do not walk into this folder
  Stop,        // end the whole walk
};

// Walks `root` (a full path ending in "\") and everything below it, depth first:
// each folder's own entries in the order the file system lists them, each folder
// entry handed to `visit` before it is walked into. Never walks into a reparse
// point, a folder whose handle leads elsewhere than its name, or a folder already
// walked in this walk (by volume and file index). Each entry's record holds the
// volume of the folder that lists it. Names that cannot be joined into a path
// are passed over and counted in `unjoinable` (optional). False when the root
// itself is not a folder (empty, relative, missing). The root itself may lie
// behind a link; nothing below it is reached through one. A mount point below
// the root (a file or a folder) is never handed to `visit` nor walked into; its
// path goes to `mountPoints` (optional).
bool WalkTree(const std::wstring& root, const std::function<Visit(const Listed&)>& visit,
              size_t* unjoinable = nullptr, std::vector<std::wstring>* mountPoints = nullptr);

// Why a removal left a file in place, for the detailed log.
enum class Refusal {
  None,         // removed
  Missing,      // nothing of that name
  InUse,        // open elsewhere, locked or access denied
  Link,         // the name leads elsewhere (a link the platform does not mark)
  Changed,      // not the file the scan found (identity, size or time changed)
  BadName,      // a name that cannot be addressed literally
  NoBackup,     // the backup failed (folder missing or not writable)
  NotRecycled,  // the recycle bin could not take it
  TooLongForBin,  // a path longer than the recycle bin's shell operation takes
  CaseTwin,     // another name in its folder differs only in letter case (recycle bin)
  Stopped,      // the user stopped the overwrite
  MountPoint,   // a mount point (under Wine a Linux mount looks like a plain folder or file)
  Failed,       // any other failure
};

// A short phrase for a refusal ("locked or in use", "a link, left in place", ...).
const wchar_t* RefusalText(Refusal why);

// Deletes one file for good, whatever the user's deletion method: literal path,
// one handle on the name itself, never through a link (a link loses only its own
// name), read-only attributes reset on that handle. True when it is gone; `why`
// (optional) says why not.
bool DeleteFileNow(const std::wstring& fullPath, Refusal* why = nullptr);

// Removes one empty folder through a handle on the folder itself; a folder link
// loses only its own name, a folder that still holds anything stays.
bool RemoveEmptyFolder(const std::wstring& fullPath, Refusal* why = nullptr);

// Writes `bytes` to a new file beside `fullPath` and then replaces it, so a failed
// write never leaves a half file behind. The replaced file must not be a link.
bool WriteFileReplacing(const std::wstring& fullPath, std::string_view bytes);

// The file index of an open handle (cheap where a full identity query is not).
bool QueryFileIndex(HANDLE h, uint64_t& index);

// Reads and writes through an open handle. Each moves all of its bytes or
// fails: a read that meets the end of the file early is a failure too.
bool SeekTo(HANDLE h, uint64_t pos);
bool ReadExact(HANDLE h, void* buffer, size_t len);
bool ReadAt(HANDLE h, uint64_t pos, void* buffer, size_t len);
bool WriteAll(HANDLE h, const void* buffer, size_t len);

// Where the handle opened by the literal path is: the object of that name in its
// folder, something a link the platform does not mark leads to, or unknown:
// the platform gives no final path for it (TooLong: it refused only for the
// path's length, so the identity a scan recorded may stand in; Unknown: none at
// all, and nothing acts on it). Neither is taken for a link. `finalPath`
// (optional) receives the final path when there is one.
enum class Placement { Named, Elsewhere, TooLong, Unknown };
Placement WhereIs(HANDLE h, const std::wstring& literal, std::wstring* finalPath = nullptr);
// WhereIs answers Named.
bool IsWhereNamed(HANDLE h, const std::wstring& literal);

// The final path of an open handle in literal form ("\\?\C:\..."), also past the
// length where the platform's own query gives up; empty when there is none.
std::wstring FinalPath(HANDLE h);

// True when the program runs under Wine, whose file system answers differ from
// Windows' (volume serials, mounts the platform does not mark).
bool UnderWine();

// The volume of the object open as `h` whose final path is `finalPath` (see
// Seen::volume), judged after `openedAt` (MountClock, taken when the handle
// opened; 0 for a walk), and whether it is itself a mount point the platform
// does not mark as a reparse point (a Linux mount under Wine): a walk never
// enters one and nothing acts on one. Under Wine the volume comes from the mount
// table, by the final path (none: 0); elsewhere from the handle.
uint64_t VolumeOf(HANDLE h, const std::wstring& finalPath, uint64_t openedAt, bool* mountPoint = nullptr);

// True when a plain (not literal) use of the full path reaches the same name:
// no part of it ends in a dot or blank, which the platform would drop.
bool KeepsNameAsPlainPath(const std::wstring& fullPath);

// True when the name is a link: marked as a reparse point, or a name whose handle
// leads elsewhere (a Unix link under Wine may show as a plain file). A name that
// cannot be looked at counts as a link; a missing one does not.
bool LeadsElsewhere(const std::wstring& fullPath);

// Makes the folder `fullPath` when it is missing (its parent must be there).
// A name already there counts only when it is a plain folder of that name: a
// link, a mount point or a file in its place is refused. False on failure, with
// `why` saying why in words (the system's own reason where it gave one).
bool MakeFolder(const std::wstring& fullPath, std::wstring& why);

// The system's own text for a Windows error code, without its final full stop
// and line end; "error N" when the system has none.
std::wstring SystemReason(DWORD error);

// Renames one plain file through a handle on the file itself: never a link or a
// folder, never over an existing name. Both paths are full paths.
bool RenameFile(const std::wstring& fromFullPath, const std::wstring& toFullPath);
// Gives the file open as `h` (with delete access) the literal name `toLiteral`,
// never over an existing name; the caller has checked what the handle is.
bool RenameOpenFile(HANDLE h, const std::wstring& toLiteral);

}  // namespace files
