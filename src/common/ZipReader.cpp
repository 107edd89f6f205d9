/*
 * Turns a zip archive into a list of ZipReaderEntry records and streams single entries out of it.
 * Open resets all state, then ReadDirectory finds the end record, follows a zip64 locator when one
 * is present, and parses each central record; ParseExtra fills in zip64 sizes and exact times.
 * When the directory proves Damaged, the entries come from WalkLocalHeaders instead. Extract then
 * uses the listed offsets: it opens the archive lazily into archive_, which stays open until Close
 * or the next Open. It pushes stored or inflated data through a per-thread Workspace to the
 * caller's sink and checks length and CRC at the end.
 */
#include "common/ZipReader.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "common/FileLayer.h"
#include "common/Handle.h"
#include "common/ZipArchive.h"
#include "common/ZipFormat.h"

namespace {

using namespace zip_format;
using files::ReadAt;
using files::ReadExact;
using files::SeekTo;

// Size of each read and of each inflate output block; both Workspace buffers have this size, so
// one extraction holds two such blocks whatever the entry size.
constexpr size_t kChunk = 256 * 1024;

HANDLE OpenArchive(const std::wstring& path) {
  std::wstring literal = files::Literal(path);
  // When files::Literal yields an empty string, the path is opened as given.
  const std::wstring& name = literal.empty() ? path : literal;
  // Opened for reading only; other handles may still read or delete the file meanwhile, but not
  // write it.
  return CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Splits 100-ns ticks into FILETIME's low and high halves; 0 gives an all-zero FILETIME.
FILETIME ToFileTime(uint64_t t) { return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }

void SetTimes(ZipReaderEntry& z, const EntryTimes& t) {
  z.modified = ToFileTime(t.modified);
  z.accessed = ToFileTime(t.accessed);
  z.created = ToFileTime(t.created);
  // Only a nonzero modification time counts as exact; an NTFS field with just access or creation
  // times leaves haveFileTime false, so a later Unix time field may still supply it.
  z.haveFileTime = t.modified != 0;
}

// The extra fields this reader uses: zip64 sizes and offset, and exact times.
bool ParseExtra(const unsigned char* x, size_t len, ZipReaderEntry& z, uint32_t& disk) {
  const unsigned char* end = x + len;
  // Walks tag/size records; a trailing fragment under 4 bytes is ignored, but a record whose size
  // runs past the end rejects the whole extra block.
  while (end - x >= 4) {
    uint16_t tag = Get16(x), size = Get16(x + 2);
    if (size > end - x - 4) return false;
    const unsigned char* f = x + 4;
    if (tag == kZip64Tag) {
      // Only the fields whose 32-bit value is the marker are present, in this order.
      size_t left = size;
      auto take = [&](uint64_t& v) {
        if (left < 8) return false;
        v = Get64(f);
        f += 8;
        left -= 8;
        return true;
      };
      // Fields are taken in the fixed zip64 order; e.g. if only the offset held 0xFFFFFFFF, the
      // field's first 8 bytes are the offset.
      if (z.size == kMax32 && !take(z.size)) return false;
      if (z.packedSize == kMax32 && !take(z.packedSize)) return false;
      if (z.localHeaderOffset == kMax32 && !take(z.localHeaderOffset)) return false;
      // disk arrives as the 16-bit disk number, so 0xFFFF here means a 32-bit disk number follows
      // the 64-bit values.
      if (disk == kMax16) {
        if (left < 4) return false;
        disk = Get32(f);
      }
    } else if (tag == kNtfsTag) {
      EntryTimes t;
      if (ParseNtfsTimes(f, size, t)) SetTimes(z, t);
    } else if (tag == kUnixTimeTag && size >= 5 && (f[0] & 1) && !z.haveFileTime) {
      // Seconds since 1970 (UTC) as a signed 32-bit number.
      int64_t unix = static_cast<int32_t>(Get32(f + 1));
      // 11644473600 seconds lie between the FILETIME epoch (1601) and 1970, and a second is
      // 10,000,000 ticks; e.g. unix 0 gives 116444736000000000.
      uint64_t t = static_cast<uint64_t>((unix + 11644473600ll) * 10000000ll);
      z.modified.dwLowDateTime = static_cast<DWORD>(t);
      z.modified.dwHighDateTime = static_cast<DWORD>(t >> 32);
      // A sum of zero or less (a time at or before 1601) leaves haveFileTime false, so the DOS
      // date remains the one to use.
      z.haveFileTime = unix + 11644473600ll > 0;
    }
    // Unknown tags are skipped by their declared size.
    x += 4 + size;
  }
  return true;
}

// Buffers and an inflate stream kept for the thread, so that extracting many
// small entries does not allocate for each.
struct Workspace {
  std::unique_ptr<unsigned char[]> in, out;
  z_stream zs{};
  bool ready = false;
  Workspace() {
    // Non-throwing allocation: a failure leaves ready false, which Extract reports as TooLarge.
    in.reset(new (std::nothrow) unsigned char[kChunk]);
    out.reset(new (std::nothrow) unsigned char[kChunk]);
    // Negative window bits select raw deflate, without zlib header or checksum, as zip stores
    // method 8 data.
    ready = in && out && inflateInit2(&zs, -MAX_WBITS) == Z_OK;
  }
  ~Workspace() {
    // inflateEnd runs only for a stream that inflateInit2 set up.
    if (ready) inflateEnd(&zs);
  }
};

Workspace& ThreadWorkspace() {
  // Built on a thread's first Extract and reused by each later call on that thread; each thread
  // gets its own.
  thread_local Workspace ws;
  return ws;
}

}  // namespace

// Records the error and returns false, so callers can write return Fail(...).
bool ZipReader::Fail(ZipReadError e) {
  error_ = e;
  return false;
}

int32_t ZipReader::Ratio(const ZipReaderEntry& e) {
  // E.g. size 1000 and packedSize 250 give 75; packedSize at or above size gives 0, which also
  // avoids dividing by zero.
  if (e.size == 0 || e.packedSize >= e.size) return 0;
  return static_cast<int32_t>((e.size - e.packedSize) * 100 / e.size);
}

void ZipReader::Close() {
  if (archive_ != INVALID_HANDLE_VALUE) CloseHandle(archive_);
  archive_ = INVALID_HANDLE_VALUE;
}

bool ZipReader::Open(const std::wstring& path) {
  // Each Open starts clean: the handle kept by Extract is closed and all listing state reset, so a
  // failed Open leaves no entries.
  Close();
  path_ = path;
  entries_.clear();
  cdOffset_ = 0;
  fromLocalHeaders_ = false;
  archiveSize_ = 0;
  error_ = ZipReadError::None;
  // This handle serves only the listing and closes on return; Extract opens its own.
  Handle h(OpenArchive(path));
  if (!h.valid()) return Fail(ZipReadError::Open);
  LARGE_INTEGER size{};
  // A failure here leaves archiveSize_ at 0; ReadDirectory asks again and reports Read.
  if (GetFileSizeEx(h.get(), &size)) archiveSize_ = static_cast<uint64_t>(size.QuadPart);
  if (ReadDirectory(h.get())) return true;
  // Only a Damaged directory triggers the local-header scan; Open, Read, Unsupported and TooLarge
  // are returned as they are.
  if (error_ != ZipReadError::Damaged) return false;

  // No current directory (a run killed while it wrote the archive): the entries
  // that its local headers show complete, each checked against its CRC.
  std::vector<ZipEntry> found;
  uint64_t end = 0;
  ZipError walked = ZipError::None;
  try {
    walked = WalkLocalHeaders(h.get(), found, nullptr, end);
  } catch (const std::bad_alloc&) {
    // Running out of memory during the walk is reported as TooLarge.
    return Fail(ZipReadError::TooLarge);
  }
  if (walked == ZipError::ArchiveRead) return Fail(ZipReadError::Read);
  // An empty result counts as Damaged, so a file with no recognisable entries still fails.
  if (walked != ZipError::None || found.empty()) return Fail(ZipReadError::Damaged);
  std::vector<ZipReaderEntry> entries;
  entries.reserve(found.size());
  for (const ZipEntry& f : found) {
    ZipReaderEntry z;
    z.name = f.name;
    z.size = f.size;
    z.packedSize = f.packedSize;
    z.dosDate = f.dosDate;
    z.dosTime = f.dosTime;
    z.date = DosToSystemTime(f.dosDate, f.dosTime);
    z.crc = f.crc;
    z.method = f.method;
    z.flags = f.flags;
    z.utf8Name = f.utf8Name;
    z.localHeaderOffset = f.localHeaderOffset;
    if (f.times.Any()) SetTimes(z, f.times);
    z.isFolder = ZipArchive::SplitEntryName(z.name, z.folder, z.fileName);
    entries.push_back(std::move(z));
  }
  entries_ = std::move(entries);
  // Here cdOffset_ is the end of the last complete entry, which Extract uses as the bound for
  // entry data.
  cdOffset_ = end;
  fromLocalHeaders_ = true;
  // Clears the Damaged left by ReadDirectory.
  error_ = ZipReadError::None;
  return true;
}

bool ZipReader::ReadDirectory(HANDLE archive) {
  LARGE_INTEGER li{};
  if (!GetFileSizeEx(archive, &li)) return Fail(ZipReadError::Read);
  const uint64_t fileSize = static_cast<uint64_t>(li.QuadPart);
  if (fileSize < kEndSize) return Fail(ZipReadError::Damaged);

  // The end record is the last signature whose comment reaches exactly to the end.
  size_t scanLen = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndSize + kMax16));
  // The end record is 22 bytes plus a comment of up to 65535, so it lies within the last 65557
  // bytes.
  uint64_t scanPos = fileSize - scanLen;
  std::string scan(scanLen, '\0');
  if (!ReadAt(archive, scanPos, scan.data(), scanLen)) return Fail(ZipReadError::Read);
  const auto* s = reinterpret_cast<const unsigned char*>(scan.data());
  size_t at = std::string::npos;
  // Scans backwards from the last position a whole record fits; a match counts only if its comment
  // length (offset 20) ends the record exactly at the file's end, which rejects signature-like
  // bytes inside a comment.
  for (size_t i = scanLen - kEndSize + 1; i-- > 0;) {
    if (Get32(s + i) == kEndSig && i + kEndSize + Get16(s + i + 20) == scanLen) {
      at = i;
      break;
    }
  }
  if (at == std::string::npos) return Fail(ZipReadError::Damaged);
  const unsigned char* e = s + at;
  const uint64_t endPos = scanPos + at;
  // Entry count, directory size and offset sit at offsets 10, 12 and 16; cdEnd is where the
  // directory must stop, the end record unless a zip64 record precedes it.
  uint64_t count = Get16(e + 10), cdSize = Get32(e + 12), cdOffset = Get32(e + 16);
  uint64_t cdEnd = endPos;
  // Offset 4 is this disk's number; 0xFFFF passes as the zip64 marker.
  if (Get16(e + 4) != 0 && Get16(e + 4) != kMax16) return Fail(ZipReadError::Unsupported);  // split archive

  // A zip64 locator sits right before the end record, with room for the zip64 end record before
  // it.
  if (endPos >= kLocatorSize + kZip64EndSize) {
    unsigned char loc[kLocatorSize];
    if (!ReadAt(archive, endPos - kLocatorSize, loc, kLocatorSize)) return Fail(ZipReadError::Read);
    if (Get32(loc) == kZip64LocatorSig) {
      uint64_t recPos = Get64(loc + 8);
      // Locator offset 4 is the disk of the zip64 record, offset 16 the total disk count; more
      // than one disk is refused.
      if (Get32(loc + 4) != 0 || Get32(loc + 16) > 1) return Fail(ZipReadError::Unsupported);
      // The zip64 record must end no later than where the locator begins.
      if (recPos > endPos - kLocatorSize - kZip64EndSize) return Fail(ZipReadError::Damaged);
      unsigned char rec[kZip64EndSize];
      if (!ReadAt(archive, recPos, rec, kZip64EndSize)) return Fail(ZipReadError::Read);
      if (Get32(rec) != kZip64EndSig) return Fail(ZipReadError::Damaged);
      // Offsets 16 and 20 of the zip64 record are disk numbers; only single-disk archives are
      // read.
      if (Get32(rec + 16) != 0 || Get32(rec + 20) != 0) return Fail(ZipReadError::Unsupported);
      count = Get64(rec + 32);
      cdSize = Get64(rec + 40);
      cdOffset = Get64(rec + 48);
      cdEnd = recPos;
    }
  }
  // The directory must lie wholly before cdEnd; subtraction keeps huge offsets from overflowing.
  if (cdOffset > cdEnd || cdEnd - cdOffset < cdSize) return Fail(ZipReadError::Damaged);
  // Each central record takes at least 46 bytes, so a 460-byte directory holds at most 10 entries;
  // a larger count would oversize the reserve below.
  if (count > cdSize / kCentralSize) return Fail(ZipReadError::Damaged);
  // Checked after consistency, so a bad directory reports Damaged rather than TooLarge.
  if (cdSize > kMaxDirectoryBytes) return Fail(ZipReadError::TooLarge);

  std::string dir;
  std::vector<ZipReaderEntry> entries;
  try {
    dir.assign(static_cast<size_t>(cdSize), '\0');
    entries.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return Fail(ZipReadError::TooLarge);
  }
  // A zero-length directory skips the read and yields an archive with no entries.
  if (!dir.empty() && !ReadAt(archive, cdOffset, dir.data(), dir.size())) return Fail(ZipReadError::Read);

  const auto* p = reinterpret_cast<const unsigned char*>(dir.data());
  const size_t n = dir.size();
  size_t pos = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // n - pos cannot underflow, since pos only advances by totals already checked against n.
    if (n - pos < kCentralSize || Get32(p + pos) != kCentralSig) return Fail(ZipReadError::Damaged);
    const unsigned char* c = p + pos;
    size_t nameLen = Get16(c + 28), extraLen = Get16(c + 30), commentLen = Get16(c + 32);
    size_t total = kCentralSize + nameLen + extraLen + commentLen;
    if (n - pos < total) return Fail(ZipReadError::Damaged);
    ZipReaderEntry z;
    z.flags = Get16(c + 8);
    z.method = Get16(c + 10);
    z.dosTime = Get16(c + 12);
    z.dosDate = Get16(c + 14);
    z.date = DosToSystemTime(z.dosDate, z.dosTime);
    z.crc = Get32(c + 16);
    z.packedSize = Get32(c + 20);
    z.size = Get32(c + 24);
    z.localHeaderOffset = Get32(c + 42);
    uint32_t disk = Get16(c + 34);
    // Must run before the range checks below, since zip64 values replace the 0xFFFFFFFF markers
    // just read.
    if (!ParseExtra(c + kCentralSize + nameLen, extraLen, z, disk)) return Fail(ZipReadError::Damaged);
    if (disk != 0) return Fail(ZipReadError::Unsupported);
    // The local header and compressed data must fit before the directory; e.g. with the directory
    // at 1000 and an entry at 900, packedSize may be at most 70.
    if (z.localHeaderOffset > cdOffset || cdOffset - z.localHeaderOffset < kLocalSize ||
        z.packedSize > cdOffset - z.localHeaderOffset - kLocalSize)
      return Fail(ZipReadError::Damaged);
    z.encrypted = (z.flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0;
    z.utf8Name = (z.flags & kFlagUtf8) != 0;
    uint8_t host = c[5];
    // Byte 5 is the maker's host; attributes are taken only for these host codes and masked to the
    // DOS bits, others keep 0.
    if (host == 0 || host == 6 || host == 10 || host == 11 || host == 14) z.attributes = Get32(c + 38) & kDosAttributes;
    z.name = DecodeName(reinterpret_cast<const char*>(c + kCentralSize), nameLen, z.utf8Name);
    z.isFolder = ZipArchive::SplitEntryName(z.name, z.folder, z.fileName);
    entries.push_back(std::move(z));
    pos += total;
  }
  entries_ = std::move(entries);
  cdOffset_ = cdOffset;
  return true;
}

