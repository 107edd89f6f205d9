/*
 * Assembles zip archives as raw little-endian bytes, taking each field from an Entry so that
 * sizes, CRCs, flags and names can be set to any value. Build writes each entry's local header,
 * data and optional descriptor into the archive while collecting its central header in a second
 * buffer. It then appends that directory, the zip64 end records when any entry asks for them, and
 * the classic end record.
 */
#pragma once
// Builds small zip archives byte by byte for tests: any name, method, flags,
// declared size or CRC, zip64 records and data descriptors, so that readers can
// be tried on archives no well-behaved writer makes.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zipcraft {

struct Entry {
  std::string name;           // bytes as stored
  std::string data;           // uncompressed
  uint16_t method = 8;        // 0 stored, 8 deflate, else stored bytes under that method number
  uint16_t flags = 0;         // 0x0001 encrypted, 0x0008 descriptor, 0x0800 UTF-8
  int64_t declaredSize = -1;  // -1: the true size
  int64_t declaredCrc = -1;   // -1: the true CRC
  bool zip64 = false;         // sizes and offset in a zip64 extra field, zip64 end records
  uint16_t dosDate = (29 << 9) | (3 << 5) | 5;  // 5 March 2009
  uint16_t dosTime = (8 << 11) | (4 << 5) | 3;  // 08:04:06
};

// Little-endian: Put16(s, 0x1234) appends 0x34 and then 0x12; Put32 and Put64 split into low half
// first.
inline void Put16(std::string& s, uint64_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& s, uint64_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, (v >> 16) & 0xFFFF);
}
inline void Put64(std::string& s, uint64_t v) {
  Put32(s, v & 0xFFFFFFFF);
  Put32(s, v >> 32);
}

inline std::string Deflate(const std::string& in) {
  z_stream zs{};
  // Negative window bits give raw deflate with no zlib header or trailer, the form zip stores for
  // method 8.
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the buffer for the worst case, so the single Z_FINISH call below can finish
  // in one pass.
  std::string out(deflateBound(&zs, in.size()) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline std::string Build(const std::vector<Entry>& entries) {
  std::string zip, dir;
  bool anyZip64 = false;
  for (const Entry& e : entries) {
    const uint64_t offset = zip.size();
    // Only method 8 is compressed; every other method stores the uncompressed bytes as they are.
    const std::string packed = e.method == 8 ? Deflate(e.data) : e.data;
    const uint32_t crc = e.declaredCrc >= 0 ? static_cast<uint32_t>(e.declaredCrc)
                                            : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                                          static_cast<uInt>(e.data.size())));
    // declaredSize replaces only the uncompressed size; the compressed size written is always
    // packed's true length.
    const uint64_t size = e.declaredSize >= 0 ? static_cast<uint64_t>(e.declaredSize) : e.data.size();
    const bool descriptor = (e.flags & 0x0008) != 0;
    anyZip64 = anyZip64 || e.zip64;
    std::string extra;
    if (e.zip64) {
      Put16(extra, 1);
      Put16(extra, 24);
      Put64(extra, size);
      Put64(extra, packed.size());
      Put64(extra, offset);
    }
    // Builds the local header (central false) or the central header (central true) from the same
    // entry values, so both agree unless the rules below make them differ.
    auto header = [&](bool central) {
      std::string h;
      Put32(h, central ? 0x02014b50 : 0x04034b50);
      if (central) Put16(h, (3 << 8) | 45);
      Put16(h, e.zip64 ? 45 : 20);
      Put16(h, e.flags);
      Put16(h, e.method);
      Put16(h, e.dosTime);
      Put16(h, e.dosDate);
      // With a data descriptor the local header carries zero CRC and sizes; the true values follow
      // the data, and the central header still carries them.
      bool zeros = descriptor && !central;
      Put32(h, zeros ? 0 : crc);
      Put32(h, zeros ? 0 : (e.zip64 ? 0xFFFFFFFF : packed.size()));
      Put32(h, zeros ? 0 : (e.zip64 ? 0xFFFFFFFF : size));
      Put16(h, e.name.size());
      Put16(h, extra.size());
      if (central) {
        Put16(h, 0);
        Put16(h, 0);
        Put16(h, 0);
        Put32(h, 0);
        // The local header's offset, recorded before that header was written.
        Put32(h, e.zip64 ? 0xFFFFFFFF : offset);
      }
      h += e.name;
      h += extra;
      return h;
    };
    zip += header(false);
    zip += packed;
    if (descriptor) {
      Put32(zip, 0x08074b50);
      Put32(zip, crc);
      Put32(zip, packed.size());
      Put32(zip, size);
    }
    dir += header(true);
  }
  const uint64_t cdOffset = zip.size();
  zip += dir;
  if (anyZip64) {
    const uint64_t recordAt = zip.size();
    Put32(zip, 0x06064b50);
    // The size of the rest of this record: 2+2+4+4+8+8+8+8 = 44 bytes.
    Put64(zip, 44);
    Put16(zip, 45);
    Put16(zip, 45);
    Put32(zip, 0);
    Put32(zip, 0);
    Put64(zip, entries.size());
    Put64(zip, entries.size());
    Put64(zip, dir.size());
    Put64(zip, cdOffset);
    Put32(zip, 0x07064b50);
    Put32(zip, 0);
    // The locator points back to the zip64 end record's own position.
    Put64(zip, recordAt);
    Put32(zip, 1);
  }
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  // 0xFFFF and 0xFFFFFFFF send a reader to the zip64 record for the counts, directory size and
  // offset.
  Put16(zip, anyZip64 ? 0xFFFF : entries.size());
  Put16(zip, anyZip64 ? 0xFFFF : entries.size());
  Put32(zip, anyZip64 ? 0xFFFFFFFF : dir.size());
  Put32(zip, anyZip64 ? 0xFFFFFFFF : cdOffset);
  Put16(zip, 0);
  return zip;
}

}  // namespace zipcraft
