#pragma once
// Mount points the platform does not mark, and which mounted file system holds
// an object. On Windows a mount point is a reparse point and the file layer's
// link rules already hold it. Under Wine a Linux mount (a bind mount of a folder
// or of a single file, a tmpfs, ...) looks like a plain folder or file, and Wine
// tells two file systems apart by nothing a handle answers: the volume serial is
// the drive letter's (C: 0x43000000, D: 0x44000000 for one disk) and 0 for every
// file on a file system that is not its drive's own, so two tmpfs both answer 0,
// every tmpfs numbers its files from 1, the volume information query is not
// implemented for such files and the size, attribute and device answers are the
// same for two tmpfs; the device number is not passed on. What tells them apart
// is the process's mount table (field 1 the mount's number, 2 its parent's, 3 the
// device major:minor, 5 the mount point), read through Wine's mapping of Unix
// paths ("\\?\unix\proc\self\mountinfo").
//
// Two uses:
// - The walk's quick test of an entry (MayBeMountPoint, IsMountEntry), by file
//   index: each mount point taken by the file index of what is mounted there and
//   the index of the folder that holds it with its name.
// - The place of an open object (PlaceOf): the mount whose point, in the final
//   path form Wine gives it, is the longest leading part of the object's final
//   path. Its device and mount number are the object's volume: a mount made on
//   any folder between a cleaned root and a file changes it, whatever the file
//   numbers. The table is read after the object's handle was opened, so a mount
//   made after a scan is seen.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace files {

// Where the platform is not Wine, the table is empty and every test answers false.

// Fast first test: could an object with this file index be a mount point? False
// for nearly every file; true asks for the full test below.
bool MayBeMountPoint(uint64_t fileIndex);

// The full test for an entry of a folder: the entry `name` with file index
// `fileIndex` in the folder whose own file index is `folderIndex`.
bool IsMountEntry(uint64_t fileIndex, uint64_t folderIndex, std::wstring_view name);

// A time to pass as `openedAt` below: take it right after the handle is opened.
uint64_t MountClock();

// Makes sure the table was read after `openedAt` (MountClock), reading it now
// when not. One reading serves every handle opened before it began.
void ReadMountsSince(uint64_t openedAt);

// Which mounted file system holds an object, by its final path in literal form
// ("\\?\C:\a\b", "\\?\unix\tmp\x").
struct MountPlace {
  uint64_t volume = 0;      // the file system and the mount holding it; never 0 when known
  bool mountPoint = false;  // the object is itself a mount point
};
// Under Wine: judged by a reading of the table begun after `openedAt` (0: any
// reading of the last second, enough for a walk, whose records a removal checks
// again). Where no mount holds it by path (drive C:'s own disk), the volume is
// its drive's. Elsewhere the volume is left 0 for the caller to take from the
// handle.
MountPlace PlaceOf(const std::wstring& finalPath, uint64_t openedAt);

// Reads the mount table again at the next test (a test that mounts calls it).
void ForgetMountTable();

}  // namespace files
