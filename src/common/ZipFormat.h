#pragma once
// What the archive writer and the archive reader share of the zip format: the
// record signatures and sizes, the flags and extra-field tags they look at, the
// little-endian field readers, and the decoding of stored names and DOS times.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zip_format {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64EndSig = 0x06064b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kLocatorSize = 20;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kZip64Tag = 0x0001;
constexpr uint16_t kNtfsTag = 0x000A;
constexpr uint16_t kUnixTimeTag = 0x5455;
constexpr uint64_t kMax16 = 0xFFFF;
constexpr uint64_t kMax32 = 0xFFFFFFFFull;
// A central directory bigger than this is refused rather than read into memory
// (it would hold millions of entries; our archives never come near it).
constexpr uint64_t kMaxDirectoryBytes = 1ull << 30;
// The attribute bits an archive may carry back to a restored file.
constexpr DWORD kDosAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

inline uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const unsigned char* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

// The exact times of an entry as FILETIME ticks (UTC); 0 where the archive has none.
struct EntryTimes {
  uint64_t modified = 0;
  uint64_t accessed = 0;
  uint64_t created = 0;
  bool Any() const { return modified != 0 || accessed != 0 || created != 0; }
};

// The NTFS extra field's data (after its tag and size): four reserved bytes, then
// attributes; attribute 1 holds the modification, access and creation times.
// False when the field holds no such attribute.
inline bool ParseNtfsTimes(const unsigned char* f, size_t size, EntryTimes& out) {
  if (size < 4) return false;
  const unsigned char* a = f + 4;
  const unsigned char* end = f + size;
  while (end - a >= 4) {
    uint16_t tag = Get16(a), len = Get16(a + 2);
    if (len > end - a - 4) return false;
    if (tag == 1 && len >= 24) {
      out.modified = Get64(a + 4);
      out.accessed = Get64(a + 12);
      out.created = Get64(a + 20);
      return true;
    }
    a += 4 + len;
  }
  return false;
}

// The whole NTFS extra field (tag, size, data) holding these times: 36 bytes.
constexpr size_t kNtfsFieldSize = 36;
inline std::string NtfsField(const EntryTimes& t) {
  std::string s;
  auto put = [&s](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(kNtfsTag, 2);
  put(32, 2);
  put(0, 4);
  put(1, 2);
  put(24, 2);
  put(t.modified, 8);
  put(t.accessed, 8);
  put(t.created, 8);
  return s;
}

// A stored name: UTF-8 with the name flag, else the ANSI code page.
inline std::wstring DecodeName(const char* p, size_t n, bool utf8) {
  if (n == 0) return {};
  UINT cp = utf8 ? CP_UTF8 : CP_ACP;
  int len = MultiByteToWideChar(cp, 0, p, static_cast<int>(n), nullptr, 0);
  std::wstring out(static_cast<size_t>(std::max(len, 0)), L'\0');
  if (len > 0) MultiByteToWideChar(cp, 0, p, static_cast<int>(n), out.data(), len);
  return out;
}

// A DOS date and time as a calendar time; fields out of range (a damaged or
// zero date) are brought into range, so the result always converts.
inline SYSTEMTIME DosToSystemTime(uint16_t dosDate, uint16_t dosTime) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(1980 + (dosDate >> 9));
  st.wMonth = static_cast<WORD>(std::clamp((dosDate >> 5) & 0x0F, 1, 12));
  st.wDay = static_cast<WORD>(std::clamp(dosDate & 0x1F, 1, 31));
  st.wHour = static_cast<WORD>(std::min(dosTime >> 11, 23));
  st.wMinute = static_cast<WORD>(std::min((dosTime >> 5) & 0x3F, 59));
  st.wSecond = static_cast<WORD>(std::min((dosTime & 0x1F) * 2, 59));
  return st;
}

}  // namespace zip_format
