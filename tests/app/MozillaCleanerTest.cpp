// The Firefox cleaning module: version names and the profiles folder, the six
// categories' patterns on small profile trees, the counters, and the walk's
// refusal to leave its tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/MozillaCleaner.h"
#include "common/ProgramState.h"

namespace {

using testing_support::Exists;
using testing_support::MakeDirs;
using testing_support::MakeLink;
using testing_support::RemoveLink;
using testing_support::Narrow;
using testing_support::ReadBytes;
using testing_support::RemoveTree;
using testing_support::TestHost;
using testing_support::WriteBytes;

// A name in its folder's listing, whether or not it leads anywhere.
bool LinkPresent(const std::wstring& link) {
  // FindFirstFileW with no wildcard looks the name up in its folder instead of opening it, so a
  // link whose target is gone still counts. The search handle is closed at once.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(link.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

// The profiles folder below a user or WINDIR root. Tests append it to their own roots to build
// expected paths.
constexpr wchar_t kBelowRoot[] = L"\\Application Data\\Mozilla\\Firefox\\Profiles\\";

OSVERSIONINFOW Version(DWORD major, DWORD minor, DWORD platform) {
  // Fills in only what the version seam is given here. The size field is set as the structure
  // requires, and every other field stays zero.
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.dwPlatformId = platform;
  return v;
}

// A file of `size` zero bytes (sparse where the file system allows), with its folders.
void MakeFile(const std::wstring& path, uint64_t size, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  // The folder part keeps its trailing backslash: "x\y\f.bin" gives "x\y\".
  MakeDirs(path.substr(0, path.find_last_of(L'\\') + 1));
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << Narrow(path);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // Moving the pointer and setting the end gives the file its size without writing bytes, which
  // keeps the 3 and 5 GiB history files cheap.
  bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  // Closed before the assertion, so a failed size leaves no open handle.
  CloseHandle(h);
  ASSERT_TRUE(sized) << Narrow(path) << " could not be made " << size << " bytes long";
  // Attributes such as read-only are applied only after the file has been sized.
  if (attributes != FILE_ATTRIBUTE_NORMAL) SetFileAttributesW(path.c_str(), attributes);
}

std::optional<std::wstring> GetVariable(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), n));
  return value;
}

void SetVariable(const wchar_t* name, const std::optional<std::wstring>& value) {
  // nullptr deletes the variable, so a value saved as unset is restored as unset.
  SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

// ---------------------------------------------------------------- links
// ---------------------------------------------------------------- fixture
// USERPROFILE points into the test's own folder for the life of each test;
// the version seam is the system's own unless a test sets it.
class MozillaCleanerTest : public testing_support::SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    // Saved before anything changes them, and restored in TearDown.
    savedProfile_ = GetVariable(L"USERPROFILE");
    savedWindir_ = GetVariable(L"WINDIR");
    // With the seam cleared, GetOSName uses the running system's version unless a test sets one.
    SetOsVersionForTest(std::nullopt);
    SetVariable(L"USERPROFILE", UserDir());
  }
  void TearDown() override {
    // Every recorded link goes first, before the environment is restored and before the base class
    // tears down.
    for (const std::wstring& link : links_) RemoveLink(link);
    SetVariable(L"USERPROFILE", savedProfile_);
    SetVariable(L"WINDIR", savedWindir_);
    SetOsVersionForTest(std::nullopt);
    SweeporaTest::TearDown();
  }

  std::wstring UserDir() const { return Dir() + L"user"; }
  std::wstring Profiles() const { return UserDir() + kBelowRoot; }

  // False when this system makes no symbolic link; the link is removed after the test.
  bool Link(const std::wstring& link, const std::wstring& target, bool folder) {
    // Recorded before MakeLink runs, so TearDown removes it whether or not the link was made.
    links_.push_back(link);
    return MakeLink(link, target, folder);
  }

  static void ExpectCounters(double count, double bytes) {
    // Doubles are compared exactly here. Every sum in these tests is a whole number far below
    // 2^53, so none is rounded.
    EXPECT_EQ(State().run.MozDeletedCount, count);
    EXPECT_EQ(State().run.MozDeletedBytes, bytes);
  }

 private:
  std::optional<std::wstring> savedProfile_;
  std::optional<std::wstring> savedWindir_;
  // Paths given to Link during the test, for TearDown.
  std::vector<std::wstring> links_;
};

