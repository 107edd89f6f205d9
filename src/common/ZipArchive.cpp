#include "common/Handle.h"
#include "common/FileLayer.h"
#include "common/ZipArchive.h"
#include "common/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <new>

namespace {

using namespace zip_format;
using files::ReadAt;
using files::ReadExact;
using files::SeekTo;
using files::WriteAll;

constexpr size_t kChunk = 64 * 1024;
// Extract to memory is for small entries; bigger ones go to a file.
constexpr uint64_t kMaxMemoryEntry = 0x7FFFFFFF;

// ------------------------------------------------------------------ bytes
void Put16(std::string& s, uint64_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint64_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, (v >> 16) & 0xFFFF);
}
void Put64(std::string& s, uint64_t v) {
  Put32(s, v & kMax32);
  Put32(s, v >> 32);
}
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// ------------------------------------------------------------------ files
bool FileSize(HANDLE h, uint64_t& size) {
  LARGE_INTEGER li;
  if (!GetFileSizeEx(h, &li)) return false;
  size = static_cast<uint64_t>(li.QuadPart);
  return true;
}

// ------------------------------------------------------------------ text
std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The ANSI code page when it holds the name exactly (no best-fit substitutes,
// and it reads back to the same text); UTF-8 with the name flag otherwise.
void EncodeName(const std::wstring& name, std::string& out, bool& utf8) {
  if (std::all_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x80; })) {
    out.assign(name.begin(), name.end());
    utf8 = false;
    return;
  }
  UINT acp = GetACP();
  if (acp != CP_UTF8) {
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(acp, WC_NO_BEST_FIT_CHARS, name.data(), static_cast<int>(name.size()), nullptr, 0,
                                nullptr, &usedDefault);
    if (n > 0 && !usedDefault) {
      std::string ansi(static_cast<size_t>(n), '\0');
      WideCharToMultiByte(acp, WC_NO_BEST_FIT_CHARS, name.data(), static_cast<int>(name.size()), ansi.data(), n,
                          nullptr, &usedDefault);
      if (!usedDefault && DecodeName(ansi.data(), ansi.size(), false) == name) {
        out = std::move(ansi);
        utf8 = false;
        return;
      }
    }
  }
  out = ToUtf8(name);
  utf8 = true;
}

