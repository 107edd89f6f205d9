#include "common/ZipReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "TestSupport.h"
#include "WineUnix.h"
#include "ZipCraft.h"
#include "common/ZipArchive.h"

using namespace testing_support;

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g());
  return s;
}

std::string Text(size_t n) {
  std::string s;
  while (s.size() < n) s += "line " + std::to_string(s.size() % 89) + "\r\n";
  s.resize(n);
  return s;
}

// Everything an entry holds, read into memory (the tests' entries are small).
ZipReadError ReadAll(ZipReader& z, size_t i, std::string& out) {
  out.clear();
  return z.Extract(i, [&](const unsigned char* p, size_t n) {
    out.append(reinterpret_cast<const char*>(p), n);
    return true;
  });
}

const ZipReaderEntry* Find(const ZipReader& z, const std::wstring& name) {
  for (const auto& e : z.Entries())
    if (e.name == name) return &e;
  return nullptr;
}

class ZipReaderTest : public SweeporaTest {};

// What our writer stores, our reader gives back: names (ANSI and UTF-8 by the
// flag), folders, sizes, the packed size, the method, the full year and the data.
TEST_F(ZipReaderTest, ReadsWhatTheWriterWrote) {
  struct Case {
    std::wstring entry;
    std::string data;
    uint16_t method;
    bool utf8;
  };
  const std::vector<Case> cases = {
      {L"dir/sub/a.txt", Text(100000), 8, false},
      {L"random.bin", RandomBytes(70000, 1), 0, false},  // does not compress: stored
      {L"empty.dat", "", 0, false},
      {L"caf\u00e9/na\u00efve.txt", "ansi", 0, false},  // the ANSI code page holds it; too short to compress
      {L"\u0391\u03b8\u03ae\u03bd\u03b1/\u6771\u4eac.txt", Text(3000), 8, true},
  };
  const std::wstring archive = Dir() + L"C_1.zip";
  for (size_t i = 0; i < cases.size(); ++i) {
    std::wstring source = Dir() + L"src" + std::to_wstring(i);
    WriteBytes(source, cases[i].data);
    ZipError err = ZipError::None;
    ASSERT_TRUE(ZipArchive::AddFile(archive, source, cases[i].entry, &err)) << static_cast<int>(err);
  }
  ZipReader z;
  ASSERT_TRUE(z.Open(archive));
  ASSERT_EQ(z.Entries().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const ZipReaderEntry& e = z.Entries()[i];
    SCOPED_TRACE(Narrow(cases[i].entry));
    EXPECT_EQ(e.name, cases[i].entry);
    EXPECT_EQ(e.utf8Name, cases[i].utf8);
    EXPECT_EQ(e.method, cases[i].method);
    EXPECT_EQ(e.size, cases[i].data.size());
    EXPECT_FALSE(e.encrypted);
    EXPECT_GE(e.date.wYear, 2000);  // the full year, not two digits
    std::string back;
    EXPECT_EQ(ReadAll(z, i, back), ZipReadError::None);
    EXPECT_TRUE(back == cases[i].data);
  }
  EXPECT_EQ(z.Entries()[0].folder, L"dir\\sub");
  EXPECT_EQ(z.Entries()[0].fileName, L"a.txt");
  EXPECT_LT(z.Entries()[0].packedSize, z.Entries()[0].size / 4);
  EXPECT_EQ(z.Entries()[1].packedSize, z.Entries()[1].size);
  EXPECT_EQ(z.Entries()[2].folder, L"");
}

// Zip64 records (sizes and offset in the extra field, zip64 end records), data
// descriptors, folder entries and the encrypted flag.
TEST_F(ZipReaderTest, ReadsZip64DescriptorsFoldersAndTheEncryptedFlag) {
  std::vector<zipcraft::Entry> entries(5);
  entries[0].name = "big/one.txt";
  entries[0].data = Text(5000);
  entries[0].zip64 = true;
  entries[1].name = "streamed.txt";
  entries[1].data = Text(3000);
  entries[1].flags = 0x0008;
  entries[2].name = "folder/";
  entries[2].method = 0;
  entries[3].name = "secret.txt";
  entries[3].data = "xx";
  entries[3].method = 0;
  entries[3].flags = 0x0001;
  entries[4].name = "win\\style.txt";
  entries[4].data = "backslash";
  const std::wstring path = Dir() + L"crafted.zip";
  WriteBytes(path, zipcraft::Build(entries));
  ZipReader z;
  ASSERT_TRUE(z.Open(path)) << static_cast<int>(z.LastError());
  ASSERT_EQ(z.Entries().size(), 5u);
  std::string data;
  EXPECT_EQ(ReadAll(z, 0, data), ZipReadError::None);
  EXPECT_EQ(data, entries[0].data);
  EXPECT_EQ(ReadAll(z, 1, data), ZipReadError::None);
  EXPECT_EQ(data, entries[1].data);
  EXPECT_TRUE(z.Entries()[2].isFolder);
  EXPECT_EQ(z.Entries()[2].folder, L"folder");
  EXPECT_EQ(z.Extract(2, [](const unsigned char*, size_t) { return true; }), ZipReadError::BadIndex);
  EXPECT_TRUE(z.Entries()[3].encrypted);
  EXPECT_EQ(ReadAll(z, 3, data), ZipReadError::Encrypted);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(z.Entries()[4].folder, L"win");
  EXPECT_EQ(z.Entries()[4].fileName, L"style.txt");
  EXPECT_EQ(z.Entries()[0].date.wYear, 2009);
  EXPECT_EQ(z.Entries()[0].date.wSecond, 6);
}

