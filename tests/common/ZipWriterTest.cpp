// The run's archive writer: adds across checkpoints, stops and continues, and
// archives left behind by a killed run (a copy of the archive's bytes taken
// between two adds is exactly what a kill leaves), repaired before the next add.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "TestSupport.h"
#include "common/ZipArchive.h"
#include "common/ZipReader.h"

using namespace testing_support;

namespace {

std::string Text(size_t n, int seed) {
  std::string s;
  while (s.size() < n) s += "entry " + std::to_string(seed) + " line " + std::to_string(s.size() % 89) + "\r\n";
  s.resize(n);
  return s;
}

std::string Noise(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g());
  return s;
}

// The data of entry i: text (deflated), noise (stored) or nothing, by turns.
std::string DataOf(int i) {
  switch (i % 3) {
    case 0: return Text(200 + static_cast<size_t>(i) * 7, i);
    case 1: return Noise(300 + static_cast<size_t>(i) % 50, static_cast<unsigned>(i));
    default: return i % 2 ? std::string() : Text(5, i);
  }
}

std::wstring EntryOf(int i) { return L"dir" + std::to_wstring(i % 4) + L"/f" + std::to_wstring(i) + L".dat"; }

class ZipWriterTest : public SweeporaTest {
 protected:
  std::wstring Archive() const { return Dir() + L"C_1.zip"; }
  std::wstring Copy() const { return Dir() + L"C_2.zip"; }

  // Adds entries [from, to) through the writer.
  void AddRange(ZipWriter& w, int from, int to) {
    for (int i = from; i < to; ++i) {
      const std::wstring source = Dir() + L"src\\" + std::to_wstring(i);
      WriteBytes(source, DataOf(i));
      ZipError e = ZipError::None;
      ASSERT_TRUE(w.Add(source, EntryOf(i), &e)) << i << " error " << static_cast<int>(e);
    }
  }

  // The archive holds exactly entries [0, count), with their data, by its directory
  // (read from a copy: a writer may still hold the archive).
  void ExpectComplete(const std::wstring& path, int count) {
    const std::wstring view = Dir() + L"view.zip";
    WriteBytes(view, ReadBytes(path));
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(view)) << "no readable directory, error " << static_cast<int>(zip.LastError());
    ASSERT_EQ(zip.Entries().size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(zip.Entries()[i].name, EntryOf(i));
      std::string data;
      ASSERT_TRUE(zip.Extract(static_cast<size_t>(i), data)) << i;
      EXPECT_TRUE(data == DataOf(i)) << i;
    }
  }

  // The reader lists entries [0, count) and gives back each one's data.
  void ExpectListed(const std::wstring& path, int count, bool fromLocalHeaders) {
    ZipReader z;
    ASSERT_TRUE(z.Open(path)) << static_cast<int>(z.LastError());
    EXPECT_EQ(z.FromLocalHeaders(), fromLocalHeaders);
    ASSERT_EQ(z.Entries().size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(z.Entries()[i].name, EntryOf(i));
      std::string data;
      ASSERT_EQ(z.Extract(static_cast<size_t>(i),
                          [&](const unsigned char* p, size_t n) {
                            data.append(reinterpret_cast<const char*>(p), n);
                            return true;
                          }),
                ZipReadError::None)
          << i;
      EXPECT_TRUE(data == DataOf(i)) << i;
    }
  }

  // Repairs `path`, adds one more entry and finishes: every entry reads back.
  void ExpectRepairAndAdd(const std::wstring& path, int count) {
    ZipWriter w;
    ZipError e = ZipError::None;
    ASSERT_TRUE(w.Open(path, &e)) << static_cast<int>(e);
    EXPECT_TRUE(w.Repaired());
    EXPECT_EQ(w.EntryCount(), static_cast<uint64_t>(count));
    // Repaired means the directory is on disk before anything is added.
    ExpectComplete(path, count);
    AddRange(w, count, count + 1);
    ASSERT_TRUE(w.Finish());
    ExpectComplete(path, count + 1);
  }
};

