/*
 * Tests of ZipArchive, which adds one file per AddFile call to an archive on disk and lists and
 * reads entries back through Open, Extract and ExtractToFile. The helpers make deterministic test
 * data: zlib CRCs to compare with the stored ones, text that deflates well, seeded random bytes
 * that do not, and little-endian writers that BuildEmptyEntries uses to lay out a raw archive by
 * hand. The fixture resets the read-failure injection after every test. The tests cover round
 * trips of data, names, dates and attributes, appends that leave earlier bytes alone, exact
 * rollback of failed adds, repair or refusal of damaged archives, CRC checks on extraction, the
 * move to zip64 and the entry-name rules.
 */
#include "common/ZipArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>

#include "TestSupport.h"

using namespace testing_support;

namespace {

// zlib's crc32 started from 0 is the CRC-32 that zip entries store, so e.crc can be compared with
// it directly.
uint32_t Crc(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// The same n always gives the same text, so a test can call this again to rebuild the expected
// data; resize cuts the last line short, so n = 5 gives "backu".
std::string Compressible(size_t n) {
  std::string s;
  while (s.size() < n) s += "backup line " + std::to_string(s.size() % 97) + "\r\n";
  s.resize(n);
  return s;
}

// A fixed seed makes the bytes repeatable for the same (n, seed); such data does not shrink under
// deflate, which is why the writer is expected to store it.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g());
  return s;
}

// Writes the low byte first, as zip fields are laid out; the char casts keep only 8 bits each, so
// bits above 16 are dropped: 0x0201 pushes 0x01 then 0x02.
void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
// Low half first, so 0x04034b50 goes out as the bytes 0x50 0x4b 0x03 0x04.
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// An archive of `count` empty stored entries "e00000", "e00001", ..., written
// directly, for the entry-count limits (quicker than 65,535 adds).
std::string BuildEmptyEntries(uint32_t count) {
  // local holds the local headers back to back, central holds the matching directory records; both
  // grow in step, one pair per entry.
  std::string local, central;
  for (uint32_t i = 0; i < count; ++i) {
    // "e" plus five digits plus the terminator fills 7 of the 8 bytes for any index up to 99,999.
    char name[8];
    snprintf(name, sizeof name, "e%05u", i);
    // Taken before the header is appended, so it is where this entry's local header starts, which
    // the directory record must point to.
    uint32_t offset = static_cast<uint32_t>(local.size());
    // Local header fields in order: signature, version needed, flags, method 0 (stored), time,
    // date, CRC, packed size, size, name length 6, extra length 0.
    Put32(local, 0x04034b50);
    Put16(local, 10);
    Put16(local, 0);
    Put16(local, 0);
    Put16(local, 0);
    Put16(local, 0x21);
    Put32(local, 0);
    Put32(local, 0);
    Put32(local, 0);
    Put16(local, 6);
    Put16(local, 0);
    local += name;
    // The directory record repeats those fields and adds version made by, comment length, disk
    // start, internal and external attributes and the local header offset.
    Put32(central, 0x02014b50);
    Put16(central, 10);
    Put16(central, 10);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32(central, 0);
    Put32(central, 0);
    Put32(central, 0);
    Put16(central, 6);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += name;
  }
  // The directory starts right after all local data, so its offset in the end record is
  // local.size().
  std::string out = local + central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // Both entry counts are 16-bit fields: 65,535 still fits, which the zip64 test relies on.
  Put16(out, count);
  Put16(out, count);
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, static_cast<uint32_t>(local.size()));
  Put16(out, 0);
  return out;
}

class ZipArchiveTest : public SweeporaTest {
 protected:
  void TearDown() override {
    // -1 switches the injection off; doing it here keeps a test that stops early on a failed
    // assertion from making later tests' reads fail.
    ZipArchive::FailSourceReadsAfterForTest(-1);
    SweeporaTest::TearDown();
  }

  std::wstring Archive() const { return Dir() + L"backup.zip"; }

  // Writes a source file and adds it; the entry name is its name below Dir().
  void Add(const std::wstring& name, const std::string& bytes) {
    // Entry names use '/', the file on disk needs '\\'; the entry name passed to AddFile stays as
    // given.
    std::wstring path = Dir() + L"src\\" + name;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    WriteBytes(path, bytes);
    ZipError e = ZipError::None;
    ASSERT_TRUE(ZipArchive::AddFile(Archive(), path, name, &e))
        << Narrow(name) << " error " << static_cast<int>(e);
  }