// Each of the six categories once; CleanAllCategories cleans them in this order.
const MozillaCategory kAllCategories[] = {MozillaCategory::Cache,     MozillaCategory::History,
                                          MozillaCategory::Downloads, MozillaCategory::Passwords,
                                          MozillaCategory::Forms,     MozillaCategory::Cookies};

void CleanAllCategories() {
  for (MozillaCategory c : kAllCategories) CleanMozillaCategory(c);
}

// ---------------------------------------------------------------- version and profiles folder

TEST_F(MozillaCleanerTest, SystemVersionUnderWineIsWin7AndLeadsIntoTheUserProfile) {
  // Wine reports 6.1 unless told otherwise.
  EXPECT_EQ(Narrow(GetOSName()), "Win7");
  // SetUp pointed USERPROFILE at UserDir(), so the running system's version leads into the test's
  // own tree.
  EXPECT_EQ(Narrow(GetFirefoxProfilesPath()), Narrow(Profiles()));
}

TEST_F(MozillaCleanerTest, VersionTableNamesTheSystemAndPicksTheVariable) {
  enum class Root { User, Windir, None };
  struct Case {
    DWORD major, minor, platform;
    const char* name;
    Root root;
  };
  const Case cases[] = {
      {4, 0, VER_PLATFORM_WIN32_NT, "NT", Root::User},
      {4, 0, VER_PLATFORM_WIN32_WINDOWS, "95", Root::Windir},
      {4, 10, VER_PLATFORM_WIN32_WINDOWS, "98", Root::Windir},
      {4, 90, VER_PLATFORM_WIN32_WINDOWS, "98", Root::Windir},
      {5, 0, VER_PLATFORM_WIN32_NT, "2K", Root::User},
      {5, 1, VER_PLATFORM_WIN32_NT, "XP", Root::User},
      {5, 2, VER_PLATFORM_WIN32_NT, "", Root::None},
      {6, 0, VER_PLATFORM_WIN32_NT, "Vista", Root::User},
      {6, 1, VER_PLATFORM_WIN32_NT, "Win7", Root::User},
      {6, 2, VER_PLATFORM_WIN32_NT, "", Root::None},
      {10, 0, VER_PLATFORM_WIN32_NT, "", Root::None},
      {3, 51, VER_PLATFORM_WIN32_NT, "", Root::None},
  };
  // WINDIR points into the test folder, so the rows that use it lead somewhere known.
  const std::wstring windir = Dir() + L"win";
  SetVariable(L"WINDIR", windir);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " platform " + std::to_string(c.platform));
    SetOsVersionForTest(Version(c.major, c.minor, c.platform));
    EXPECT_EQ(Narrow(GetOSName()), c.name);
    // A version with no name expects an empty path, meaning no profiles folder.
    std::wstring expected = c.root == Root::User ? UserDir() + kBelowRoot
                            : c.root == Root::Windir ? windir + kBelowRoot
                                                     : std::wstring();
    EXPECT_EQ(Narrow(GetFirefoxProfilesPath()), Narrow(expected));
  }
}

