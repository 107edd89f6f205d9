#pragma once
// Program-wide state, grouped by owner. Everything a run, a scan or a removal
// shares lives here so that a test can reset all of it with ResetProgramState().
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/FileLayer.h"

// Deletion settings and the run's backup state.
struct RemovalState {
  uint8_t DeleteMethod = 1;   // 1 delete, 2 recycle bin, 3 overwrite-and-delete, 4 zip backup then delete
  uint8_t WipeRandom = 0;     // non-zero: the overwrite pass writes random values 0..100
  uint8_t WipeRename = 0;     // exactly 1: the overwritten file gets a random name first
  std::wstring BackupFolder;  // ends in "\"
  std::wstring BackupDrive;   // first character of the file handed to the backup last; empty at run start
  std::wstring ZipFileName;   // full path of the current backup archive
  int32_t BackedUpCount = 0;
  bool DeleteFailed = false;
};

// The found lists and the stop flag.
struct FoundState {
  std::vector<std::wstring> FoundFiles;    // full paths, in the order found
  // What the scan saw of each found file, beside it (same index), so that its
  // removal acts only on that same file. Shorter than FoundFiles when a list was
  // filled by hand: such files get only the name's own checks.
  std::vector<files::Seen> FoundSeen;
  std::vector<std::wstring> FoundFolders;  // scanner entries end in "\", parents first
  bool StopRequested = false;
  // The drive scans' review rows will be removed with nobody watching (a hidden
  // or unconfirmed run): the scanner leaves out the texts only a person reads,
  // and the review window keeps each row as its path and what the scan saw.
  bool ReviewUnshown = false;
  int32_t FoundCount() const { return static_cast<int32_t>(FoundFiles.size()) - 1; }
  int32_t FolderCount() const { return static_cast<int32_t>(FoundFolders.size()) - 1; }
};

// Loaded lists and search options.
struct ListState {
  std::vector<std::wstring> IgnoredFiles;
  std::vector<std::wstring> IgnoredExtensions;
  std::vector<std::wstring> ExcludedFolders;
  // The file of each of those lists when it exists but could not be read: the
  // list then protects every name (a cleaner that honours it cleans nothing).
  std::wstring IgnoredFilesUnreadable;
  std::wstring IgnoredExtensionsUnreadable;
  std::wstring ExcludedFoldersUnreadable;
  std::vector<std::wstring> UnnecessaryPatterns;
  bool IgnoreEmptyTarget = true;
  bool IgnoreEmptyWorkingDir = true;
  bool DateFilterOn = false;
  double DateFilterFirst = 0;   // OLE automation date (days since 1899-12-30)
  double DateFilterSecond = 0;
  bool SkipReadOnly = true;
  bool SkipHidden = true;
  bool SkipSystem = true;
};

// Run totals and the cleanup log.
struct RunState {
  int32_t TotalFilesDeleted = 0;
  double TotalSpaceGained = 0;
  int32_t CategoryFilesDeleted = 0;
  double CategoryBytesDeleted = 0;
  double MozDeletedCount = 0;
  double MozDeletedBytes = 0;
  std::wstring CleanupLog;
  // Files and folders a run left in place, each with why: shown after the log's
  // own lines in the detailed log.
  std::vector<std::pair<std::wstring, std::wstring>> NotCleaned;
  // Messages of an unattended run, which nobody could answer.
  std::vector<std::wstring> Messages;
  // Files the review window offered, and those of them the user kept (left
  // unticked or closed the window on): the summary tells of them.
  int64_t ReviewOffered = 0;
  int64_t ReviewKept = 0;
  // One guard for every entry point of a run: the Clean button, the menu, the
  // auto-clean timer, the single-category runs. True from the run's first step
  // until its summary has closed.
  bool RunInProgress = false;
};

struct ProgramState {
  RemovalState removal;
  FoundState found;
  ListState lists;
  RunState run;
};

ProgramState& State();

// Adds one found file with what the scan saw of it.
void AddFoundFile(const std::wstring& path, const files::Seen& seen);
// Notes a file or folder the run left in place, and why.
void NoteNotCleaned(const std::wstring& path, const std::wstring& why);
void ResetProgramState();
