#pragma once
// Reads zip archives: the backup archives this program writes and archives that
// other tools made. Open reads the central directory (zip64 included; names in
// UTF-8 when the entry's flag says so, else in the ANSI code page). An archive
// without a readable directory (a backup run killed while it wrote the archive)
// is listed by its local headers instead, as far as they make complete entries
// whose data match their CRC (WalkLocalHeaders); the archive is not changed. Extract
// inflates one entry with zlib's streaming API and hands the data out in chunks,
// so an entry of any size needs only a fixed buffer.
//
// Extraction never goes past an entry's declared size: data that would make the
// entry longer than its directory record says (a zip bomb, a lying header) stops
// at that size with DataError, and data that ends early is a DataError as well.
// The CRC is checked at the end; the caller must treat everything it received as
// unconfirmed until Extract has returned None.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ZipReadError {
  None,
  Open,         // the archive cannot be opened
  Read,         // reading the archive failed
  Damaged,      // not a zip archive, or its directory or a local header is inconsistent
  Unsupported,  // split archive, or a method other than stored and deflate
  Encrypted,    // the entry is encrypted
  BadIndex,     // no entry with that index, or a folder entry
  DataError,    // the data is corrupt or disagrees with the declared size
  CrcMismatch,  // the data does not match the stored CRC
  SinkFailed,   // the receiver of the data refused it (a write failed)
  TooLarge,     // the directory does not fit into memory
};

struct ZipReaderEntry {
  std::wstring name;      // as stored ("/" or "\" between folders)
  std::wstring folder;    // "\" between folders, no trailing "\"; empty at the archive's root
  std::wstring fileName;  // without its folder; empty for a folder entry
  uint64_t size = 0;        // uncompressed bytes, as the directory declares
  uint64_t packedSize = 0;  // compressed bytes
  uint16_t dosDate = 0;
  uint16_t dosTime = 0;
  SYSTEMTIME date{};        // the DOS date and time (local time, full year)
  bool haveFileTime = false;  // an NTFS or Unix time field gave the exact modification time
  FILETIME modified{};      // UTC, when haveFileTime
  FILETIME accessed{};      // UTC, from the NTFS field; zero when the archive has none
  FILETIME created{};
  uint32_t crc = 0;
  uint16_t method = 0;      // 0 stored, 8 deflated, anything else unsupported
  uint16_t flags = 0;
  bool encrypted = false;
  bool utf8Name = false;
  bool isFolder = false;    // the name ends in "/" (or "\")
  uint32_t attributes = 0;  // DOS attributes when the maker was DOS/Windows-like
  uint64_t localHeaderOffset = 0;
};

class ZipReader {
 public:
  ZipReader() = default;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  ~ZipReader() { Close(); }
  // Lets the archive go (Extract keeps it open between calls; Open closes it).
  void Close();

  // Reads the directory. False (and no entries) when the archive cannot be read
  // or is not a consistent zip archive; LastError says why.
  bool Open(const std::wstring& path);
  const std::wstring& Path() const { return path_; }
  const std::vector<ZipReaderEntry>& Entries() const { return entries_; }
  ZipReadError LastError() const { return error_; }
  // The last Open found no readable directory and listed the local headers.
  bool FromLocalHeaders() const { return fromLocalHeaders_; }
  // With FromLocalHeaders: the archive's length and where its last complete
  // entry ends; what lies between could not be read as entries.
  uint64_t ArchiveSize() const { return archiveSize_; }
  uint64_t GoodEnd() const { return cdOffset_; }

  // Receives the data of an entry chunk by chunk; false stops the extraction.
  using Sink = std::function<bool(const unsigned char* data, size_t length)>;
  // Streams entry `index` to `sink`, never more than its declared size, and checks
  // its length and CRC. The archive stays open for further calls until Close.
  // A receiver that checks the CRC itself may leave it to that (checkCrc false).
  ZipReadError Extract(size_t index, const Sink& sink, bool checkCrc = true);

  // Percentage saved by compression (0 for an empty or grown entry), as listings show it.
  static int32_t Ratio(const ZipReaderEntry& e);

 private:
  bool Fail(ZipReadError e);
  bool ReadDirectory(HANDLE archive);

  std::wstring path_;
  HANDLE archive_ = INVALID_HANDLE_VALUE;
  std::vector<ZipReaderEntry> entries_;
  uint64_t cdOffset_ = 0;  // where the entries' data ends
  bool fromLocalHeaders_ = false;
  uint64_t archiveSize_ = 0;
  ZipReadError error_ = ZipReadError::None;
};

// The method's name in listings: "Stored", "Defl:N", "Defl:X", "Defl:F", "Defl:S"
// (by the level bits), "Unk:nnn" for others.
std::wstring ZipReaderMethodName(uint16_t method, uint16_t flags);
