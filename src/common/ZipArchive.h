#pragma once
// Our own zip container for the backup archives (deflate through zlib).
//
// Writer: ZipWriter keeps one archive open for a whole run. Each Add writes the
// entry's local header and data after the previous entry (over the directory, when
// one was written there), so an add costs what the file costs, not what the
// archive holds. The directory is written at Finish, at Checkpoint, and by Add
// itself each time the entry count has doubled since the last one, so all the
// directories of a run together stay within about twice the last one. Entries and
// archives of 4 GiB and more, and more than 65,534 entries, use the zip64 records.
//
// A kill at any moment loses no finished entry: an entry's local header goes to
// disk with its data (a small file's in the same write) or after it, an entry
// counts only when its data match its CRC, and before the first byte of a new
// entry goes over a directory that directory is made unreadable, so a stale
// directory is never taken for a current one. Open repairs an archive left that way from its local
// headers (each entry's data checked against its CRC; a half-written last entry is
// cut off), and ZipReader lists such an archive by its local headers as well.
//
// AddFile is the one-call form (open, add, finish): on failure the archive is put
// back byte for byte as it was (a new archive is removed again).
//
// Reader: Open reads the central directory (zip64 included) and lists the entries;
// Extract inflates one entry to memory or to a file and checks its CRC. A damaged
// archive gives a clean failure, never a crash or a partly written target.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ZipFormat.h"

enum class ZipError {
  None,
  ArchiveOpen,    // the archive cannot be opened or created
  ArchiveRead,    // reading the archive failed
  ArchiveWrite,   // writing the archive failed (disk full, ...)
  Damaged,        // not a zip archive, or its directory is inconsistent
  Unsupported,    // split archive, unknown method, folder entry to a file
  SourceOpen,     // the file to add cannot be opened
  SourceRead,     // the file to add cannot be read to its end
  SourceChanged,  // the file to add changed length while it was read
  BadName,        // the entry name is empty, too long or not a plain relative path
  Encrypted,      // the entry is encrypted
  BadIndex,       // no entry with that index
  DataError,      // the compressed data is corrupt or has the wrong length
  CrcMismatch,    // the data does not match the stored CRC
  TargetWrite,    // the extracted file cannot be written
  TargetExists,   // the target exists and replacing it was not asked for
  TooLarge,       // the entry does not fit into memory
};

// One entry of an archive's central directory.
struct ZipEntry {
  std::wstring name;      // as stored, "/" between folders
  std::wstring folder;    // "\" between folders, no trailing "\"; empty at the archive's root
  std::wstring fileName;  // without its folder; empty for a folder entry
  uint64_t size = 0;        // uncompressed bytes
  uint64_t packedSize = 0;  // compressed bytes
  uint16_t dosDate = 0;
  uint16_t dosTime = 0;
  SYSTEMTIME date{};      // the DOS date and time (local time, 2-second steps)
  uint32_t crc = 0;
  uint16_t method = 0;    // 0 stored, 8 deflated
  uint16_t flags = 0;     // general-purpose flags
  bool encrypted = false;
  bool utf8Name = false;  // flag bit 11: the name is UTF-8, else the ANSI code page
  uint32_t attributes = 0;  // DOS attributes (read-only, hidden, system, archive) when made on DOS/Windows
  uint64_t localHeaderOffset = 0;
  zip_format::EntryTimes times;  // the exact times of the NTFS field, where the entry has one
};

// What one AddFile (or ZipWriter::Add) wrote.
struct ZipAddInfo {
  uint64_t bytesWritten = 0;  // local entry, and any directory and end records written with it
  uint64_t entryCount = 0;    // entries in the archive afterwards
  bool zip64 = false;         // the archive now carries zip64 end records
};

class ZipArchive {
 public:
  // Reads the archive's directory. False (with no entries) when it cannot be read
  // or is not a consistent zip archive.
  bool Open(const std::wstring& path);
  const std::wstring& Path() const { return path_; }
  const std::vector<ZipEntry>& Entries() const { return entries_; }
  const std::string& Comment() const { return comment_; }
  bool IsZip64() const { return zip64_; }
  ZipError LastError() const { return error_; }

  // Inflates entry `index` into memory and checks its length and CRC.
  bool Extract(size_t index, std::string& data);
  // Inflates entry `index` into a new file beside `target`, checks it, then moves it
  // to `target` (an existing target stays untouched unless replaceExisting). The file
  // gets the entry's date and DOS attributes. The target's folder must exist; a
  // read-only target is not replaced (the caller clears that attribute first).
  bool ExtractToFile(size_t index, const std::wstring& target, bool replaceExisting);

  // Adds the file `source` as `entryName` through a ZipWriter of its own (open,
  // add, finish): the archive is complete when it returns. Creates the archive
  // when it does not exist. On failure the archive is exactly as before (a newly
  // created one is removed; a repair Open made stays) and `error` says why.
  static bool AddFile(const std::wstring& archive, const std::wstring& source, const std::wstring& entryName,
                      ZipError* error = nullptr, ZipAddInfo* info = nullptr);