TEST_F(MozillaCleanerTest, ProfilesFolderExistsOnlyAsAFullPath) {
  struct Case {
    std::optional<std::wstring> userProfile;
    std::wstring expected;
  };
  // Only a UNC path and a drive-absolute path yield a folder. Every other value, set or unset,
  // yields an empty path.
  const Case cases[] = {
      {std::nullopt, L""},          // unset: "\Application Data\..." on the current drive
      {L"", L""},
      {L"user", L""},               // relative to the current folder
      {L"C:user", L""},             // relative to drive C:'s current folder
      {L"\\\\server\\share\\u", L"\\\\server\\share\\u" + std::wstring(kBelowRoot)},
      {L"D:\\Users\\x", L"D:\\Users\\x" + std::wstring(kBelowRoot)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userProfile ? "USERPROFILE=" + Narrow(*c.userProfile) : std::string("USERPROFILE unset"));
    SetVariable(L"USERPROFILE", c.userProfile);
    EXPECT_EQ(Narrow(GetFirefoxProfilesPath()), Narrow(c.expected));
  }
}

TEST_F(MozillaCleanerTest, VersionDecidesWhichTreeIsCleaned) {
  enum class Cleaned { User, Windir, Nothing };
  struct Case {
    const char* name;
    OSVERSIONINFOW version;
    Cleaned cleaned;
  };
  const Case cases[] = {
      {"Win7", Version(6, 1, VER_PLATFORM_WIN32_NT), Cleaned::User},
      {"XP", Version(5, 1, VER_PLATFORM_WIN32_NT), Cleaned::User},
      {"98", Version(4, 10, VER_PLATFORM_WIN32_WINDOWS), Cleaned::Windir},
      {"95", Version(4, 0, VER_PLATFORM_WIN32_WINDOWS), Cleaned::Windir},
      {"Windows 8", Version(6, 2, VER_PLATFORM_WIN32_NT), Cleaned::Nothing},
      {"Windows 10", Version(10, 0, VER_PLATFORM_WIN32_NT), Cleaned::Nothing},
  };
  // One file for every category, in both trees.
  const wchar_t* files[] = {L"p\\Cache\\c.bin", L"p\\history.dat", L"p\\downloads.rdf",
                            L"p\\key3.s",       L"p\\f.w",         L"p\\cookies.txt"};
  const std::wstring windir = Dir() + L"win";
  SetVariable(L"WINDIR", windir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made again in each case, because an earlier case may have deleted them; CREATE_ALWAYS
    // overwrites any that remain.
    for (const wchar_t* f : files) {
      MakeFile(Profiles() + f, 4);
      MakeFile(windir + kBelowRoot + f, 4);
    }
    // Reset so each case stands alone. When a tree is cleaned, six files of 4 bytes give counters
    // of 6 and 24.
    State().run.MozDeletedCount = 0;
    State().run.MozDeletedBytes = 0;
    TestHost().doEventsCount = 0;
    SetOsVersionForTest(c.version);
    CleanAllCategories();
    for (const wchar_t* f : files) {
      SCOPED_TRACE(Narrow(f));
      // A file survives in each tree unless that tree was the one this version cleans.
      EXPECT_EQ(Exists(Profiles() + f), c.cleaned != Cleaned::User);
      EXPECT_EQ(Exists(windir + kBelowRoot + f), c.cleaned != Cleaned::Windir);
    }
    const double n = c.cleaned == Cleaned::Nothing ? 0 : 6;
    ExpectCounters(n, 4 * n);
    if (c.cleaned == Cleaned::Nothing) {
      EXPECT_EQ(TestHost().doEventsCount, 0) << "nothing is to be searched";
    }
  }
}

// ---------------------------------------------------------------- the six categories

struct TreeFile {
  const wchar_t* path;  // below the profiles folder; a path ending in "\" is a folder
  uint64_t size;
  // True when the file must be gone afterwards, adding 1 and its size to the counters.
  bool deleted;
  // Passed to MakeFile, which applies it once the file is sized.
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
};

struct CategoryCase {
  const char* name;
  MozillaCategory category;
  std::vector<TreeFile> files;
};