// ------------------------------------------------------------------ times
void FileTimeToDos(const FILETIME& ft, uint16_t& dosDate, uint16_t& dosTime) {
  SYSTEMTIME utc{}, local{};
  bool ok = FileTimeToSystemTime(&ft, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  if (!ok || local.wYear < 1980) {
    dosDate = (1 << 5) | 1;  // 1 January 1980, the earliest DOS date
    dosTime = 0;
    return;
  }
  if (local.wYear > 2107) {
    dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  dosDate = static_cast<uint16_t>(((local.wYear - 1980) << 9) | (local.wMonth << 5) | local.wDay);
  dosTime = static_cast<uint16_t>((local.wHour << 11) | (local.wMinute << 5) | (local.wSecond / 2));
}

// ------------------------------------------------------------------ directory
// Everything from the start of the central directory to the end of the file:
// the directory itself, the zip64 end records when present, the end record and
// the archive comment.
struct Directory {
  uint64_t fileSize = 0;
  uint64_t cdOffset = 0;
  uint64_t cdSize = 0;
  uint64_t entryCount = 0;
  std::string tail;  // bytes [cdOffset, fileSize); the directory is its first cdSize bytes
  std::string comment;
  bool zip64 = false;
};

ZipError ReadDirectory(HANDLE h, Directory& d) {
  if (!FileSize(h, d.fileSize)) return ZipError::ArchiveRead;
  if (d.fileSize < kEndSize) return ZipError::Damaged;
  size_t scanLen = static_cast<size_t>(std::min<uint64_t>(d.fileSize, kEndSize + kMax16));
  uint64_t scanPos = d.fileSize - scanLen;
  std::string scan(scanLen, '\0');
  if (!ReadAt(h, scanPos, scan.data(), scanLen)) return ZipError::ArchiveRead;
  const unsigned char* s = Bytes(scan);
  // The end record is the last signature whose comment reaches exactly to the end of the file.
  size_t at = std::string::npos;
  for (size_t i = scanLen - kEndSize + 1; i-- > 0;) {
    if (Get32(s + i) == kEndSig && i + kEndSize + Get16(s + i + 20) == scanLen) {
      at = i;
      break;
    }
  }
  if (at == std::string::npos) return ZipError::Damaged;
  const unsigned char* e = s + at;
  uint64_t endPos = scanPos + at;
  d.comment.assign(reinterpret_cast<const char*>(e + kEndSize), Get16(e + 20));
  uint64_t cdEnd = endPos;

  bool haveLocator = false;
  if (endPos >= kLocatorSize + kZip64EndSize) {
    unsigned char loc[kLocatorSize];
    if (!ReadAt(h, endPos - kLocatorSize, loc, kLocatorSize)) return ZipError::ArchiveRead;
    if (Get32(loc) == kZip64LocatorSig) {
      haveLocator = true;
      uint64_t recPos = Get64(loc + 8);
      if (Get32(loc + 4) != 0 || Get32(loc + 16) > 1) return ZipError::Unsupported;
      if (recPos > endPos - kLocatorSize - kZip64EndSize) return ZipError::Damaged;
      unsigned char rec[kZip64EndSize];
      if (!ReadAt(h, recPos, rec, kZip64EndSize)) return ZipError::ArchiveRead;
      if (Get32(rec) != kZip64EndSig) return ZipError::Damaged;
      // The record (with any extensible data) must end right at the locator.
      if (Get64(rec + 4) != endPos - kLocatorSize - recPos - 12) return ZipError::Damaged;
      if (Get32(rec + 16) != 0 || Get32(rec + 20) != 0 || Get64(rec + 24) != Get64(rec + 32))
        return ZipError::Unsupported;
      d.entryCount = Get64(rec + 32);
      d.cdSize = Get64(rec + 40);
      d.cdOffset = Get64(rec + 48);
      d.zip64 = true;
      cdEnd = recPos;
    }
  }
  if (!haveLocator) {
    if (Get16(e + 4) != 0 || Get16(e + 6) != 0 || Get16(e + 8) != Get16(e + 10)) return ZipError::Unsupported;
    d.entryCount = Get16(e + 10);
    d.cdSize = Get32(e + 12);
    d.cdOffset = Get32(e + 16);
  }
  // No bytes before the first entry that the offsets do not account for, no gap
  // between the directory and its end records.
  if (d.cdOffset > cdEnd || cdEnd - d.cdOffset != d.cdSize) return ZipError::Damaged;
  if (d.entryCount > d.cdSize / kCentralSize) return ZipError::Damaged;
  if (d.fileSize - d.cdOffset > kMaxDirectoryBytes) return ZipError::TooLarge;
  try {
    d.tail.assign(static_cast<size_t>(d.fileSize - d.cdOffset), '\0');
  } catch (const std::bad_alloc&) {
    return ZipError::TooLarge;
  }
  if (!d.tail.empty() && !ReadAt(h, d.cdOffset, d.tail.data(), d.tail.size())) return ZipError::ArchiveRead;
  return ZipError::None;
}

// Walks the central directory, checks every record and, when asked, lists the entries.
ZipError ParseDirectory(const Directory& d, std::vector<ZipEntry>* entries, std::vector<std::string>* rawNames) {
  const unsigned char* p = Bytes(d.tail);
  const size_t n = static_cast<size_t>(d.cdSize);
  size_t pos = 0;
  for (uint64_t i = 0; i < d.entryCount; ++i) {
    if (n - pos < kCentralSize || Get32(p + pos) != kCentralSig) return ZipError::Damaged;
    const unsigned char* c = p + pos;
    size_t nameLen = Get16(c + 28), extraLen = Get16(c + 30), commentLen = Get16(c + 32);
    size_t total = kCentralSize + nameLen + extraLen + commentLen;
    if (n - pos < total) return ZipError::Damaged;
    uint64_t packed = Get32(c + 20), size = Get32(c + 24), offset = Get32(c + 42);
    uint32_t disk = Get16(c + 34);
    EntryTimes times;
    const unsigned char* x = c + kCentralSize + nameLen;
    const unsigned char* xEnd = x + extraLen;
    while (xEnd - x >= 4) {
      uint16_t tag = Get16(x), len = Get16(x + 2);
      if (len > xEnd - x - 4) return ZipError::Damaged;
      if (tag == kZip64Tag) {
        // Only the fields whose 32-bit value is the marker are present, in this order.
        const unsigned char* f = x + 4;
        size_t left = len;
        auto take = [&](uint64_t& v) {
          if (left < 8) return false;
          v = Get64(f);
          f += 8;
          left -= 8;
          return true;
        };
        if (size == kMax32 && !take(size)) return ZipError::Damaged;
        if (packed == kMax32 && !take(packed)) return ZipError::Damaged;
        if (offset == kMax32 && !take(offset)) return ZipError::Damaged;
        if (disk == kMax16) {
          if (left < 4) return ZipError::Damaged;
          disk = Get32(f);
        }
      } else if (tag == kNtfsTag) {
        ParseNtfsTimes(x + 4, len, times);
      }
      x += 4 + len;
    }
    if (disk != 0) return ZipError::Unsupported;
    // Every entry's data lies before the directory.
    if (d.cdOffset < kLocalSize || offset > d.cdOffset - kLocalSize || packed > d.cdOffset) return ZipError::Damaged;
    if (entries) {
      ZipEntry z;
      z.flags = Get16(c + 8);
      z.method = Get16(c + 10);
      z.dosTime = Get16(c + 12);
      z.dosDate = Get16(c + 14);
      z.date = DosToSystemTime(z.dosDate, z.dosTime);
      z.crc = Get32(c + 16);
      z.packedSize = packed;
      z.size = size;
      z.encrypted = (z.flags & kFlagEncrypted) != 0;
      z.utf8Name = (z.flags & kFlagUtf8) != 0;
      z.localHeaderOffset = offset;
      z.times = times;
      uint8_t host = c[5];
      if (host == 0 || host == 6 || host == 10 || host == 14) z.attributes = Get32(c + 38) & kDosAttributes;
      std::string raw(reinterpret_cast<const char*>(c + kCentralSize), nameLen);
      z.name = DecodeName(raw.data(), raw.size(), z.utf8Name);
      ZipArchive::SplitEntryName(z.name, z.folder, z.fileName);
      entries->push_back(std::move(z));
      if (rawNames) rawNames->push_back(std::move(raw));
    }
    pos += total;
  }
  if (pos != n) return ZipError::Damaged;
  return ZipError::None;
}

// Decodes one entry's data from the archive's current position and hands it out
// chunk by chunk. Checks the length and the CRC.
ZipError DecodeEntry(HANDLE h, const ZipEntry& e, const std::function<bool(const unsigned char*, size_t)>& sink) {
  std::vector<unsigned char> in, out;
  try {
    in.resize(kChunk);
    out.resize(kChunk);
  } catch (const std::bad_alloc&) {
    return ZipError::TooLarge;
  }
  uLong crc = crc32(0, nullptr, 0);
  uint64_t produced = 0;
  uint64_t remaining = e.packedSize;
  if (e.method == 0) {
    if (e.packedSize != e.size) return ZipError::DataError;
    while (remaining > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, kChunk));
      if (!ReadExact(h, in.data(), n)) return ZipError::ArchiveRead;
      remaining -= n;
      crc = crc32(crc, in.data(), static_cast<uInt>(n));
      if (!sink(in.data(), n)) return ZipError::TargetWrite;
    }
    produced = e.size;
  } else {
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return ZipError::TooLarge;
    ZipError result = ZipError::None;
    for (;;) {
      if (zs.avail_in == 0) {
        if (remaining == 0) {  // the data ends before its stream does
          result = ZipError::DataError;
          break;
        }
        size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, kChunk));
        if (!ReadExact(h, in.data(), n)) {
          result = ZipError::ArchiveRead;
          break;
        }
        remaining -= n;
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(n);
      }
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(kChunk);
      int r = inflate(&zs, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
        result = ZipError::DataError;
        break;
      }
      size_t got = kChunk - zs.avail_out;
      if (got > 0) {
        produced += got;
        if (produced > e.size) {
          result = ZipError::DataError;
          break;
        }
        crc = crc32(crc, out.data(), static_cast<uInt>(got));
        if (!sink(out.data(), got)) {
          result = ZipError::TargetWrite;
          break;
        }
      }
      if (r == Z_STREAM_END) break;
    }
    inflateEnd(&zs);
    if (result != ZipError::None) return result;
  }
  if (produced != e.size) return ZipError::DataError;
  if (static_cast<uint32_t>(crc) != e.crc) return ZipError::CrcMismatch;
  return ZipError::None;
}

