#pragma once
// The recursive folder scanner: it fills the program-wide found lists
// (State().found) or hands each file to one of the three review checks, which
// add rows to the review window through MainLink(). Also the own-list walk for
// callers that need files found without touching the run's state, and the
// dead-shortcut rule.
//
// The scanner never walks into a reparse point (junction, symbolic link, mount
// point), and within one scan it never walks the same folder twice (same
// volume and file index), so a link the platform does not mark cannot lead it
// into another tree or round a loop.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Empties FoundFiles and FoundFolders (FoundCount and FolderCount become -1).
void ClearFoundLists();

// Scans `folder` (a full path ending in "\") and every folder below it.
// `spec` is the file-name pattern ("*.*", "*.lnk", ...): "*" any run of
// characters, "?" exactly one, letter case ignored, "*.*" every name; it is
// matched against the long name only. Modes:
//   0  every file to FoundFiles, every subfolder to FoundFolders (a folder link
//      is recorded but not walked); no exclusions, no status text;
//   1  files not ignored to the unnecessary-file check;
//   2  files not ignored to the empty-file check;
//   3  files not ignored to the dead-shortcut check;
//   4  (any other value) files not ignored to FoundFiles, folders not recorded.
// In modes 1 to 4 a subfolder that IsExcludedFolder names is skipped with all
// below it, and each other subfolder is announced in the status line. The
// folder passed in is never tested or recorded itself. A folder that is empty,
// relative or lacks its final "\" adds nothing.
// When StopRequested is set, every active level releases the review window
// and reports "Aborted by User" through stopOperation.
void ScanFolder(const std::wstring& folder, const std::wstring& spec, int16_t mode);

// The walk of mode 0 for a list that belongs to the caller: the full paths of
// the matching files are appended to `out` in the same order (each folder's own
// files, then each subfolder, depth first). It does not touch the found lists,
// the stop flag, the status line or the review window, and it does not yield.
void ScanFolderOwnList(const std::wstring& folder, const std::wstring& spec, std::vector<std::wstring>& out);

// The scanner's pattern test for one name: "*" any run of characters, "?"
// exactly one, letter case ignored, "*.*" and "*" every name.
bool MatchesFilePattern(const std::wstring& pattern, std::wstring_view name);

// true: creates the shortcut reader used by IsDeadShortcut; false: releases it
// and the last shortcut read. Failures are passed over.
void InitShortcutShell(bool create);

// The dead-shortcut rule over the shortcut's target and working folder. A
// shortcut that cannot be read (no reader, a damaged file) is not dead.
bool IsDeadShortcut(const std::wstring& path);