// A declared size that disagrees with the data stops at the declared size with a
// failure; a bad CRC, an unknown method and a cut archive fail cleanly.
TEST_F(ZipReaderTest, DataThatDisagreesWithItsRecordFails) {
  const std::string big = std::string(1 << 20, 'A');  // 1 MiB of one letter: a tiny deflate stream
  std::vector<zipcraft::Entry> entries(5);
  entries[0].name = "bomb.txt";
  entries[0].data = big;
  entries[0].declaredSize = 1000;  // says 1000 bytes, inflates to 1 MiB
  entries[1].name = "short.txt";
  entries[1].data = Text(4000);
  entries[1].declaredSize = 8000;  // says more than the data gives
  entries[2].name = "badcrc.txt";
  entries[2].data = Text(4000);
  entries[2].declaredCrc = 0x12345678;
  entries[3].name = "bzip2.txt";
  entries[3].data = "not really bzip2";
  entries[3].method = 12;
  entries[4].name = "stored-lie.txt";
  entries[4].data = "0123456789";
  entries[4].method = 0;
  entries[4].declaredSize = 5;
  const std::wstring path = Dir() + L"bad.zip";
  WriteBytes(path, zipcraft::Build(entries));
  ZipReader z;
  ASSERT_TRUE(z.Open(path));
  std::string data;
  EXPECT_EQ(ReadAll(z, 0, data), ZipReadError::DataError);
  EXPECT_EQ(data.size(), 1000u);  // never past the declared size
  EXPECT_EQ(ReadAll(z, 1, data), ZipReadError::DataError);
  EXPECT_EQ(ReadAll(z, 2, data), ZipReadError::CrcMismatch);
  EXPECT_EQ(ReadAll(z, 3, data), ZipReadError::Unsupported);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(ReadAll(z, 4, data), ZipReadError::DataError);
  EXPECT_TRUE(data.empty());

  // Cut anywhere in its directory, or not a zip at all: no entries, no crash.
  std::string whole = zipcraft::Build(entries);
  z.Close();  // extraction keeps the archive open
  for (size_t cut : {size_t{0}, size_t{10}, whole.size() / 2, whole.size() - 30, whole.size() - 1}) {
    WriteBytes(path, whole.substr(0, cut));
    EXPECT_FALSE(z.Open(path)) << cut;
    EXPECT_TRUE(z.Entries().empty());
  }
  EXPECT_FALSE(z.Open(Dir() + L"missing.zip"));
  EXPECT_EQ(z.LastError(), ZipReadError::Open);
}

// A receiver that refuses the data stops the extraction at once.
TEST_F(ZipReaderTest, ARefusingReceiverStopsTheExtraction) {
  std::vector<zipcraft::Entry> entries(1);
  entries[0].name = "a.bin";
  entries[0].data = RandomBytes(600000, 7);
  const std::wstring path = Dir() + L"a.zip";
  WriteBytes(path, zipcraft::Build(entries));
  ZipReader z;
  ASSERT_TRUE(z.Open(path));
  int calls = 0;
  EXPECT_EQ(z.Extract(0,
                      [&](const unsigned char*, size_t) {
                        ++calls;
                        return false;
                      }),
            ZipReadError::SinkFailed);
  EXPECT_EQ(calls, 1);
}

// ------------------------------------------------------------------ other tools
// Runs a program of the Linux host (by Wine's Unix path prefix) and waits for the
// file it writes last; the Unix process's handle does not tell when it ended.
bool RunHostTool(const std::wstring& tool, const std::string& args, const std::wstring& doneFile) {
  if (!wine_unix::RunHostProgram(tool, args)) return false;
  for (int i = 0; i < 3000; ++i) {
    if (Exists(doneFile)) return true;
    Sleep(10);
  }
  return false;
}