  // The archive's bytes must stay exactly the same across a failed add.
  void ExpectAddFailsUnchanged(const std::wstring& source, ZipError expected) {
    // The whole file is compared, not just its entry list, so any write left behind shows.
    std::string before = ReadBytes(Archive());
    ZipError e = ZipError::None;
    EXPECT_FALSE(ZipArchive::AddFile(Archive(), source, L"x/y.txt", &e));
    EXPECT_EQ(e, expected);
    EXPECT_TRUE(ReadBytes(Archive()) == before) << "archive changed by a failed add";
  }
};

TEST_F(ZipArchiveTest, EntriesAddedInSeveralCallsReadBackWithTheirData) {
  struct Case {
    std::wstring name;
    std::string data;
    uint16_t method;  // what a sensible writer picks
    bool utf8;
  };
  // Order matters: entry i of the archive is checked against cases[i], and entries 1 and 5 are
  // checked again by index below.
  const std::vector<Case> cases = {
      {L"a.txt", Compressible(5000), 8, false},
      {L"dir/sub/deep.log", Compressible(700 * 1024), 8, false},  // several read and inflate chunks
      {L"empty.dat", "", 0, false},
      {L"noise.bin", RandomBytes(100 * 1024, 7), 0, false},  // deflate would grow it: stored
      {L"caf\u00e9 r\u00e9sum\u00e9.txt", Compressible(3000), 8, false},  // code page 1252 holds it
      {L"\u0391\u03b8\u03ae\u03bd\u03b1/\u6771\u4eac.txt", Compressible(2000), 8, true},
  };
  for (const auto& c : cases) Add(c.name, c.data);

  ZipArchive zip;
  ASSERT_TRUE(zip.Open(Archive())) << static_cast<int>(zip.LastError());
  ASSERT_EQ(zip.Entries().size(), cases.size());
  // Six small entries need neither more than 65,535 entries nor 4 GiB sizes, so no zip64 records.
  EXPECT_FALSE(zip.IsZip64());
  for (size_t i = 0; i < cases.size(); ++i) {
    const ZipEntry& e = zip.Entries()[i];
    const Case& c = cases[i];
    SCOPED_TRACE(Narrow(c.name));
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.size, c.data.size());
    EXPECT_EQ(e.crc, Crc(c.data));
    EXPECT_EQ(e.method, c.method);
    EXPECT_EQ(e.utf8Name, c.utf8);
    EXPECT_FALSE(e.encrypted);
    // Deflated entries must actually be smaller; stored ones carry their bytes unchanged, so
    // packed size equals size.
    if (c.method == 8) {
      EXPECT_LT(e.packedSize, e.size);
    }
    if (c.method == 0) {
      EXPECT_EQ(e.packedSize, e.size);
    }
    std::string data;
    ASSERT_TRUE(zip.Extract(i, data)) << static_cast<int>(zip.LastError());
    EXPECT_TRUE(data == c.data);
  }
  // The folder is the name's path with backslashes and without the file name; a name with no path
  // has an empty folder.
  EXPECT_EQ(zip.Entries()[1].folder, L"dir\\sub");
  EXPECT_EQ(zip.Entries()[1].fileName, L"deep.log");
  EXPECT_EQ(zip.Entries()[0].folder, L"");
  EXPECT_EQ(zip.Entries()[0].fileName, L"a.txt");
  EXPECT_EQ(zip.Entries()[5].folder, L"\u0391\u03b8\u03ae\u03bd\u03b1");
}