// Checkpoints come each time the count has doubled; between them the archive
// on disk is what a kill would leave, and both the reader and a repair get every
// entry added so far back from it.
TEST_F(ZipWriterTest, EveryMomentOfARunLeavesEveryAddedEntryRecoverable) {
  ZipWriter w;
  ASSERT_TRUE(w.Open(Archive()));
  struct Moment {
    int count;          // entries added when the copy is taken
    uint64_t directories;  // directories written so far
  };
  const std::vector<Moment> moments = {{1, 0}, {63, 0}, {64, 1}, {65, 1}, {128, 2}, {200, 2}};
  int added = 0;
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.count);
    AddRange(w, added, m.count);
    added = m.count;
    EXPECT_EQ(w.DirectoryWrites(), m.directories);
    WriteBytes(Copy(), ReadBytes(Archive()));
    const bool checkpoint = m.count == 64 || m.count == 128;
    if (checkpoint) ExpectComplete(Copy(), m.count);  // a standard directory right after a checkpoint
    ExpectListed(Copy(), m.count, !checkpoint);
    if (!checkpoint) ExpectRepairAndAdd(Copy(), m.count);
  }
  ASSERT_TRUE(w.Finish());
  EXPECT_FALSE(w.IsOpen());
  EXPECT_EQ(w.DirectoryWrites(), 3u);
  ExpectComplete(Archive(), 200);
  ExpectListed(Archive(), 200, false);
}

// A stop finishes the archive; the run goes on in the same archive, which is
// taken up again as it is (no repair) and keeps every entry.
TEST_F(ZipWriterTest, StopThenContinue) {
  {
    ZipWriter w;
    ASSERT_TRUE(w.Open(Archive()));
    AddRange(w, 0, 70);
    ASSERT_TRUE(w.Checkpoint());  // the stop: 65..70 came after the last checkpoint
    const uint64_t written = w.DirectoryWrites();
    ASSERT_TRUE(w.Finish());
    EXPECT_EQ(w.DirectoryWrites(), written);  // the directory on disk was current
  }
  ExpectComplete(Archive(), 70);
  ZipWriter w;
  ASSERT_TRUE(w.Open(Archive()));
  EXPECT_FALSE(w.Repaired());
  EXPECT_EQ(w.EntryCount(), 70u);
  AddRange(w, 70, 75);
  ASSERT_TRUE(w.Checkpoint());
  ExpectComplete(Archive(), 75);  // while the writer still holds it
  AddRange(w, 75, 80);
  ASSERT_TRUE(w.Finish());
  ExpectComplete(Archive(), 80);
}

// What a killed run leaves after the entries it finished, and how much of it is
// kept: a half-written entry or a stale directory is cut off, never guessed at.
TEST_F(ZipWriterTest, KilledRunsAreRepairedFromTheirLocalHeaders) {
  constexpr int kCount = 13;  // the last entry has deflated data
  {
    ZipWriter w;
    ASSERT_TRUE(w.Open(Archive()));
    AddRange(w, 0, kCount);
    ASSERT_TRUE(w.Finish());
  }
  const std::string whole = ReadBytes(Archive());
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(Archive()));
  auto startOf = [&](int i) { return static_cast<size_t>(zip.Entries()[static_cast<size_t>(i)].localHeaderOffset); };
  const size_t lastStart = startOf(kCount - 1);
  // The header's name and extra field lengths are its bytes 26 to 29.
  auto get16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(whole[at]) | (static_cast<unsigned char>(whole[at + 1]) << 8));
  };
  const size_t dataEnd = static_cast<size_t>(lastStart + 30 + get16(lastStart + 26) + get16(lastStart + 28) +
                                             zip.Entries()[kCount - 1].packedSize);
  const std::string entries = whole.substr(0, dataEnd);
  const std::string directory = whole.substr(dataEnd);

  struct Case {
    const char* what;
    std::string bytes;
    int kept;
  };
  std::string flipped = entries;
  flipped[dataEnd - 3] ^= 0x40;  // the last entry's data no longer matches its CRC
  std::string stale = entries + directory;
  stale.replace(dataEnd, 4, std::string(4, '\0'));  // how an add begins over a directory
  const std::vector<Case> cases = {
      {"directory missing", entries, kCount},
      {"directory cut short", entries + directory.substr(0, directory.size() / 2), kCount},
      {"end record cut off", entries + directory.substr(0, directory.size() - 5), kCount},
      {"directory made unreadable by the next add", stale, kCount},
      {"zeros after the entries", entries + std::string(5000, '\0'), kCount},
      {"half-written last entry", entries.substr(0, dataEnd - 10), kCount - 1},
      {"last entry's header alone", entries.substr(0, lastStart + 40), kCount - 1},
      {"last entry's data corrupt", flipped, kCount - 1},
      {"data of an entry whose header never came", entries.substr(0, lastStart) + std::string(50, '\0') +
                                                         entries.substr(lastStart + 50),
       kCount - 1},
      {"only the first entry", entries.substr(0, startOf(1)) + Noise(777, 9), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Copy(), c.bytes);
    ExpectListed(Copy(), c.kept, true);
    ExpectRepairAndAdd(Copy(), c.kept);
  }
}