// Archives made by Info-ZIP's zip (stored and deflated, folder entries, data
// descriptors from a pipe, an encrypted entry) and by Python's zipfile (stored,
// deflated, UTF-8 names, streamed entries with descriptors) read back exactly.
TEST_F(ZipReaderTest, ReadsArchivesThatOtherToolsMade) {
  if (!Exists(L"\\\\?\\unix\\usr\\bin\\python3") || !Exists(L"\\\\?\\unix\\usr\\bin\\zip"))
    GTEST_SKIP() << "python3 or zip is not installed on the host";
  const std::string dir = wine_unix::UnixName(Dir());
  ASSERT_FALSE(dir.empty());
  MakeDirs(Dir() + L"tree\\sub\\deep\\");
  WriteBytes(Dir() + L"tree\\plain.txt", Text(20000));
  WriteBytes(Dir() + L"tree\\sub\\random.bin", RandomBytes(30000, 3));
  WriteBytes(Dir() + L"tree\\sub\\deep\\empty.txt", "");
  const std::string script =
      "import os, subprocess, zipfile, io\n"
      "os.chdir(" + std::string("r'") + dir + "')\n"
      "subprocess.run(['zip', '-q', '-r', 'infozip.zip', 'tree'], check=True)\n"
      "subprocess.run(['zip', '-q', '-0', 'infozip_stored.zip', 'tree/plain.txt'], check=True)\n"
      "subprocess.run(['zip', '-q', '-P', 'secret', 'infozip_crypt.zip', 'tree/plain.txt'], check=True)\n"
      "data = open('tree/plain.txt', 'rb').read()\n"
      "p = subprocess.run(['zip', '-q', '-', '-'], input=data, stdout=subprocess.PIPE, check=True)\n"
      "open('infozip_pipe.zip', 'wb').write(p.stdout)\n"
      "with zipfile.ZipFile('python.zip', 'w') as z:\n"
      "    z.writestr(zipfile.ZipInfo('stored.txt'), b'stored bytes', compress_type=zipfile.ZIP_STORED)\n"
      "    z.writestr('deflated/d.txt', data, compress_type=zipfile.ZIP_DEFLATED)\n"
      "    z.writestr('\\u0391\\u03b8\\u03ae\\u03bd\\u03b1/\\u6771\\u4eac.txt', b'utf8 name', compress_type=zipfile.ZIP_DEFLATED)\n"
      "    z.writestr('emptydir/', b'')\n"
      "class Pipe(io.RawIOBase):\n"
      "    def __init__(self): self.buf = bytearray()\n"
      "    def writable(self): return True\n"
      "    def write(self, b): self.buf += b; return len(b)\n"
      "pipe = Pipe()\n"
      "with zipfile.ZipFile(pipe, 'w', compression=zipfile.ZIP_DEFLATED) as z:\n"
      "    with z.open('streamed.txt', 'w') as f: f.write(data)\n"
      "open('python_stream.zip', 'wb').write(bytes(pipe.buf))\n"
      "open('done', 'w').write('ok')\n";
  WriteBytes(Dir() + L"make.py", script);
  ASSERT_TRUE(RunHostTool(L"\\\\?\\unix\\usr\\bin\\python3", "\"" + dir + "make.py\"", Dir() + L"done"))
      << "the host tools did not finish";
  const std::string plain = ReadBytes(Dir() + L"tree\\plain.txt");

  struct Expect {
    std::wstring archive, entry;
    std::string data;
    uint16_t method;
  };
  const std::vector<Expect> expects = {
      {L"infozip.zip", L"tree/plain.txt", plain, 8},
      {L"infozip.zip", L"tree/sub/random.bin", ReadBytes(Dir() + L"tree\\sub\\random.bin"), 0},
      {L"infozip.zip", L"tree/sub/deep/empty.txt", "", 0},
      {L"infozip_stored.zip", L"tree/plain.txt", plain, 0},
      {L"infozip_pipe.zip", L"-", plain, 8},
      {L"python.zip", L"stored.txt", "stored bytes", 0},
      {L"python.zip", L"deflated/d.txt", plain, 8},
      {L"python.zip", L"\u0391\u03b8\u03ae\u03bd\u03b1/\u6771\u4eac.txt", "utf8 name", 8},
      {L"python_stream.zip", L"streamed.txt", plain, 8},
  };
  for (const Expect& x : expects) {
    SCOPED_TRACE(Narrow(x.archive + L" " + x.entry));
    ZipReader z;
    ASSERT_TRUE(z.Open(Dir() + x.archive)) << static_cast<int>(z.LastError());
    const ZipReaderEntry* e = Find(z, x.entry);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->method, x.method);
    std::string back;
    EXPECT_EQ(ReadAll(z, static_cast<size_t>(e - z.Entries().data()), back), ZipReadError::None);
    EXPECT_TRUE(back == x.data);
  }
  ZipReader z;
  ASSERT_TRUE(z.Open(Dir() + L"infozip.zip"));
  const ZipReaderEntry* folder = Find(z, L"tree/sub/");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->isFolder);
  const ZipReaderEntry* timed = Find(z, L"tree/plain.txt");
  ASSERT_NE(timed, nullptr);
  EXPECT_TRUE(timed->haveFileTime);  // the exact time from Info-ZIP's time field
  ASSERT_TRUE(z.Open(Dir() + L"python.zip"));
  ASSERT_NE(Find(z, L"emptydir/"), nullptr);
  EXPECT_TRUE(Find(z, L"emptydir/")->isFolder);
  ASSERT_TRUE(z.Open(Dir() + L"infozip_crypt.zip"));
  ASSERT_EQ(z.Entries().size(), 1u);
  EXPECT_TRUE(z.Entries()[0].encrypted);
  std::string back;
  EXPECT_EQ(ReadAll(z, 0, back), ZipReadError::Encrypted);
}

}  // namespace
