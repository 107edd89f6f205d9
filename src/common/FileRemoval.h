#pragma once
// Removal of one file by the user's deletion method (State().removal.DeleteMethod):
// 1 delete, 2 recycle bin, 3 overwrite-and-delete, 4 zip backup then delete.
// Failures are reported only through the result and State().removal.DeleteFailed;
// nothing here asks the user or shows a message.
//
// A name that is a link is never written through: a reparse point (symbolic link,
// junction) loses only its own name, by every method (no backup, no recycle bin,
// no attribute reset: nothing of its target is touched), and a name that resolves
// to another file without being reported as a link (a Unix symbolic link under
// Wine, where any delete, rename or attribute change through it acts on the
// target) is left alone and fails. A file with more than one hard link is not
// overwritten; only its own name goes. A file that cannot be deleted because it is
// open elsewhere is neither overwritten nor backed up. A mount point the platform
// does not mark (a Linux mount under Wine) is left in place by every method, and
// so is a file the scan recorded that now lies on another file system or below
// a mount point made since (its volume is part of its identity).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/FileLayer.h"

// What one removal did: why a file stayed, and the space a file that went
// freed: its length, or its allocation where that is less (a sparse or
// compressed file), and nothing while another name still holds its data.
struct RemovalOutcome {
  files::Refusal why = files::Refusal::None;
  uint64_t bytes = 0;
};

// Removes one file by DeleteMethod; true when it is gone. Read-only, hidden and
// system files are removed too. Everything acts through one handle opened on the
// literal name: `seen` (what a scan recorded) makes it act only on that same file,
// and `unchanged` also only while its size and last write are as recorded.
bool RemoveFile(const std::wstring& path, const files::Seen* seen = nullptr, bool unchanged = false,
                RemovalOutcome* outcome = nullptr);

// Test seam for the recycle-bin method: called with the file's literal name and
// its second name once that is made, before the shell is asked. It may swap
// either name. Empty: none.
using RecycleGuardHook = std::function<void(const std::wstring& literal, const std::wstring& guard)>;
void SetRecycleGuardHookForTest(RecycleGuardHook hook);

// One file of a list given to RemoveFiles: whether its removal was begun (and so
// ended), whether the file went, and the outcome.
struct BatchRemoval {
  bool done = false;
  bool removed = false;
  RemovalOutcome outcome;
};

// From this many files on, a plain delete removes several files at once.
constexpr size_t kRemoveTogetherFrom = 256;
// How often the caller's poll runs while files are removed together.
constexpr DWORD kPollMs = 15;

// One file of a list for RemoveFiles: its name (none: a name refused before
// any removal, which counts as reached and not removed) and what the scan saw.
struct RemovalItem {
  const std::wstring* path = nullptr;
  const files::Seen* seen = nullptr;
};

// Test seam for the threads of RemoveFiles: Taken with the one file a thread
// has just taken, Checked with the files a thread has opened and checked and is
// about to remove (their handles are open). It may hold the thread. Empty: none.
enum class ListStage { Taken, Checked };
using ListHook = std::function<void(ListStage, const std::vector<size_t>& items)>;
void SetListHookForTest(ListHook hook);

// Removes the `count` files item(0) to item(count - 1) as RemoveFile does (with
// `unchanged`), in list order. `poll(next)` runs on the calling thread before
// the file `next` is begun and returns false to stop: files not begun stay as
// they are. With the plain delete method and a list of kRemoveTogetherFrom
// files or more, `workers` threads remove files at once (each file's checks and
// removal are RemoveFile's, on its own handle), and `poll` runs about every
// kPollMs instead, with the latest file begun; a file named twice in the list
// (the same name, or the same file index in its record) is removed after the
// others, alone. Every other method removes one file after the other on the
// calling thread. `item` may be called from several threads at once.
std::vector<BatchRemoval> RemoveFiles(size_t count, const std::function<RemovalItem(size_t)>& item,
                                      const std::function<bool(size_t next)>& poll, bool unchanged = false,
                                      int workers = 4);

// Overwrites the file in blocks (zeros, or WipeRandom's values 0 to 100), yielding
// and testing StopRequested before each block, and deletes it. Its name goes
// first: the rename to a random name in its folder (when WipeRename is exactly 1)
// and the delete are asked for before the first byte is written, so a file whose
// name cannot go keeps every byte. Only data is written: a sparse file's holes
// stay holes. True when it was deleted. A stop, or a failed open, write, rename
// or delete, leaves the file in place under its own name.
bool WipeFile(const std::wstring& path);

// Sets ZipFileName to folder & prefix & the "ddmmyyyyhnns" text of NowLocal() & ".zip".
void MakeZipName(const std::wstring& folder, const std::wstring& prefix);

// Adds the file to the archive ZipFileName under its path below the drive root,
// in one call (the archive is complete afterwards).
bool ZipAddFile(const std::wstring& path);

// The zip method keeps the run's archive open while a run is in progress
// (RunInProgress): each backup then costs only the file's own bytes. This writes
// the archive's directory and closes it; every end of a run (its end, a stop, the
// program closing) calls it. True when nothing was open or the directory was written.
bool FinishBackupArchive();

// The folder backups go to and are looked for in: `configured` with a final "\"
// when it is a full path; otherwise (empty, relative: it would mean wherever the
// current folder happens to be) the program's own Backup folder.
std::wstring UsableBackupFolder(const std::wstring& configured);

// "ddmmyyyyhnns": day and month two digits, year four, hour and second without a
// leading zero, minute two digits.
std::wstring ZipTimeText(const SYSTEMTIME& t);

// The entry name of a file in a backup archive: its full path below the drive root
// (or below \\server\share\), "/" between folders. Empty when the path has no such part.
std::wstring ZipEntryNameForPath(const std::wstring& path);

// One overwrite value from 16 random bits: u = r / 65536 in [0, 1), u * 100 rounded
// to the nearest integer with ties to even, so 0 to 100. (16 bits keep each of the
// 101 values within 0.2 % of its share and let one random number serve four bytes.)
uint8_t WipeValueFromRandom(uint16_t r);