TEST_F(ZipArchiveTest, EntryKeepsTheFilesDateAndAttributes) {
  std::wstring src = Dir() + L"src\\old.txt";
  WriteBytes(src, "dated");
  SYSTEMTIME local{2009, 3, 0, 5, 8, 4, 7, 0};  // 5 March 2009 08:04:07 local time
  SYSTEMTIME utc{};
  FILETIME ft{};
  // SetFileTime takes UTC, so the local time is converted first; the archive is expected to give
  // the local time back.
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) && SystemTimeToFileTime(&utc, &ft));
  HANDLE h = CreateFileW(src.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  SetFileAttributesW(src.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(ZipArchive::AddFile(Archive(), src, L"old.txt"));

  ZipArchive zip;
  ASSERT_TRUE(zip.Open(Archive()));
  const ZipEntry& e = zip.Entries()[0];
  EXPECT_EQ(e.date.wYear, 2009);
  EXPECT_EQ(e.date.wMonth, 3);
  EXPECT_EQ(e.date.wDay, 5);
  EXPECT_EQ(e.date.wHour, 8);
  EXPECT_EQ(e.date.wMinute, 4);
  EXPECT_EQ(e.date.wSecond, 6);  // DOS times have 2-second steps
  EXPECT_EQ(e.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            static_cast<uint32_t>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));

  std::wstring restored = Dir() + L"restored.txt";
  ASSERT_TRUE(zip.ExtractToFile(0, restored, false)) << static_cast<int>(zip.LastError());
  EXPECT_EQ(ReadBytes(restored), "dated");
  DWORD a = GetFileAttributesW(restored.c_str());
  EXPECT_TRUE(a & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(a & FILE_ATTRIBUTE_READONLY);
  // The exact time field brings back the odd second the DOS time cannot hold.
  EXPECT_EQ(e.times.modified, (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  WIN32_FILE_ATTRIBUTE_DATA fad{};
  ASSERT_TRUE(GetFileAttributesExW(restored.c_str(), GetFileExInfoStandard, &fad));
  EXPECT_EQ(CompareFileTime(&fad.ftLastWriteTime, &ft), 0);
  // A read-only file cannot be deleted by DeleteFileW, so the attributes are cleared to let the
  // folder be removed afterwards.
  SetFileAttributesW(restored.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ZipArchiveTest, AppendLeavesEarlierEntriesByteForByte) {
  Add(L"one.txt", Compressible(3000));
  Add(L"two.bin", RandomBytes(2000, 3));
  ZipArchive first;
  ASSERT_TRUE(first.Open(Archive()));
  // Everything before the old directory is the old entries' local data (the
  // header's name and extra field lengths are its bytes 26 to 29).
  const std::string bytes = ReadBytes(Archive());
  const size_t header = static_cast<size_t>(first.Entries()[1].localHeaderOffset);
  // Reads a little-endian 16-bit field of the archive bytes.
  auto get16 = [&](size_t at) { return static_cast<uint64_t>(static_cast<unsigned char>(bytes[at]) |
                                                             (static_cast<unsigned char>(bytes[at + 1]) << 8)); };
  // A local header is 30 fixed bytes, then the name and extra field, then the packed data, so this
  // is where the second entry's data ends.
  uint64_t dataEnd = header + 30 + get16(header + 26) + get16(header + 28) + first.Entries()[1].packedSize;
  std::string before = bytes.substr(0, static_cast<size_t>(dataEnd));

  Add(L"three.txt", Compressible(4000));
  std::string after = ReadBytes(Archive());
  EXPECT_TRUE(after.compare(0, before.size(), before) == 0) << "an earlier entry was rewritten";

  ZipArchive zip;
  ASSERT_TRUE(zip.Open(Archive()));
  ASSERT_EQ(zip.Entries().size(), 3u);
  // The new local header is written over the old directory, so it starts exactly at dataEnd.
  EXPECT_EQ(zip.Entries()[2].localHeaderOffset, dataEnd);  // where the old directory began
  std::string data;
  ASSERT_TRUE(zip.Extract(0, data));
  EXPECT_TRUE(data == Compressible(3000));
  ASSERT_TRUE(zip.Extract(1, data));
  EXPECT_TRUE(data == RandomBytes(2000, 3));
}

TEST_F(ZipArchiveTest, FailedAddPutsTheArchiveBackExactly) {
  Add(L"keep.txt", Compressible(10000));
  const std::wstring big = Dir() + L"src\\big.txt";
  WriteBytes(big, RandomBytes(2 * 1024 * 1024, 1));

  // Missing source, and a source someone else is writing (no read sharing for us).
  ExpectAddFailsUnchanged(Dir() + L"src\\missing.txt", ZipError::SourceOpen);
  HANDLE writer = CreateFileW(big.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  ExpectAddFailsUnchanged(big, ZipError::SourceOpen);
  CloseHandle(writer);

  // A source whose middle cannot be read: the add has already written its local
  // header and over a megabyte of data over the old directory when the read fails.
  ZipArchive::FailSourceReadsAfterForTest(1536 * 1024);
  ExpectAddFailsUnchanged(big, ZipError::SourceRead);
  ZipArchive::FailSourceReadsAfterForTest(-1);

  ZipArchive zip;
  ASSERT_TRUE(zip.Open(Archive()));
  ASSERT_EQ(zip.Entries().size(), 1u);
  std::string data;
  EXPECT_TRUE(zip.Extract(0, data));

  // A new archive that fails is not left behind.
  const std::wstring fresh = Dir() + L"fresh.zip";
  ZipArchive::FailSourceReadsAfterForTest(1536 * 1024);
  // No archive existed before this add, so the rollback must remove the file rather than restore
  // bytes.
  EXPECT_FALSE(ZipArchive::AddFile(fresh, big, L"big.txt"));
  ZipArchive::FailSourceReadsAfterForTest(-1);
  EXPECT_FALSE(Exists(fresh));
}

TEST_F(ZipArchiveTest, NoArchiveInAFolderThatDoesNotExist) {
  WriteBytes(Dir() + L"a.txt", "a");
  ZipError e = ZipError::None;
  EXPECT_FALSE(ZipArchive::AddFile(Dir() + L"nofolder\\b.zip", Dir() + L"a.txt", L"a.txt", &e));
  EXPECT_EQ(e, ZipError::ArchiveOpen);
  // The add must not create the missing folder on its way to failing.
  EXPECT_FALSE(Exists(Dir() + L"nofolder"));
}

// An archive without a usable directory is repaired from its local headers when
// they account for its entries (the directory is rebuilt, nothing listed is lost,
// the new entry follows); one they cannot account for is refused and not changed.
TEST_F(ZipArchiveTest, DamagedArchivesAreRepairedOrRefusedButNeverMadeWorse) {
  Add(L"one.txt", Compressible(3000));
  Add(L"two.txt", Compressible(5000));
  const std::string good = ReadBytes(Archive());
  ZipArchive listed;
  ASSERT_TRUE(listed.Open(Archive()));
  // Header plus 30 fixed bytes, plus 7 for the name "two.txt", plus the packed data: the point the
  // second entry's data is taken to end.
  const size_t cdOffset = static_cast<size_t>(listed.Entries()[1].localHeaderOffset + 30 + 7 +
                                              listed.Entries()[1].packedSize);
  std::string wrongOffset = good;
  // With no archive comment the end record ends with the 4-byte directory offset and the 2-byte
  // comment length, so size - 6 is the offset's low byte; flipping bit 0 moves it by one.
  wrongOffset[wrongOffset.size() - 6] ^= 0x01;  // directory offset in the end record
  // Prepending 100 of the archive's own bytes shifts every real header by 100 while the stored
  // offsets stay as they were.
  std::string extraBytes = good.substr(0, 100) + good;  // data in front that no offset accounts for
  struct Case {
    const char* what;
    std::string bytes;
    int kept;  // entries the repair keeps; -1: refused
  };
  const std::vector<Case> damaged = {
      {"cut after the directory start", good.substr(0, good.size() - 30), 2},
      {"cut in the second entry", good.substr(0, cdOffset - 20), 1},
      {"end record cut off", good.substr(0, good.size() - 10), 2},
      {"wrong directory offset", wrongOffset, 2},
      {"garbage", RandomBytes(5000, 11), -1},
      {"tiny", "PK", -1},
      {"unexplained leading bytes", extraBytes, -1},
  };
  WriteBytes(Dir() + L"src\\new.txt", "new");
  // Each case overwrites the archive, then adds new.txt; a refused case must leave the damaged
  // bytes exactly as written.
  for (const auto& [what, bytes, kept] : damaged) {
    SCOPED_TRACE(what);
    WriteBytes(Archive(), bytes);
    ZipError e = ZipError::None;
    const bool added = ZipArchive::AddFile(Archive(), Dir() + L"src\\new.txt", L"new.txt", &e);
    ZipArchive zip;
    if (kept < 0) {
      EXPECT_FALSE(added);
      EXPECT_EQ(e, ZipError::Damaged);
      EXPECT_TRUE(ReadBytes(Archive()) == bytes) << "the damaged archive was changed";
      EXPECT_FALSE(zip.Open(Archive()));
      EXPECT_EQ(zip.LastError(), ZipError::Damaged);
      EXPECT_TRUE(zip.Entries().empty());
      continue;
    }
    EXPECT_TRUE(added) << static_cast<int>(e);
    ASSERT_TRUE(zip.Open(Archive()));
    // The entries the repair kept, plus the newly added one.
    ASSERT_EQ(zip.Entries().size(), static_cast<size_t>(kept + 1));
    const std::vector<std::string> expected = {Compressible(3000), Compressible(5000)};
    std::string data;
    for (int i = 0; i < kept; ++i) {
      ASSERT_TRUE(zip.Extract(static_cast<size_t>(i), data));
      EXPECT_TRUE(data == expected[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(zip.Entries()[static_cast<size_t>(kept)].name, L"new.txt");
    ASSERT_TRUE(zip.Extract(static_cast<size_t>(kept), data));
    EXPECT_EQ(data, "new");
  }
}

TEST_F(ZipArchiveTest, CorruptEntryDataFailsTheCrcAndWritesNoFile) {
  Add(L"stored.bin", RandomBytes(4000, 5));
  Add(L"deflated.txt", Compressible(50000));
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(Archive()));
  std::string bytes = ReadBytes(Archive());
  for (size_t i = 0; i < 2; ++i) {
    const ZipEntry& e = zip.Entries()[i];
    // Names here are ASCII, so Narrow's length is the name's byte length; the flipped byte sits
    // halfway into each entry's packed data.
    size_t at = static_cast<size_t>(e.localHeaderOffset + 30 + Narrow(e.name).size() + e.packedSize / 2);
    bytes[at] ^= 0x5A;
  }
  WriteBytes(Archive(), bytes);
  // Only entry data changed; the directory and its offsets are the same bytes, so Open still
  // succeeds.
  ASSERT_TRUE(zip.Open(Archive()));  // the directory itself is intact

  std::string data;
  EXPECT_FALSE(zip.Extract(0, data));
  EXPECT_EQ(zip.LastError(), ZipError::CrcMismatch);
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(zip.Extract(1, data));
  // Damage inside a deflate stream may surface as an inflate failure before any CRC check, so
  // either error is accepted.
  EXPECT_TRUE(zip.LastError() == ZipError::CrcMismatch || zip.LastError() == ZipError::DataError);

  // A corrupt entry neither creates nor replaces the target, nor leaves a temp file.
  MakeDirs(Dir() + L"out\\");
  WriteBytes(Dir() + L"out\\existing.bin", "precious");
  EXPECT_FALSE(zip.ExtractToFile(0, Dir() + L"out\\existing.bin", true));
  EXPECT_FALSE(zip.ExtractToFile(1, Dir() + L"out\\new.txt", true));
  EXPECT_EQ(ReadBytes(Dir() + L"out\\existing.bin"), "precious");
  EXPECT_FALSE(Exists(Dir() + L"out\\new.txt"));
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((Dir() + L"out\\*.tmp").c_str(), &fd);
  EXPECT_EQ(f, INVALID_HANDLE_VALUE) << "temp file left: " << Narrow(fd.cFileName);
  if (f != INVALID_HANDLE_VALUE) FindClose(f);
}

TEST_F(ZipArchiveTest, ExtractToFileReplacesOnlyWhenAsked) {
  Add(L"a.txt", "from the archive");
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(Archive()));
  const std::wstring target = Dir() + L"a.txt";
  WriteBytes(target, "current");
  EXPECT_FALSE(zip.ExtractToFile(0, target, false));
  EXPECT_EQ(zip.LastError(), ZipError::TargetExists);
  EXPECT_EQ(ReadBytes(target), "current");
  EXPECT_TRUE(zip.ExtractToFile(0, target, true));
  EXPECT_EQ(ReadBytes(target), "from the archive");
  // Only one entry exists, so index 1 is out of range.
  EXPECT_FALSE(zip.ExtractToFile(1, target, true));
  EXPECT_EQ(zip.LastError(), ZipError::BadIndex);
}

TEST_F(ZipArchiveTest, MoreThan65534EntriesGoToZip64) {
  WriteBytes(Archive(), BuildEmptyEntries(65535));
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(Archive()));
  ASSERT_EQ(zip.Entries().size(), 65535u);
  EXPECT_FALSE(zip.IsZip64());

  // This makes 65,536 entries, which the 16-bit count fields cannot hold; the next add reports
  // 65,537 and zip64.
  Add(L"last.txt", Compressible(1000));
  ZipAddInfo info;
  WriteBytes(Dir() + L"src\\after.txt", "after");
  ASSERT_TRUE(ZipArchive::AddFile(Archive(), Dir() + L"src\\after.txt", L"after.txt", nullptr, &info));
  EXPECT_EQ(info.entryCount, 65537u);
  EXPECT_TRUE(info.zip64);

  ASSERT_TRUE(zip.Open(Archive())) << static_cast<int>(zip.LastError());
  EXPECT_TRUE(zip.IsZip64());
  ASSERT_EQ(zip.Entries().size(), 65537u);
  // The hand-built entries keep their order, and the added ones follow them.
  EXPECT_EQ(zip.Entries()[65534].name, L"e65534");
  EXPECT_EQ(zip.Entries()[65535].name, L"last.txt");
  std::string data;
  ASSERT_TRUE(zip.Extract(65535, data));
  EXPECT_TRUE(data == Compressible(1000));
  ASSERT_TRUE(zip.Extract(65536, data));
  EXPECT_EQ(data, "after");
}

TEST_F(ZipArchiveTest, EntryNamesThatWouldLeaveTheirFolderAreRefused) {
  // Both separators come out as '\\', a trailing separator is dropped, dots inside a name are
  // allowed, and CONFIG.SYS is not a device name.
  const std::vector<std::pair<std::wstring, std::wstring>> good = {
      {L"a.txt", L"a.txt"},
      {L"dir/sub/a.txt", L"dir\\sub\\a.txt"},
      {L"dir\\a.txt", L"dir\\a.txt"},
      {L"dir/", L"dir"},
      {L"..a/b..c", L"..a\\b..c"},
      {L"CONFIG.SYS", L"CONFIG.SYS"},
      {L"\u6771\u4eac/x", L"\u6771\u4eac\\x"},
  };
  for (const auto& [name, expected] : good) {
    std::wstring rel;
    EXPECT_TRUE(ZipArchive::SafeRelativePath(name, rel)) << Narrow(name);
    EXPECT_EQ(rel, expected);
  }
  // Refused: empty, rooted, drive-relative, UNC, "." or ".." segments, empty segments, trailing
  // dot or space, device names even with an extension, colons, control characters and wildcards.
  const std::vector<std::wstring> bad = {
      L"",           L"/etc/passwd", L"\\x",        L"../x",     L"a/../../x", L"a/./b",  L"..",
      L"C:/x",       L"c:x",         L"a//b",       L"a/.. /b",  L"a/b.",      L"a/b ",   L"a/CON",
      L"nul.txt",    L"a/com1.log",  L"LPT9",       L"a/b:ads",  L"a\x01b",    L"a/b?",   L"\\\\srv\\share\\x",
  };
  for (const auto& name : bad) {
    // Preset so the test shows a refusal empties rel rather than leaving it as it was.
    std::wstring rel = L"unchanged";
    EXPECT_FALSE(ZipArchive::SafeRelativePath(name, rel)) << Narrow(name);
    EXPECT_TRUE(rel.empty());
  }
  // The writer applies the same rules: no archive comes into being for such a name.
  WriteBytes(Dir() + L"a.txt", "a");
  // Includes "dir/", which SafeRelativePath accepted above, yet AddFile reports it as BadName.
  for (const wchar_t* name : {L"../a.txt", L"C:/a.txt", L"/a.txt", L"dir/"}) {
    ZipError e = ZipError::None;
    EXPECT_FALSE(ZipArchive::AddFile(Archive(), Dir() + L"a.txt", name, &e)) << Narrow(name);
    EXPECT_EQ(e, ZipError::BadName);
  }
  // Every bad name is refused before the archive file is created.
  EXPECT_FALSE(Exists(Archive()));
}

}  // namespace