// Each case lists files below the profiles folder and whether its category removes them. The false
// rows sit next to matching ones to show where a pattern stops: depth, case, suffix, folder names,
// or a read-only file.
const CategoryCase kCategoryCases[] = {
    {"Cache",
     MozillaCategory::Cache,
     {
         {L"a.default\\Cache\\_CACHE_MAP_", 10, true},
         {L"a.default\\Cache\\0A1B2C3D", 11, true},
         {L"a.default\\Cache\\кэш-数据", 12, true},                // not in any ANSI code page
         {L"a.default\\Cache\\Doomed\\deeper.bin", 13, false},     // not directly in Cache
         {L"a.default\\cookies.txt", 14, false},                   // beside the Cache folder
         {L"b.default\\cache\\lower.bin", 15, false},              // the name's case counts
         {L"b.default\\OldCache\\old.bin", 16, false},             // ends in "Cache\", not "\Cache\"
     }},
    {"History",
     MozillaCategory::History,
     {
         {L"a\\history.dat", 3221225472ull, true},       // 3 GiB: past a signed 32-bit count
         {L"a\\sub\\HISTORY.DAT", 5368709127ull, true},  // past 4 GiB: the high part of the size counts
         {L"a\\history.dat.bak", 5, false},
         {L"a\\downloads.rdf", 5, false},
     }},
    {"Downloads",
     MozillaCategory::Downloads,
     {
         {L"a\\downloads.rdf", 9, true},
         {L"b\\deep\\er\\downloads.rdf", 4, true},
         {L"a\\history.dat", 3, false},
     }},
    {"Passwords",
     MozillaCategory::Passwords,
     {
         {L"a\\key3.s", 10, true},
         {L"a\\x\\y\\z\\deep.s", 11, true},
         {L"a\\signons.txt", 12, true},
         {L"a\\ac-weights.txt", 13, true},
         {L"a\\密码.s", 14, true},
         {L"a\\x.s\\inner.txt", 15, false},  // a folder named like the pattern
         {L"a\\empty.s\\", 0, false},
         {L"a\\keys.sx", 5, false},
         {L"a\\cookies.txt", 5, false},
     }},
    {"Forms",
     MozillaCategory::Forms,
     {
         {L"a\\f.w", 6, true},
         {L"a\\sub\\formhistory.dat", 7, true},
         {L"a\\f.wav", 8, false},
         {L"a\\formhistory.sqlite", 9, false},
     }},
    {"Cookies",
     MozillaCategory::Cookies,
     {
         {L"a\\cookies.txt", 5, true},
         {L"a\\cookperm.txt", 5, true},
         {L"профиль\\cookies.txt", 6, true},
         {L"b\\cookies.txt", 7, false, FILE_ATTRIBUTE_READONLY},  // cannot be deleted: stays, not counted
         {L"a\\cookies.sqlite", 8, false},
     }},
};