int64_t& SourceReadLimitForTest() {
  static int64_t limit = -1;
  return limit;
}

// The writer's buffers and deflate state, made once per thread and reused: for
// small files, setting them up anew costs more than compressing the file.
struct Workspace {
  z_stream zs{};
  bool deflateReady = false;
  std::vector<unsigned char> in, out;
  std::string entry;  // a small entry's header and data, written in one go
  bool Ready() {
    if (!deflateReady) {
      try {
        in.resize(kChunk + 1);  // one byte more: a small file's end is seen in the same read
        out.resize(kChunk);
      } catch (const std::bad_alloc&) {
        return false;
      }
      deflateReady = deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    return deflateReady;
  }
  ~Workspace() {
    if (deflateReady) deflateEnd(&zs);
  }
};

Workspace& ThreadWorkspace() {
  thread_local Workspace ws;
  return ws;
}

uint64_t DeflateBound(uint64_t size) { return size + (size >> 12) + (size >> 14) + (size >> 25) + 64; }

}  // namespace

// ==================================================================== reader
bool ZipArchive::Fail(ZipError e) {
  error_ = e;
  return false;
}

bool ZipArchive::Open(const std::wstring& path) {
  path_ = path;
  entries_.clear();
  rawNames_.clear();
  comment_.clear();
  cdOffset_ = 0;
  zip64_ = false;
  error_ = ZipError::None;
  Handle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr));
  if (!h.valid()) return Fail(ZipError::ArchiveOpen);
  Directory d;
  ZipError e = ReadDirectory(h.get(), d);
  if (e == ZipError::None) {
    try {
      e = ParseDirectory(d, &entries_, &rawNames_);
    } catch (const std::bad_alloc&) {
      e = ZipError::TooLarge;
    }
  }
  if (e != ZipError::None) {
    entries_.clear();
    rawNames_.clear();
    return Fail(e);
  }
  comment_ = d.comment;
  cdOffset_ = d.cdOffset;
  zip64_ = d.zip64;
  return true;
}

// Opens the archive at the entry's data, after checking its local header.
bool ZipArchive::OpenEntry(size_t index, HANDLE& archive, uint64_t& dataOffset) {
  archive = INVALID_HANDLE_VALUE;
  if (index >= entries_.size()) return Fail(ZipError::BadIndex);
  const ZipEntry& e = entries_[index];
  if (e.encrypted) return Fail(ZipError::Encrypted);
  if (e.method != 0 && e.method != 8) return Fail(ZipError::Unsupported);
  HANDLE h = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return Fail(ZipError::ArchiveOpen);
  unsigned char local[kLocalSize];
  ZipError err = ZipError::None;
  const std::string& raw = rawNames_[index];
  std::string name(raw.size(), '\0');
  if (!ReadAt(h, e.localHeaderOffset, local, kLocalSize)) {
    err = ZipError::ArchiveRead;
  } else if (Get32(local) != kLocalSig || Get16(local + 26) != raw.size()) {
    err = ZipError::Damaged;
  } else if (!name.empty() && !ReadExact(h, name.data(), name.size())) {
    err = ZipError::ArchiveRead;
  } else if (name != raw) {
    err = ZipError::Damaged;
  } else {
    dataOffset = e.localHeaderOffset + kLocalSize + raw.size() + Get16(local + 28);
    if (dataOffset > cdOffset_ || e.packedSize > cdOffset_ - dataOffset) err = ZipError::Damaged;
    else if (!SeekTo(h, dataOffset)) err = ZipError::ArchiveRead;
  }
  if (err != ZipError::None) {
    CloseHandle(h);
    return Fail(err);
  }
  archive = h;
  return true;
}

bool ZipArchive::Extract(size_t index, std::string& data) {
  data.clear();
  error_ = ZipError::None;
  if (index < entries_.size() && entries_[index].size > kMaxMemoryEntry) return Fail(ZipError::TooLarge);
  HANDLE raw = nullptr;
  uint64_t dataOffset = 0;
  if (!OpenEntry(index, raw, dataOffset)) return false;
  Handle h(raw);
  const ZipEntry& e = entries_[index];
  try {
    data.reserve(static_cast<size_t>(e.size));
  } catch (const std::bad_alloc&) {
    return Fail(ZipError::TooLarge);
  }
  ZipError err = DecodeEntry(h.get(), e, [&](const unsigned char* p, size_t n) {
    data.append(reinterpret_cast<const char*>(p), n);
    return true;
  });
  if (err != ZipError::None) {
    data.clear();
    return Fail(err);
  }
  return true;
}

