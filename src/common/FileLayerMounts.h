#pragma once
// Mount points the platform does not mark. On Windows a mount point is a reparse
// point and the file layer's link rules already hold it. Under Wine a Linux
// mount (a bind mount of a folder or of a single file, a tmpfs, ...) looks like a
// plain folder or file of the same volume, so its test lives here, behind the
// platform's own interface: the process's mount table, read through Wine's
// mapping of Unix paths ("\\?\unix\proc\self\mountinfo"), and each mount point
// taken by identity: the file index of what is mounted there, and the file index
// of the folder that holds it together with its name. Identity, not path text,
// so the test holds however the drive letters and links of the prefix lead there.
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

// The full test for an open handle is files::IsMountPoint (FileLayer.h). A
// handle whose file index cannot be read counts as a mount point there, where
// the platform has mounts at all.

// Reads the mount table again at the next test (a test that mounts calls it).
void ForgetMountTable();

}  // namespace files