  // Turns an entry name into a relative Windows path ("dir\sub\a.txt") that stays
  // below whatever folder it is joined to. False for absolute names, drive letters,
  // "." or ".." parts, empty parts, stream names, reserved device names and parts
  // that Windows would silently change (trailing dot or blank).
  static bool SafeRelativePath(const std::wstring& entryName, std::wstring& relative);
  // The folder ("\" between folders, no trailing "\"; empty at the root) and
  // the file name of a stored entry name ("/" or "\" between folders). True
  // for a folder entry (a name ending in a separator), whose file name is empty.
  static bool SplitEntryName(const std::wstring& entryName, std::wstring& folder, std::wstring& fileName);

  // Tests only: makes AddFile's reads of the source fail once this many bytes were
  // read (-1: never), to exercise the put-back of the archive, which Wine gives no
  // other way to reach (it does not enforce byte-range locks on reads).
  static void FailSourceReadsAfterForTest(int64_t bytes);

 private:
  bool Fail(ZipError e);
  bool OpenEntry(size_t index, HANDLE& archive, uint64_t& dataOffset);

  std::wstring path_;
  std::vector<ZipEntry> entries_;
  std::vector<std::string> rawNames_;  // the names' bytes as stored, to match the local headers
  std::string comment_;
  uint64_t cdOffset_ = 0;
  bool zip64_ = false;
  ZipError error_ = ZipError::None;
};

// Walks an archive's local headers from its first byte, as far as they make
// complete entries: each header must be followed by data that decodes to its size
// and CRC, and the next entry must begin right after it. Stops, without guessing,
// at the first thing that is not such an entry (a directory, a half-written entry,
// zeros, the end of the file); `end` is the offset just after the last good entry.
// Entries whose sizes follow their data (flag bit 3) or that are encrypted stop the
// walk as well: nothing in their header could be checked. DOS attributes live only
// in the directory, so walked entries have none. ArchiveRead on a read error.
ZipError WalkLocalHeaders(HANDLE archive, std::vector<ZipEntry>& entries, std::vector<std::string>* rawNames,
                          uint64_t& end);

// The writer of one archive, open from Open to Finish (or its destruction).
class ZipWriter {
 public:
  // The first directory written by Add comes at this many entries, the next ones
  // each time the count has doubled.
  static constexpr uint64_t kFirstCheckpoint = 64;

  ZipWriter() = default;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter() { Finish(); }

  // Opens `archive` for adding, creating it when it does not exist (its folder
  // must). An existing archive whose directory is current and agrees with the
  // local headers is added to after its last entry. One without a current
  // directory (left by a killed run) is repaired from its local headers first:
  // the good entries are kept, anything after them is cut off, and the new
  // directory is written at once. An archive in which no entry can be accounted
  // for, or whose readable directory lists entries the walk cannot confirm, is
  // refused (Damaged) and left exactly as it is.
  bool Open(const std::wstring& archive, ZipError* error = nullptr);
  // Adds the file `source` as `entryName` ("/" between folders, relative, no "..").
  // On failure no entry is added and the next add or the directory goes where this
  // entry would have gone.
  bool Add(const std::wstring& source, const std::wstring& entryName, ZipError* error = nullptr,
           ZipAddInfo* info = nullptr);
  // The same for a file the caller holds open with read access, read from its
  // current position (the start) through that handle.
  bool AddOpenFile(HANDLE source, const std::wstring& entryName, ZipError* error = nullptr,
                   ZipAddInfo* info = nullptr);
  // Writes the directory now (nothing when the one on disk is current); the
  // archive stays open.
  bool Checkpoint(ZipError* error = nullptr);
  // Writes the directory when it is not current and closes the archive. A new
  // archive that got no entry is removed again. True when nothing was open.
  bool Finish(ZipError* error = nullptr);

  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  const std::wstring& Path() const { return path_; }
  uint64_t EntryCount() const { return count_; }
  // Open found the archive without a current directory and repaired it.
  bool Repaired() const { return repaired_; }
  // Directories written since Open (repairs, checkpoints and the final one).
  uint64_t DirectoryWrites() const { return directoryWrites_; }
  // Whether the last directory written carried the zip64 end records.
  bool LastDirectoryZip64() const { return lastZip64_; }
  uint64_t LastDirectoryBytes() const { return lastDirectoryBytes_; }

 private:
  bool WriteDirectory();
  void Reset();

  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::wstring path_;
  std::string cd_;       // the central records of every entry, in order
  std::string comment_;  // the archive comment, kept as it was
  std::string originalTail_;  // the directory and end records as Open found them
  uint64_t count_ = 0;
  uint64_t dataEnd_ = 0;  // where the next entry (or the directory) goes
  uint64_t nextCheckpoint_ = kFirstCheckpoint;
  uint64_t directoryWrites_ = 0;
  uint64_t lastDirectoryBytes_ = 0;
  bool created_ = false;           // a new archive: removed again when it gets no entry
  bool zip64_ = false;             // the archive carried zip64 end records
  bool directoryCurrent_ = false;  // the bytes at dataEnd_ are the directory of every entry
  bool added_ = false;             // an entry was added since Open
  bool repaired_ = false;
  bool lastZip64_ = false;
};

// The method's name in listings: "Stored", "Defl:N" (normal), "Defl:X", "Defl:F",
// "Defl:S" (by the level bits), "Unk:nnn" for others.
std::wstring ZipMethodName(uint16_t method, uint16_t flags);