// An archive in which no entry can be accounted for, or whose readable directory
// names an entry its local headers do not hold, is never "repaired": it is
// refused and left byte for byte as it was.
TEST_F(ZipWriterTest, ArchivesThatCannotBeAccountedForAreLeftAlone) {
  {
    ZipWriter w;
    ASSERT_TRUE(w.Open(Archive()));
    AddRange(w, 0, 3);
    ASSERT_TRUE(w.Finish());
  }
  const std::string whole = ReadBytes(Archive());
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(Archive()));
  // The second entry's own header names another file than the directory does.
  std::string renamed = whole;
  renamed[static_cast<size_t>(zip.Entries()[1].localHeaderOffset) + 30] ^= 0x01;
  struct Case {
    const char* what;
    std::string bytes;
    bool directory;  // a readable (but wrong) directory is still there
  };
  const std::vector<Case> cases = {
      {"garbage", Noise(4000, 3), false},
      {"tiny", "PK", false},
      {"first entry half-written", whole.substr(0, 45), false},
      {"first header never written", std::string(30, '\0') + whole.substr(30), true},
      {"a listed entry's header names another file", renamed, true},
  };
  for (const auto& [what, bytes, directory] : cases) {
    SCOPED_TRACE(what);
    WriteBytes(Copy(), bytes);
    ZipWriter w;
    ZipError e = ZipError::None;
    EXPECT_FALSE(w.Open(Copy(), &e));
    EXPECT_EQ(e, ZipError::Damaged);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_TRUE(ReadBytes(Copy()) == bytes) << "changed";
    if (directory) continue;  // the reader lists it; extracting the lost entry fails
    ZipReader z;
    EXPECT_FALSE(z.Open(Copy()));
    EXPECT_TRUE(z.Entries().empty());
  }
}

// A failed add costs nothing: the next entry (or the directory) goes where it
// would have gone, and a new archive that got no entry is removed again.
TEST_F(ZipWriterTest, FailedAddsLeaveNoTrace) {
  ZipWriter w;
  ASSERT_TRUE(w.Open(Archive()));
  AddRange(w, 0, 2);
  const std::wstring big = Dir() + L"big.bin";
  WriteBytes(big, Noise(300000, 4));
  ZipArchive::FailSourceReadsAfterForTest(100000);
  ZipError e = ZipError::None;
  EXPECT_FALSE(w.Add(big, L"big.bin", &e));
  ZipArchive::FailSourceReadsAfterForTest(-1);
  EXPECT_EQ(e, ZipError::SourceRead);
  // Killed now: the failed entry's data is there without a header.
  WriteBytes(Copy(), ReadBytes(Archive()));
  ExpectListed(Copy(), 2, true);
  EXPECT_FALSE(w.Add(Dir() + L"missing", L"missing", &e));
  EXPECT_EQ(e, ZipError::SourceOpen);
  AddRange(w, 2, 3);
  ASSERT_TRUE(w.Finish());
  ExpectComplete(Archive(), 3);

  const std::wstring fresh = Dir() + L"fresh.zip";
  ASSERT_TRUE(w.Open(fresh));
  EXPECT_FALSE(w.Add(Dir() + L"missing", L"missing", &e));
  ASSERT_TRUE(w.Finish());
  EXPECT_FALSE(Exists(fresh));
}

}  // namespace
