#pragma once
// Our own zip container for the backup archives (deflate through zlib).
//
// Writer: AddFile adds one file to an archive, creating it or growing it. The new
// entry is written where the old central directory began, then the whole central
// directory and the end record follow; if anything fails on the way the archive is
// put back byte for byte as it was (a new archive is removed again). Entries and
// archives of 4 GiB and more, and more than 65,534 entries, use the zip64 records.
//
// Reader: Open reads the central directory (zip64 included) and lists the entries;
// Extract inflates one entry to memory or to a file and checks its CRC. A damaged
// archive gives a clean failure, never a crash or a partly written target.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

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
};

// What one AddFile wrote.
struct ZipAddInfo {
  uint64_t bytesWritten = 0;  // local entry + central directory + end records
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

  // Adds the file `source` as `entryName` ("/" between folders, relative, no "..").
  // Creates the archive when it does not exist. On failure the archive is exactly
  // as before (a newly created one is removed) and `error` says why.
  static bool AddFile(const std::wstring& archive, const std::wstring& source, const std::wstring& entryName,
                      ZipError* error = nullptr, ZipAddInfo* info = nullptr);

  // Turns an entry name into a relative Windows path ("dir\sub\a.txt") that stays
  // below whatever folder it is joined to. False for absolute names, drive letters,
  // "." or ".." parts, empty parts, stream names, reserved device names and parts
  // that Windows would silently change (trailing dot or blank).
  static bool SafeRelativePath(const std::wstring& entryName, std::wstring& relative);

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

// The method's name in listings: "Stored", "Defl:N" (normal), "Defl:X", "Defl:F",
// "Defl:S" (by the level bits), "Unk:nnn" for others.
std::wstring ZipMethodName(uint16_t method, uint16_t flags);