ZipReadError ZipReader::Extract(size_t index, const Sink& sink, bool checkCrc) {
  // Each call starts at None; every failure is both stored in error_ and returned.
  error_ = ZipReadError::None;
  auto fail = [&](ZipReadError e) {
    error_ = e;
    return e;
  };
  if (index >= entries_.size() || entries_[index].isFolder) return fail(ZipReadError::BadIndex);
  const ZipReaderEntry& e = entries_[index];
  if (e.encrypted) return fail(ZipReadError::Encrypted);
  if (e.method != 0 && e.method != 8) return fail(ZipReadError::Unsupported);
  // Stored data is copied as is, so its packed and unpacked sizes must match.
  if (e.method == 0 && e.packedSize != e.size) return fail(ZipReadError::DataError);

  // Reopened lazily and kept in archive_ across calls.
  if (archive_ == INVALID_HANDLE_VALUE) archive_ = OpenArchive(path_);
  if (archive_ == INVALID_HANDLE_VALUE) return fail(ZipReadError::Open);
  HANDLE h = archive_;
  unsigned char local[kLocalSize];
  if (!ReadAt(h, e.localHeaderOffset, local, kLocalSize)) return fail(ZipReadError::Read);
  if (Get32(local) != kLocalSig) return fail(ZipReadError::Damaged);
  // Data starts after the 30-byte local header plus its own name and extra lengths (offsets 26 and
  // 28), which may differ from the central record's.
  const uint64_t dataOffset = e.localHeaderOffset + kLocalSize + Get16(local + 26) + Get16(local + 28);
  // cdOffset_ is the directory offset or, after a local-header listing, the good end.
  if (dataOffset > cdOffset_ || e.packedSize > cdOffset_ - dataOffset) return fail(ZipReadError::Damaged);
  if (!SeekTo(h, dataOffset)) return fail(ZipReadError::Read);

  Workspace& ws = ThreadWorkspace();
  // A Workspace whose allocation or inflateInit2 failed is reported as TooLarge.
  if (!ws.ready) return fail(ZipReadError::TooLarge);
  unsigned char* in = ws.in.get();
  unsigned char* out = ws.out.get();
  uLong crc = crc32(0, nullptr, 0);
  uint64_t remaining = e.packedSize;
  uint64_t produced = 0;

  if (e.method == 0) {
    while (remaining > 0) {
      size_t len = static_cast<size_t>(std::min<uint64_t>(remaining, kChunk));
      if (!ReadExact(h, in, len)) return fail(ZipReadError::Read);
      remaining -= len;
      if (checkCrc) crc = crc32(crc, in, static_cast<uInt>(len));
      if (!sink(in, len)) return fail(ZipReadError::SinkFailed);
    }
    // All packedSize bytes went to the sink, and packedSize equals size.
    produced = e.size;
  } else {
    z_stream& zs = ws.zs;
    // Clears state left from the previous entry on this reused stream.
    if (inflateReset(&zs) != Z_OK) return fail(ZipReadError::TooLarge);
    zs.avail_in = 0;
    bool ended = false;
    while (!ended) {
      if (zs.avail_in == 0) {
        // Input is refilled only once inflate has used all it had; running out of packed bytes
        // before Z_STREAM_END means a truncated stream.
        if (remaining == 0) return fail(ZipReadError::DataError);  // the data ends before its stream does
        size_t len = static_cast<size_t>(std::min<uint64_t>(remaining, kChunk));
        if (!ReadExact(h, in, len)) return fail(ZipReadError::Read);
        remaining -= len;
        zs.next_in = in;
        zs.avail_in = static_cast<uInt>(len);
      }
      zs.next_out = out;
      zs.avail_out = static_cast<uInt>(kChunk);
      int r = inflate(&zs, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress was possible, and is judged below.
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return fail(ZipReadError::DataError);
      size_t have = kChunk - zs.avail_out;
      // Never hand out more than the declared size.
      if (have > e.size - produced) {
        size_t allowed = static_cast<size_t>(e.size - produced);
        if (allowed > 0) {
          if (checkCrc) crc = crc32(crc, out, static_cast<uInt>(allowed));
          if (!sink(out, allowed)) return fail(ZipReadError::SinkFailed);
        }
        return fail(ZipReadError::DataError);
      }
      if (have > 0) {
        if (checkCrc) crc = crc32(crc, out, static_cast<uInt>(have));
        if (!sink(out, have)) return fail(ZipReadError::SinkFailed);
        produced += have;
      }
      // Z_BUF_ERROR with no output while input remains means inflate cannot progress; without this
      // check the loop would not end.
      if (r == Z_STREAM_END) ended = true;
      else if (r == Z_BUF_ERROR && have == 0 && zs.avail_in != 0) return fail(ZipReadError::DataError);
    }
  }
  if (produced != e.size) return fail(ZipReadError::DataError);
  // Only the low 32 bits of zlib's uLong CRC are compared.
  if (checkCrc && static_cast<uint32_t>(crc) != e.crc) return fail(ZipReadError::CrcMismatch);
  return ZipReadError::None;
}

std::wstring ZipReaderMethodName(uint16_t method, uint16_t flags) {
  if (method == 0) return L"Stored";
  if (method == 8) {
    static const wchar_t* const kLevels[] = {L"Defl:N", L"Defl:X", L"Defl:F", L"Defl:S"};
    // Flag bits 1 and 2 give the deflate option: 0 normal, 1 maximum, 2 fast, 3 super fast, in
    // kLevels' order.
    return kLevels[(flags >> 1) & 3];
  }
  wchar_t buf[16];
  // Pads the method to three digits, e.g. 14 gives Unk:014, within 16 wide characters.
  swprintf(buf, 16, L"Unk:%03u", static_cast<unsigned>(method));
  return buf;
}