// Lets gtest name a case by its name instead of dumping its bytes in messages.
void PrintTo(const CategoryCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over kCategoryCases, keeping the fixture's USERPROFILE and link handling.
class MozillaCategoryTest : public MozillaCleanerTest, public ::testing::WithParamInterface<CategoryCase> {};

TEST_P(MozillaCategoryTest, DeletesExactlyTheMatchingFilesAndCountsThem) {
  const CategoryCase& c = GetParam();
  // Sums only the rows expected gone. For History that is 2 files and 3221225472 + 5368709127 =
  // 8589934599 bytes, so the counters must end at 4 and 8589934699.
  double count = 0, bytes = 0;
  for (const TreeFile& f : c.files) {
    std::wstring path = Profiles() + f.path;
    // A path ending in a backslash is made as a folder only.
    if (path.back() == L'\\')
      MakeDirs(path);
    else
      MakeFile(path, f.size, f.attributes);
    if (f.deleted) {
      count += 1;
      bytes += static_cast<double>(f.size);
    }
  }
  // The counters belong to the run: a category adds to them and never resets them.
  State().run.MozDeletedCount = 2;
  State().run.MozDeletedBytes = 100;
  // Zeroed so the last check can require at least one yield per row of the case.
  TestHost().doEventsCount = 0;

  CleanMozillaCategory(c.category);

  for (const TreeFile& f : c.files) {
    SCOPED_TRACE(Narrow(f.path));
    EXPECT_EQ(Exists(Profiles() + f.path), !f.deleted);
  }
  ExpectCounters(2 + count, 100 + bytes);
  // Neither a failure flag nor a log entry is expected, even for the read-only cookie file that
  // stays.
  EXPECT_FALSE(State().removal.DeleteFailed);
  EXPECT_TRUE(State().run.CleanupLog.empty());
  EXPECT_GE(TestHost().doEventsCount, static_cast<long long>(c.files.size())) << "the walk yields to the message loop as it goes";
}

// Names each instance after its case, for example
// Mozilla/MozillaCategoryTest.DeletesExactlyTheMatchingFilesAndCountsThem/Cache.
INSTANTIATE_TEST_SUITE_P(Mozilla, MozillaCategoryTest, ::testing::ValuesIn(kCategoryCases),
                         [](const ::testing::TestParamInfo<CategoryCase>& info) { return std::string(info.param.name); });

TEST_F(MozillaCleanerTest, CountersAddUpOverTwoCategories) {
  // Three cache files of 10 bytes sit in two profiles. Cache gives 3 and 30; Cookies then adds two
  // 5-byte files for 5 and 40.
  for (const wchar_t* f : {L"p\\Cache\\1", L"p\\Cache\\2", L"q\\Cache\\3"}) MakeFile(Profiles() + f, 10);
  for (const wchar_t* f : {L"p\\cookies.txt", L"q\\cookperm.txt"}) MakeFile(Profiles() + f, 5);

  CleanMozillaCategory(MozillaCategory::Cache);
  ExpectCounters(3, 30);
  CleanMozillaCategory(MozillaCategory::Cookies);
  ExpectCounters(5, 40);
}

TEST_F(MozillaCleanerTest, StripNullsCutsAtTheFirstNul) {
  struct Case {
    std::wstring in, out;
  };
  // Strings holding a NUL are built with an explicit length, because a literal alone would stop at
  // its first NUL. In the first row, 18 also counts the literal's own terminator.
  const Case cases[] = {
      {std::wstring(L"cookies.txt\0\0junk", 18), L"cookies.txt"},
      {std::wstring(L"a\0b\0", 4), L"a"},
      {std::wstring(L"\0x", 2), L""},
      {L"no nul", L"no nul"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripNulls(c.in), c.out);
}

// ---------------------------------------------------------------- staying inside the tree

TEST_F(MozillaCleanerTest, WalkNeverGoesThroughLinks) {
  // outside holds files that match the Cookies and Cache patterns, which only a walk through a
  // link could reach.
  const std::wstring outside = Dir() + L"outside\\";
  WriteBytes(outside + L"cookies.txt", "not a profile");
  WriteBytes(outside + L"Cache\\data", "not a cache");
  WriteBytes(outside + L"precious.txt", "reached through a file link");
  MakeFile(Profiles() + L"p\\cookies.txt", 5);
  // || stops at the first link that fails, and the test is skipped. Every link attempted is still
  // removed in TearDown.
  if (!Link(Profiles() + L"p\\linked", outside, true) || !Link(Profiles() + L"p\\Cache", outside + L"Cache", true) ||
      !Link(Profiles() + L"p\\cookperm.txt", outside + L"precious.txt", false))
    GTEST_SKIP() << "no symbolic link could be made here";

  CleanMozillaCategory(MozillaCategory::Cache);
  CleanMozillaCategory(MozillaCategory::Cookies);

  EXPECT_FALSE(Exists(Profiles() + L"p\\cookies.txt"));
  // Only the real cookies.txt is counted: 1 file of 5 bytes.
  ExpectCounters(1, 5);
  EXPECT_EQ(ReadBytes(outside + L"cookies.txt"), "not a profile");
  EXPECT_EQ(ReadBytes(outside + L"Cache\\data"), "not a cache");
  EXPECT_EQ(ReadBytes(outside + L"precious.txt"), "reached through a file link");
  // The file link is neither followed nor deleted.
  EXPECT_TRUE(LinkPresent(Profiles() + L"p\\cookperm.txt"));
}

TEST_F(MozillaCleanerTest, ProfilesReachedThroughALinkedFolderAreCleaned) {
  // As on Windows 7, where "Application Data" is a junction to AppData\Roaming:
  // only links met during the walk are refused, not one on the way to its start.
  const std::wstring roaming = Dir() + L"Roaming\\";
  // These profiles can be reached from UserDir() only through the Application Data link made
  // below.
  MakeFile(roaming + L"Mozilla\\Firefox\\Profiles\\p\\cookies.txt", 5);
  MakeFile(roaming + L"Mozilla\\Firefox\\Profiles\\p\\Cache\\c", 3);
  MakeDirs(UserDir() + L"\\");
  if (!Link(UserDir() + L"\\Application Data", roaming, true)) GTEST_SKIP() << "no symbolic link could be made here";

  CleanMozillaCategory(MozillaCategory::Cookies);
  CleanMozillaCategory(MozillaCategory::Cache);

  EXPECT_FALSE(Exists(roaming + L"Mozilla\\Firefox\\Profiles\\p\\cookies.txt"));
  EXPECT_FALSE(Exists(roaming + L"Mozilla\\Firefox\\Profiles\\p\\Cache\\c"));
  // Both files are cleaned through the link: 2 files, 5 + 3 = 8 bytes.
  ExpectCounters(2, 8);
}

TEST_F(MozillaCleanerTest, NoFullPathMeansNothingIsWalked) {
  // Without the guard, an unset USERPROFILE gives "\Application Data\..." on the
  // current drive, and an empty or relative folder lists the drive root or the
  // current folder. A tree is planted where those would lead.
  const std::wstring root = L"C:\\Application Data\\";
  // Whether the root existed beforehand decides how much is removed at the end.
  const bool rootExisted = Exists(root);
  // The process id keeps this planted folder apart from other runs and from anything already
  // there.
  const std::wstring planted = root + L"Mozilla\\Firefox\\Profiles\\swtest-" +
                               std::to_wstring(GetCurrentProcessId()) + L"\\";
  const std::wstring marker = L"sweepora-mozilla-planted.txt";
  MakeFile(planted + L"cookies.txt", 5);
  MakeFile(planted + L"Cache\\" + marker, 5);
  MakeFile(planted + marker, 5);
  wchar_t savedCwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, savedCwd);
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
  SetVariable(L"USERPROFILE", std::nullopt);
  // Zeroed so the check after CleanAllCategories catches any walk that starts.
  TestHost().doEventsCount = 0;

  CleanAllCategories();
  EXPECT_EQ(TestHost().doEventsCount, 0) << "nothing is to be searched";
  // The four folders are empty, rooted without a drive, relative, and drive-relative. The marker
  // matches files in the planted tree, so both search functions must leave those files alone.
  for (const wchar_t* folder : {L"", L"\\Application Data", L"Application Data\\Mozilla\\Firefox\\Profiles\\",
                                L"C:Application Data\\Mozilla"}) {
    SCOPED_TRACE("folder \"" + Narrow(folder) + "\"");
    FindMozillaFiles(folder, marker);
    FindMozillaCacheFiles(folder, marker);
  }

  SetCurrentDirectoryW(savedCwd);
  EXPECT_TRUE(Exists(planted + L"cookies.txt"));
  EXPECT_TRUE(Exists(planted + L"Cache\\" + marker));
  EXPECT_TRUE(Exists(planted + marker));
  ExpectCounters(0, 0);
  // A root this test created is removed whole; otherwise only the planted folder is removed.
  if (rootExisted)
    RemoveTree(planted);
  else
    RemoveTree(root);
}

}  // namespace