bool ZipArchive::ExtractToFile(size_t index, const std::wstring& target, bool replaceExisting) {
  error_ = ZipError::None;
  if (index >= entries_.size()) return Fail(ZipError::BadIndex);
  const ZipEntry& e = entries_[index];
  if (e.fileName.empty()) return Fail(ZipError::Unsupported);  // a folder entry
  if (!replaceExisting && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
    return Fail(ZipError::TargetExists);
  HANDLE raw = nullptr;
  uint64_t dataOffset = 0;
  if (!OpenEntry(index, raw, dataOffset)) return false;
  Handle h(raw);

  // Into a new file in the target's folder first: a corrupt entry never replaces
  // anything, and the final move replaces a link at the target, not its target.
  size_t slash = target.find_last_of(L'\\');
  std::wstring folder = slash == std::wstring::npos ? L"." : target.substr(0, slash + 1);
  wchar_t temp[MAX_PATH + 1] = {};
  if (folder.size() >= MAX_PATH - 14 || !GetTempFileNameW(folder.c_str(), L"swz", 0, temp))
    return Fail(ZipError::TargetWrite);
  Handle out(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.valid()) {
    DeleteFileW(temp);
    return Fail(ZipError::TargetWrite);
  }
  ZipError err = DecodeEntry(h.get(), e, [&](const unsigned char* p, size_t n) { return WriteAll(out.get(), p, n); });
  if (err == ZipError::None && e.times.modified != 0) {
    // The exact times where the archive has them (a zero one is left as it is).
    auto ft = [](uint64_t t) { return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; };
    const FILETIME m = ft(e.times.modified), a = ft(e.times.accessed), c = ft(e.times.created);
    SetFileTime(out.get(), e.times.created ? &c : nullptr, e.times.accessed ? &a : nullptr, &m);
  } else if (err == ZipError::None) {
    SYSTEMTIME utc{};
    FILETIME ft{};
    if (TzSpecificLocalTimeToSystemTime(nullptr, &e.date, &utc) && SystemTimeToFileTime(&utc, &ft))
      SetFileTime(out.get(), nullptr, nullptr, &ft);
  }
  out.Close();
  if (err != ZipError::None) {
    DeleteFileW(temp);
    return Fail(err);
  }
  if (!MoveFileExW(temp, target.c_str(), replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0)) {
    DWORD code = GetLastError();
    DeleteFileW(temp);
    return Fail(code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? ZipError::TargetExists
                                                                          : ZipError::TargetWrite);
  }
  if (e.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
    SetFileAttributesW(target.c_str(), e.attributes);
  return true;
}

bool ZipArchive::SplitEntryName(const std::wstring& entryName, std::wstring& folder, std::wstring& fileName) {
  std::wstring path = entryName;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  folder.clear();
  fileName.clear();
  if (!path.empty() && path.back() == L'\\') {
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    folder = path;
    return true;
  }
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) {
    fileName = path;
  } else {
    folder = path.substr(0, slash);
    fileName = path.substr(slash + 1);
  }
  return false;
}

bool ZipArchive::SafeRelativePath(const std::wstring& entryName, std::wstring& relative) {
  relative.clear();
  if (entryName.empty() || entryName[0] == L'/' || entryName[0] == L'\\') return false;
  std::wstring name = entryName;
  if (name.back() == L'/' || name.back() == L'\\') name.pop_back();  // a folder entry
  std::wstring out;
  size_t start = 0;
  for (;;) {
    size_t end = name.find_first_of(L"/\\", start);
    std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    if (part.back() == L'.' || part.back() == L' ') return false;
    for (wchar_t c : part)
      if (c < 0x20 || wcschr(L"<>:\"|?*", c)) return false;
    if (files::IsDeviceName(part)) return false;
    if (!out.empty()) out.push_back(L'\\');
    out += part;
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  relative = std::move(out);
  return true;
}

void ZipArchive::FailSourceReadsAfterForTest(int64_t bytes) { SourceReadLimitForTest() = bytes; }

std::wstring ZipMethodName(uint16_t method, uint16_t flags) {
  if (method == 0) return L"Stored";
  if (method == 8) {
    static const wchar_t* const kLevels[] = {L"Defl:N", L"Defl:X", L"Defl:F", L"Defl:S"};
    return kLevels[(flags >> 1) & 3];
  }
  wchar_t buf[16];
  swprintf(buf, 16, L"Unk:%03u", static_cast<unsigned>(method));
  return buf;
}

// ==================================================================== writer
namespace {

// The local header of one entry; its length depends only on the name and on
// whether the sizes need the zip64 field, so it can be written after the data.
std::string LocalHeader(const std::string& nameBytes, bool utf8, bool zip64Sizes, uint16_t method, uint16_t dosTime,
                        uint16_t dosDate, uint32_t crc, uint64_t packed, uint64_t size, const EntryTimes& times) {
  const size_t timeField = times.Any() ? kNtfsFieldSize : 0;
  std::string h;
  Put32(h, kLocalSig);
  Put16(h, zip64Sizes ? 45 : (method == 8 ? 20 : 10));
  Put16(h, utf8 ? kFlagUtf8 : 0);
  Put16(h, method);
  Put16(h, dosTime);
  Put16(h, dosDate);
  Put32(h, crc);
  Put32(h, zip64Sizes ? kMax32 : packed);
  Put32(h, zip64Sizes ? kMax32 : size);
  Put16(h, nameBytes.size());
  Put16(h, (zip64Sizes ? 20 : 0) + timeField);
  h += nameBytes;
  if (zip64Sizes) {
    Put16(h, kZip64Tag);
    Put16(h, 16);
    Put64(h, size);
    Put64(h, packed);
  }
  // The exact times in the local header too: an archive read by its local
  // headers alone (its directory lost) still restores them.
  if (timeField) h += NtfsField(times);
  return h;
}

void AppendCentral(std::string& cd, const std::string& nameBytes, bool utf8, uint16_t method, uint16_t dosTime,
                   uint16_t dosDate, uint32_t crc, uint64_t packed, uint64_t size, uint32_t attributes,
                   uint64_t localOffset, const EntryTimes& times) {
  const bool zip64Sizes = size >= kMax32 || packed >= kMax32;
  const bool zip64Offset = localOffset >= kMax32;
  std::string extra;
  if (zip64Sizes || zip64Offset) {
    Put16(extra, kZip64Tag);
    Put16(extra, (zip64Sizes ? 16 : 0) + (zip64Offset ? 8 : 0));
    if (zip64Sizes) {
      Put64(extra, size);
      Put64(extra, packed);
    }
    if (zip64Offset) Put64(extra, localOffset);
  }
  // The DOS time keeps only even seconds and local time; these are exact.
  if (times.Any()) extra += NtfsField(times);
  const uint16_t version = (zip64Sizes || zip64Offset) ? 45 : (method == 8 ? 20 : 10);
  Put32(cd, kCentralSig);
  // Made by a VFAT host (14 in both numberings in use): the attributes are DOS
  // attributes and unzip tools read a name without the UTF-8 flag as an ANSI name,
  // where a plain MS-DOS host (0) would make them read it, even a UTF-8 one, as OEM.
  Put16(cd, (14 << 8) | ((zip64Sizes || zip64Offset) ? 45 : 20));
  Put16(cd, version);
  Put16(cd, utf8 ? kFlagUtf8 : 0);
  Put16(cd, method);
  Put16(cd, dosTime);
  Put16(cd, dosDate);
  Put32(cd, crc);
  Put32(cd, zip64Sizes ? kMax32 : packed);
  Put32(cd, zip64Sizes ? kMax32 : size);
  Put16(cd, nameBytes.size());
  Put16(cd, extra.size());
  Put16(cd, 0);  // comment
  Put16(cd, 0);  // disk
  Put16(cd, 0);  // internal attributes
  Put32(cd, attributes);
  Put32(cd, zip64Offset ? kMax32 : localOffset);
  cd += nameBytes;
  cd += extra;
}

// The end records after a directory of `count` entries at cdOffset.
std::string EndRecords(uint64_t count, uint64_t cdOffset, uint64_t cdSize, bool zip64, const std::string& comment) {
  std::string tail;
  if (zip64) {
    const uint64_t recordAt = cdOffset + cdSize;
    Put32(tail, kZip64EndSig);
    Put64(tail, kZip64EndSize - 12);
    Put16(tail, 45);
    Put16(tail, 45);
    Put32(tail, 0);
    Put32(tail, 0);
    Put64(tail, count);
    Put64(tail, count);
    Put64(tail, cdSize);
    Put64(tail, cdOffset);
    Put32(tail, kZip64LocatorSig);
    Put32(tail, 0);
    Put64(tail, recordAt);
    Put32(tail, 1);
  }
  Put32(tail, kEndSig);
  Put16(tail, 0);
  Put16(tail, 0);
  Put16(tail, std::min(count, kMax16));
  Put16(tail, std::min(count, kMax16));
  Put32(tail, std::min(cdSize, kMax32));
  Put32(tail, std::min(cdOffset, kMax32));
  Put16(tail, comment.size());
  tail += comment;
  return tail;
}

// Every record of a readable directory must name the entry its local header holds:
// a directory that a later entry's bytes have partly overwritten can still parse.
ZipError LocalHeadersAgree(HANDLE h, const std::vector<ZipEntry>& entries, const std::vector<std::string>& raw) {
  std::string name;
  for (size_t i = 0; i < entries.size(); ++i) {
    unsigned char l[kLocalSize];
    if (!ReadAt(h, entries[i].localHeaderOffset, l, kLocalSize)) return ZipError::Damaged;
    if (Get32(l) != kLocalSig || Get16(l + 26) != raw[i].size() || Get16(l + 8) != entries[i].method)
      return ZipError::Damaged;
    name.assign(raw[i].size(), '\0');
    if (!name.empty() && !ReadExact(h, name.data(), name.size())) return ZipError::Damaged;
    if (name != raw[i]) return ZipError::Damaged;
  }
  return ZipError::None;
}

}  // namespace

namespace {

// Reads an archive front to back through one large buffer: a walk over many
// small entries costs a read per megabyte, not several calls per entry.
class SequentialReader {
 public:
  SequentialReader(HANDLE h, uint64_t fileSize) : h_(h), fileSize_(fileSize) {}
  bool Ready() {
    try {
      buffer_.resize(kBuffer);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  // Makes [pos, pos + n) available (n at most the buffer's size) and points at
  // it; false on a read error or when the file ends before.
  bool Get(uint64_t pos, size_t n, const unsigned char*& p, bool& readError) {
    readError = false;
    if (n > buffer_.size() || pos > fileSize_ || fileSize_ - pos < n) return false;
    if (pos < start_ || pos + n > start_ + length_) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), fileSize_ - pos));
      if (!ReadAt(h_, pos, buffer_.data(), want)) {
        readError = true;
        return false;
      }
      start_ = pos;
      length_ = want;
    }
    p = buffer_.data() + (pos - start_);
    return true;
  }
  // How much from pos can be handed out at once.
  size_t Span(uint64_t want) const {
    return static_cast<size_t>(std::min<uint64_t>(want, buffer_.size()));
  }

 private:
  static constexpr size_t kBuffer = 1 << 20;
  HANDLE h_;
  uint64_t fileSize_;
  std::vector<unsigned char> buffer_;
  uint64_t start_ = 0;
  size_t length_ = 0;
};

// Checks that an entry's data decodes to exactly its size and CRC.
ZipError CheckEntryData(SequentialReader& reader, uint64_t dataOffset, const ZipEntry& e, z_stream& zs,
                        std::vector<unsigned char>& out) {
  uLong crc = crc32(0, nullptr, 0);
  uint64_t produced = 0;
  uint64_t remaining = e.packedSize;
  uint64_t pos = dataOffset;
  bool readError = false;
  const unsigned char* p = nullptr;
  if (e.method == 0) {
    if (e.packedSize != e.size) return ZipError::DataError;
    while (remaining > 0) {
      size_t n = reader.Span(remaining);
      if (!reader.Get(pos, n, p, readError)) return readError ? ZipError::ArchiveRead : ZipError::DataError;
      crc = crc32(crc, p, static_cast<uInt>(n));
      pos += n;
      remaining -= n;
    }
    produced = e.size;
  } else {
    if (inflateReset(&zs) != Z_OK) return ZipError::TooLarge;
    zs.avail_in = 0;
    for (;;) {
      if (zs.avail_in == 0) {
        if (remaining == 0) return ZipError::DataError;  // the data ends before its stream does
        size_t n = reader.Span(remaining);
        if (!reader.Get(pos, n, p, readError)) return readError ? ZipError::ArchiveRead : ZipError::DataError;
        zs.next_in = const_cast<Bytef*>(p);
        zs.avail_in = static_cast<uInt>(n);
        pos += n;
        remaining -= n;
      }
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      int r = inflate(&zs, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return ZipError::DataError;
      size_t got = out.size() - zs.avail_out;
      produced += got;
      if (produced > e.size) return ZipError::DataError;
      if (got > 0) crc = crc32(crc, out.data(), static_cast<uInt>(got));
      if (r == Z_STREAM_END) break;
      if (r == Z_BUF_ERROR && got == 0 && zs.avail_in != 0) return ZipError::DataError;
    }
  }
  if (produced != e.size) return ZipError::DataError;
  if (static_cast<uint32_t>(crc) != e.crc) return ZipError::CrcMismatch;
  return ZipError::None;
}

struct InflateState {
  z_stream zs{};
  bool ready = false;
  InflateState() { ready = inflateInit2(&zs, -MAX_WBITS) == Z_OK; }
  ~InflateState() {
    if (ready) inflateEnd(&zs);
  }
};

}  // namespace

ZipError WalkLocalHeaders(HANDLE h, std::vector<ZipEntry>& entries, std::vector<std::string>* rawNames,
                          uint64_t& end) {
  entries.clear();
  if (rawNames) rawNames->clear();
  end = 0;
  uint64_t fileSize = 0;
  if (!FileSize(h, fileSize)) return ZipError::ArchiveRead;
  SequentialReader reader(h, fileSize);
  InflateState inflater;
  std::vector<unsigned char> out;
  try {
    out.resize(kChunk);
  } catch (const std::bad_alloc&) {
    return ZipError::TooLarge;
  }
  if (!reader.Ready() || !inflater.ready) return ZipError::TooLarge;
  uint64_t pos = 0;
  bool readError = false;
  while (fileSize - pos >= kLocalSize) {
    const unsigned char* l = nullptr;
    if (!reader.Get(pos, kLocalSize, l, readError)) return ZipError::ArchiveRead;
    if (Get32(l) != kLocalSig) break;
    ZipEntry z;
    z.flags = Get16(l + 6);
    z.method = Get16(l + 8);
    if (z.flags & (kFlagEncrypted | 0x0008 | 0x0040)) break;
    if (z.method != 0 && z.method != 8) break;
    z.dosTime = Get16(l + 10);
    z.dosDate = Get16(l + 12);
    z.date = DosToSystemTime(z.dosDate, z.dosTime);
    z.crc = Get32(l + 14);
    z.packedSize = Get32(l + 18);
    z.size = Get32(l + 22);
    const size_t nameLen = Get16(l + 26), extraLen = Get16(l + 28);
    if (nameLen == 0 || fileSize - pos - kLocalSize < nameLen + extraLen) break;
    const unsigned char* var = nullptr;
    if (!reader.Get(pos + kLocalSize, nameLen + extraLen, var, readError)) return ZipError::ArchiveRead;
    const unsigned char* x = var + nameLen;
    const unsigned char* xEnd = x + extraLen;
    bool ok = true;
    while (ok && xEnd - x >= 4) {
      uint16_t tag = Get16(x), len = Get16(x + 2);
      if (len > xEnd - x - 4) {
        ok = false;
        break;
      }
      if (tag == kZip64Tag) {
        // In a local header the zip64 field holds both sizes, uncompressed first.
        const unsigned char* f = x + 4;
        size_t left = len;
        if (z.size == kMax32) {
          if (left < 8) ok = false;
          else z.size = Get64(f), f += 8, left -= 8;
        }
        if (ok && z.packedSize == kMax32) {
          if (left < 8) ok = false;
          else z.packedSize = Get64(f);
        }
      } else if (tag == kNtfsTag) {
        ParseNtfsTimes(x + 4, len, z.times);
      }
      x += 4 + len;
    }
    if (!ok) break;
    const uint64_t dataOffset = pos + kLocalSize + nameLen + extraLen;
    if (z.packedSize > fileSize - dataOffset) break;  // cut short
    if (z.method == 0 && z.packedSize != z.size) break;
    std::string raw(reinterpret_cast<const char*>(var), nameLen);
    z.utf8Name = (z.flags & kFlagUtf8) != 0;
    z.name = DecodeName(raw.data(), raw.size(), z.utf8Name);
    ZipArchive::SplitEntryName(z.name, z.folder, z.fileName);
    z.localHeaderOffset = pos;
    // The data must give exactly the header's size and CRC: a header whose data
    // does not is no finished entry.
    ZipError e = CheckEntryData(reader, dataOffset, z, inflater.zs, out);
    if (e == ZipError::ArchiveRead || e == ZipError::TooLarge) return e;
    if (e != ZipError::None) break;
    pos = dataOffset + z.packedSize;
    end = pos;
    entries.push_back(std::move(z));
    if (rawNames) rawNames->push_back(std::move(raw));
  }
  return ZipError::None;
}

void ZipWriter::Reset() {
  file_ = INVALID_HANDLE_VALUE;
  path_.clear();
  cd_.clear();
  cd_.shrink_to_fit();
  comment_.clear();
  originalTail_.clear();
  count_ = 0;
  dataEnd_ = 0;
  nextCheckpoint_ = kFirstCheckpoint;
  created_ = zip64_ = directoryCurrent_ = added_ = false;
}

bool ZipWriter::Open(const std::wstring& archive, ZipError* error) {
  auto fail = [&](ZipError e) {
    if (error) *error = e;
    return false;
  };
  if (error) *error = ZipError::None;
  Finish();
  Reset();
  repaired_ = false;
  directoryWrites_ = 0;
  lastDirectoryBytes_ = 0;
  lastZip64_ = false;
  if (archive.empty()) return fail(ZipError::ArchiveOpen);
  // Others may read it meanwhile (what they see is what a kill would leave).
  HANDLE arc = CreateFileW(archive.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (arc == INVALID_HANDLE_VALUE || arc == nullptr) return fail(ZipError::ArchiveOpen);
  const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  // Lets the archive go untouched (a new one disappears again).
  auto drop = [&](ZipError e) {
    CloseHandle(arc);
    if (created) DeleteFileW(archive.c_str());
    return fail(e);
  };
  uint64_t existing = 0;
  if (!FileSize(arc, existing)) return drop(ZipError::ArchiveRead);
  bool repair = false;
  if (existing > 0) {
    Directory d;
    std::vector<ZipEntry> listed;
    std::vector<std::string> raw;
    ZipError e = ZipError::None;
    try {
      e = ReadDirectory(arc, d);
      if (e == ZipError::None) e = ParseDirectory(d, &listed, &raw);
      if (e == ZipError::None) e = LocalHeadersAgree(arc, listed, raw);
      if (e == ZipError::None) {
        cd_.assign(d.tail, 0, static_cast<size_t>(d.cdSize));
        originalTail_ = std::move(d.tail);
        comment_ = d.comment;
        count_ = d.entryCount;
        dataEnd_ = d.cdOffset;
        zip64_ = d.zip64;
        directoryCurrent_ = true;
      } else if (e == ZipError::Damaged) {
        // Left without a current directory (a killed run): the local headers say
        // what the archive holds. Nothing a readable directory lists may go missing.
        std::vector<ZipEntry> found;
        std::vector<std::string> foundRaw;
        uint64_t end = 0;
        ZipError w = WalkLocalHeaders(arc, found, &foundRaw, end);
        if (w != ZipError::None) return drop(w);
        if (found.empty() || found.size() < listed.size()) return drop(ZipError::Damaged);
        // Our archives list their entries in the order they lie in the file.
        for (size_t i = 0; i < listed.size(); ++i)
          if (listed[i].localHeaderOffset != found[i].localHeaderOffset || raw[i] != foundRaw[i])
            return drop(ZipError::Damaged);
        for (size_t i = 0; i < found.size(); ++i) {
          const ZipEntry& z = found[i];
          // The attributes of an entry the old directory names.
          const uint32_t attributes = i < listed.size() ? listed[i].attributes : 0;
          AppendCentral(cd_, foundRaw[i], z.utf8Name, z.method, z.dosTime, z.dosDate, z.crc, z.packedSize, z.size,
                        attributes, z.localHeaderOffset, z.times);
        }
        count_ = found.size();
        dataEnd_ = end;
        repair = true;
      } else {
        return drop(e);
      }
    } catch (const std::bad_alloc&) {
      Reset();
      return drop(ZipError::TooLarge);
    }
  }
  file_ = arc;
  path_ = archive;
  created_ = created || existing == 0;
  nextCheckpoint_ = std::max(kFirstCheckpoint, count_ * 2);
  if (repair) {
    if (!WriteDirectory()) {
      CloseHandle(file_);
      Reset();
      return fail(ZipError::ArchiveWrite);
    }
    repaired_ = true;
  }
  return true;
}

bool ZipWriter::WriteDirectory() {
  const bool putBack = !added_ && !repaired_ && !originalTail_.empty() && directoryWrites_ == 0;
  bool ok = SeekTo(file_, dataEnd_);
  uint64_t bytes = 0;
  if (putBack) {
    // Nothing was added: the directory and end records go back byte for byte.
    ok = ok && WriteAll(file_, originalTail_.data(), originalTail_.size());
    bytes = originalTail_.size();
  } else {
    const bool zip64 = zip64_ || count_ >= kMax16 || dataEnd_ >= kMax32 || cd_.size() >= kMax32;
    std::string end = EndRecords(count_, dataEnd_, cd_.size(), zip64, comment_);
    ok = ok && (cd_.empty() || WriteAll(file_, cd_.data(), cd_.size())) && WriteAll(file_, end.data(), end.size());
    bytes = cd_.size() + end.size();
    if (ok) {
      zip64_ = zip64;  // once there, the zip64 records stay
      lastZip64_ = zip64;
    }
  }
  ok = ok && SetEndOfFile(file_);
  if (!ok) return false;
  directoryCurrent_ = true;
  ++directoryWrites_;
  lastDirectoryBytes_ = bytes;
  return true;
}

bool ZipWriter::Checkpoint(ZipError* error) {
  if (error) *error = ZipError::None;
  if (!IsOpen() || directoryCurrent_) return true;
  if (WriteDirectory()) return true;
  if (error) *error = ZipError::ArchiveWrite;
  return false;
}

bool ZipWriter::Finish(ZipError* error) {
  if (error) *error = ZipError::None;
  if (!IsOpen()) return true;
  bool ok = true;
  if (count_ == 0 && created_) {
    CloseHandle(file_);
    DeleteFileW(path_.c_str());
  } else {
    ok = directoryCurrent_ || WriteDirectory();
    CloseHandle(file_);
  }
  Reset();
  if (!ok && error) *error = ZipError::ArchiveWrite;
  return ok;
}

bool ZipWriter::Add(const std::wstring& source, const std::wstring& entryName, ZipError* error, ZipAddInfo* info) {
  if (error) *error = ZipError::None;
  if (!IsOpen()) {
    if (error) *error = ZipError::ArchiveOpen;
    return false;
  }
  std::wstring relative;
  if (!ZipArchive::SafeRelativePath(entryName, relative)) {
    if (error) *error = ZipError::BadName;
    return false;
  }
  // Readers may share the file; nobody may write to it while it is copied.
  // FILE_SHARE_DELETE lets the caller hold the file's name (with delete access, and
  // sharing only reading) from before the copy until its removal.
  Handle src(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!src.valid()) {
    if (error) *error = ZipError::SourceOpen;
    return false;
  }
  return AddOpenFile(src.get(), entryName, error, info);
}

bool ZipWriter::AddOpenFile(HANDLE source, const std::wstring& entryName, ZipError* error, ZipAddInfo* info) {
  auto fail = [&](ZipError e) {
    if (error) *error = e;
    return false;
  };
  if (error) *error = ZipError::None;
  if (!IsOpen()) return fail(ZipError::ArchiveOpen);

  // The same rules a restore applies: an archive of ours never holds a name that
  // could leave the folder it is restored under.
  std::wstring relative;
  if (!ZipArchive::SafeRelativePath(entryName, relative) || entryName.back() == L'/' || entryName.back() == L'\\')
    return fail(ZipError::BadName);
  std::wstring stored = relative;
  std::replace(stored.begin(), stored.end(), L'\\', L'/');
  std::string nameBytes;
  bool utf8 = false;
  EncodeName(stored, nameBytes, utf8);
  if (nameBytes.empty() || nameBytes.size() > kMax16) return fail(ZipError::BadName);

  // The source first: the archive is not touched unless the file can be read.
  // (Two small queries: GetFileInformationByHandle would also ask for the volume,
  // which costs more than the rest of a small file's add.)
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(source, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(source, FileStandardInfo, &standard, sizeof standard) || standard.Directory)
    return fail(ZipError::SourceOpen);
  const uint64_t size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  const DWORD attributes = basic.FileAttributes & kDosAttributes;
  FILETIME lastWrite{static_cast<DWORD>(basic.LastWriteTime.QuadPart),
                     static_cast<DWORD>(static_cast<uint64_t>(basic.LastWriteTime.QuadPart) >> 32)};
  uint16_t dosDate = 0, dosTime = 0;
  FileTimeToDos(lastWrite, dosDate, dosTime);
  EntryTimes times;
  times.modified = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
  times.accessed = static_cast<uint64_t>(basic.LastAccessTime.QuadPart);
  times.created = static_cast<uint64_t>(basic.CreationTime.QuadPart);

  Workspace& ws = ThreadWorkspace();
  if (!ws.Ready()) return fail(ZipError::TooLarge);
  HANDLE arc = file_;
  const uint64_t localOffset = dataEnd_;
  if (directoryCurrent_) {
    // The directory is about to be overwritten: its first bytes go first, so that
    // a kill in the middle of this add never leaves it readable but wrong.
    static const char kZeros[4] = {};
    if (!SeekTo(arc, localOffset) || !WriteAll(arc, kZeros, sizeof kZeros)) return fail(ZipError::ArchiveWrite);
    directoryCurrent_ = false;
  }

  const bool zip64Sizes = size >= kMax32 || DeflateBound(size) >= kMax32;
  uint16_t method = size == 0 ? 0 : 8;
  uint32_t crc = 0;
  uint64_t packed = 0;
  const size_t headerSize = kLocalSize + nameBytes.size() + (zip64Sizes ? 20 : 0) + (times.Any() ? kNtfsFieldSize : 0);
  const uint64_t dataOffset = localOffset + headerSize;
  if (size > kChunk && !SeekTo(arc, dataOffset)) return fail(ZipError::ArchiveWrite);
  std::vector<unsigned char>& in = ws.in;
  std::vector<unsigned char>& out = ws.out;

  // Reads the source to its end in chunks; the length must be the one seen at open.
  auto readSource = [&](const std::function<ZipError(const unsigned char*, size_t, bool last)>& use) {
    uint64_t left = size;
    uLong sum = crc32(0, nullptr, 0);
    while (left > 0) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
      DWORD got = 0;
      const int64_t limit = SourceReadLimitForTest();
      if (limit >= 0 && size - left + want > static_cast<uint64_t>(limit)) return ZipError::SourceRead;
      if (!ReadFile(source, in.data(), static_cast<DWORD>(want), &got, nullptr)) return ZipError::SourceRead;
      if (got == 0) return ZipError::SourceChanged;
      left -= got;
      sum = crc32(sum, in.data(), got);
      ZipError e = use(in.data(), got, left == 0);
      if (e != ZipError::None) return e;
    }
    DWORD extra = 0;
    if (!ReadFile(source, in.data(), 1, &extra, nullptr)) return ZipError::SourceRead;
    if (extra != 0) return ZipError::SourceChanged;
    crc = static_cast<uint32_t>(sum);
    return ZipError::None;
  };

  if (size <= kChunk) {
    // A small file: read in one call (one byte more than its length, to see its
    // end), deflated in memory, header and data written in one call. A kill in the
    // middle of that write leaves a header whose data fails its CRC: no entry.
    const int64_t limit = SourceReadLimitForTest();
    if (limit >= 0 && size > static_cast<uint64_t>(limit)) return fail(ZipError::SourceRead);
    DWORD got = 0;
    if (!ReadFile(source, in.data(), static_cast<DWORD>(size + 1), &got, nullptr))
      return fail(ZipError::SourceRead);
    if (got != size) return fail(ZipError::SourceChanged);
    crc = static_cast<uint32_t>(crc32(0, in.data(), static_cast<uInt>(size)));
    const unsigned char* data = in.data();
    packed = size;
    if (method == 8) {
      z_stream& zs = ws.zs;
      if (deflateReset(&zs) != Z_OK) return fail(ZipError::TooLarge);
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(size);
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(kChunk);
      // Output that does not fit into the buffer is no smaller than the file: stored.
      if (deflate(&zs, Z_FINISH) == Z_STREAM_END && kChunk - zs.avail_out < size) {
        packed = kChunk - zs.avail_out;
        data = out.data();
      } else {
        method = 0;
      }
    }
    ws.entry = LocalHeader(nameBytes, utf8, zip64Sizes, method, dosTime, dosDate, crc, packed, size, times);
    ws.entry.append(reinterpret_cast<const char*>(data), static_cast<size_t>(packed));
    if (!SeekTo(arc, localOffset) || !WriteAll(arc, ws.entry.data(), ws.entry.size()))
      return fail(ZipError::ArchiveWrite);
  } else {
    // The data first, the header last: until the header is there, nothing at this
    // offset looks like an entry.
    if (method == 8) {
      z_stream& zs = ws.zs;
      if (deflateReset(&zs) != Z_OK) return fail(ZipError::TooLarge);
      ZipError e = readSource([&](const unsigned char* p, size_t n, bool last) {
        zs.next_in = const_cast<Bytef*>(p);
        zs.avail_in = static_cast<uInt>(n);
        int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
          zs.next_out = out.data();
          zs.avail_out = static_cast<uInt>(kChunk);
          int r = deflate(&zs, flush);
          if (r == Z_STREAM_ERROR) return ZipError::TooLarge;
          size_t have = kChunk - zs.avail_out;
          if (have > 0 && !WriteAll(arc, out.data(), have)) return ZipError::ArchiveWrite;
          packed += have;
          if (last ? r == Z_STREAM_END : zs.avail_out != 0) break;
        }
        return ZipError::None;
      });
      if (e != ZipError::None) return fail(e);
      if (packed >= size) {
        // Already compressed data: store it instead, read a second time.
        const uint32_t deflatedCrc = crc;
        method = 0;
        packed = size;
        if (!SeekTo(source, 0) || !SeekTo(arc, dataOffset)) return fail(ZipError::SourceRead);
        e = readSource([&](const unsigned char* p, size_t n, bool) {
          return WriteAll(arc, p, n) ? ZipError::None : ZipError::ArchiveWrite;
        });
        if (e == ZipError::None && crc != deflatedCrc) e = ZipError::SourceChanged;
        if (e != ZipError::None) return fail(e);
      }
    } else {
      ZipError e = readSource([](const unsigned char*, size_t, bool) { return ZipError::None; });
      if (e != ZipError::None) return fail(e);
    }
    if (!zip64Sizes && packed >= kMax32) return fail(ZipError::TooLarge);

    const std::string header =
        LocalHeader(nameBytes, utf8, zip64Sizes, method, dosTime, dosDate, crc, packed, size, times);
    if (header.size() != headerSize || !SeekTo(arc, localOffset) || !WriteAll(arc, header.data(), header.size()))
      return fail(ZipError::ArchiveWrite);
  }

  try {
    AppendCentral(cd_, nameBytes, utf8, method, dosTime, dosDate, crc, packed, size, attributes, localOffset, times);
  } catch (const std::bad_alloc&) {
    // The entry is complete on disk; without its record it cannot be listed, so
    // the next one goes over it.
    return fail(ZipError::TooLarge);
  }
  ++count_;
  added_ = true;
  dataEnd_ = dataOffset + packed;
  uint64_t written = headerSize + packed;
  if (count_ >= nextCheckpoint_) {
    nextCheckpoint_ = count_ * 2;
    // A checkpoint that cannot be written loses nothing: the entry is complete
    // and the next directory write tries again.
    if (WriteDirectory()) written += lastDirectoryBytes_;
  }
  if (info) {
    info->bytesWritten = written;
    info->entryCount = count_;
    info->zip64 = zip64_;
  }
  return true;
}

bool ZipArchive::AddFile(const std::wstring& archive, const std::wstring& source, const std::wstring& entryName,
                         ZipError* error, ZipAddInfo* info) {
  ZipWriter writer;
  if (!writer.Open(archive, error)) return false;
  ZipAddInfo added;
  ZipError addError = ZipError::None;
  const bool ok = writer.Add(source, entryName, &addError, &added);
  ZipError finishError = ZipError::None;
  const bool finished = writer.Finish(&finishError);
  if (!ok) {
    if (error) *error = addError;
    return false;
  }
  if (!finished) {
    if (error) *error = finishError;
    return false;
  }
  if (info) {
    info->bytesWritten = added.bytesWritten + writer.LastDirectoryBytes();
    info->entryCount = added.entryCount;
    info->zip64 = writer.LastDirectoryZip64();
  }
  return true;
}
