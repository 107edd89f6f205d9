// Carrying out plug-in files: the file collector, registry and INI entries,
// and the entries refused because they would reach too far.
#include <winternl.h>

#include <shlobj.h>

#include <algorithm>

#include "TestSupport.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "plugins/PluginFile.h"
#include "plugins/PluginProcessing.h"

namespace {
using namespace testing_support;
using namespace plugins;

// Implements IMainLink for these tests: only the stopOperation messages are kept, in call order,
// and the status, review-row and window calls are discarded.
class RecordingLink final : public IMainLink {
 public:
  std::vector<std::wstring> stops;
  void SetStatus(const std::wstring&) override {}
  void stopOperation(const std::wstring& message) override { stops.push_back(message); }
  void AddReviewRow(const ReviewRow&) override {}
  void ReleaseReviewWindow() override {}
};

// Installs link as the main link before each test and clears it in TearDown before the base
// teardown, so nothing reaches the member after the fixture ends.
class PluginProcessingTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    SetMainLink(&link);
  }
  void TearDown() override {
    SetMainLink(nullptr);
    SweeporaTest::TearDown();
  }
  // Writes a plug-in of the given entries and runs it.
  bool Run(const Plugin& p) {
    // Every run overwrites the same file; a failed save is recorded, but ProcessPlugin still runs
    // and its result is returned.
    const std::wstring path = Dir() + L"run.spg";
    EXPECT_TRUE(SavePlugin(path, p));
    return ProcessPlugin(path);
  }
  // Takes its argument by value and returns the sorted copy, so file lists can be compared without
  // depending on collection order.
  static std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  // Both read the found lists in the shared program state that ProcessPlugin fills; nothing here
  // deletes what is found.
  const std::vector<std::wstring>& Files() { return State().found.FoundFiles; }
  const std::vector<std::wstring>& Folders() { return State().found.FoundFolders; }
  RecordingLink link;
};

// A plug-in file that does not exist makes ProcessPlugin return false; the other tests get true
// even when entries are refused.
TEST_F(PluginProcessingTest, AMissingPluginDoesNothing) { EXPECT_FALSE(ProcessPlugin(Dir() + L"none.spg")); }

TEST_F(PluginProcessingTest, FileEntryWithoutRecursionTakesMatchingFilesOfTheFolderOnly) {
  const std::wstring logs = Dir() + L"Logs";
  WriteBytes(logs + L"\\a.log", "a");
  WriteBytes(logs + L"\\B.Log", "b");
  WriteBytes(logs + L"\\c.txt", "c");
  WriteBytes(logs + L"\\sub\\d.log", "d");
  // The pattern ignores letter case, so *.LOG takes a.log and B.Log, while c.txt and sub\d.log
  // stay out.
  EXPECT_TRUE(Run({L"", {{L"No", L"No", logs + L"\\*.LOG"}}, {}, {}}));
  EXPECT_EQ(Sorted(Files()), Sorted({logs + L"\\a.log", logs + L"\\B.Log"}));
  EXPECT_TRUE(Folders().empty());
  EXPECT_TRUE(Exists(logs + L"\\a.log"));  // collected, not deleted
}

TEST_F(PluginProcessingTest, RecursionCollectsSubfoldersDeepestFirstAndNeverTheEntrysFolder) {
  const std::wstring t = Dir() + L"T";
  WriteBytes(t + L"\\top.tmp", "x");
  WriteBytes(t + L"\\A\\B\\deep.tmp", "x");
  WriteBytes(t + L"\\A\\mid.tmp", "x");
  MakeDirs(t + L"\\C");
  // Recursion with delete-subfolders Yes collects files at every depth and every subfolder, the
  // empty C included.
  EXPECT_TRUE(Run({L"", {{L"Yes", L"Yes", t + L"\\*.*"}}, {}, {}}));
  EXPECT_EQ(Sorted(Files()), Sorted({t + L"\\top.tmp", t + L"\\A\\B\\deep.tmp", t + L"\\A\\mid.tmp"}));
  // Three folders: A, A\B and C, but not T.
  ASSERT_EQ(Folders().size(), 3u);
  // pos gives a folder's index, or the list's size (3 here) when it is absent.
  auto pos = [&](const std::wstring& f) { return std::find(Folders().begin(), Folders().end(), f) - Folders().begin(); };
  // A\B comes before A, so removing in list order empties a child before its parent.
  EXPECT_LT(pos(t + L"\\A\\B"), pos(t + L"\\A"));
  // This only checks that C is present, since an absent folder would give 3.
  EXPECT_LT(pos(t + L"\\C"), 3);
  EXPECT_EQ(std::count(Folders().begin(), Folders().end(), t), 0);
}

TEST_F(PluginProcessingTest, DeleteSubfoldersWithoutRecursionAddsNoFolder) {
  const std::wstring t = Dir() + L"T";
  WriteBytes(t + L"\\A\\x.tmp", "x");
  WriteBytes(t + L"\\y.tmp", "x");
  // With recursion No, the delete-subfolders flag neither lists A nor reaches A\x.tmp.
  EXPECT_TRUE(Run({L"", {{L"No", L"Yes", t + L"\\*.*"}}, {}, {}}));
  EXPECT_EQ(Files(), std::vector<std::wstring>{t + L"\\y.tmp"});
  EXPECT_TRUE(Folders().empty());
}

TEST_F(PluginProcessingTest, FolderLinksAreNeitherEnteredNorCollected) {
  const std::wstring t = Dir() + L"T";
  const std::wstring outside = Dir() + L"outside";
  WriteBytes(outside + L"\\precious.txt", "x");
  WriteBytes(t + L"\\a.txt", "x");
  // Skipped where MakeLink cannot create the folder link.
  if (!MakeLink(t + L"\\link", outside, true)) GTEST_SKIP() << "no folder link here";
  EXPECT_TRUE(Run({L"", {{L"Yes", L"Yes", t + L"\\*.*"}}, {}, {}}));
  // Only a.txt: the link is not listed as a folder, and precious.txt behind it is not listed as a
  // file.
  EXPECT_EQ(Files(), std::vector<std::wstring>{t + L"\\a.txt"});
  EXPECT_TRUE(Folders().empty());
  RemoveLink(t + L"\\link");
}

TEST_F(PluginProcessingTest, MacrosExpandInAnyLetterCase) {
  const std::wstring windows = GetWindowsDir();
  // Each occurrence of a macro is replaced whatever its letter case; text without a macro comes
  // back unchanged.
  EXPECT_EQ(ExpandPathMacros(L"%windir%\\Temp"), windows + L"\\Temp");
  EXPECT_EQ(ExpandPathMacros(L"%WinDir%\\a\\%WINDIR%"), windows + L"\\a\\" + windows);
  EXPECT_EQ(ExpandPathMacros(L"%SYSDIR%"), GetSystemDir());
  EXPECT_FALSE(ExpandPathMacros(L"%PROGDIR%\\x").empty());
  EXPECT_EQ(ExpandPathMacros(L"C:\\plain"), L"C:\\plain");
}

TEST_F(PluginProcessingTest, FileEntriesThatWouldScanTooFarAreSkipped) {
  // The current folder holds a file that a relative entry would reach.
  const std::wstring cwd = Dir() + L"cwd";
  WriteBytes(cwd + L"\\here.txt", "x");
  // The current folder is switched so that relative entries would resolve into cwd and find
  // here.txt; it is restored after the run.
  wchar_t old[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old);
  SetCurrentDirectoryW(cwd.c_str());
  const std::wstring good = Dir() + L"good";
  WriteBytes(good + L"\\g.txt", "x");
  Plugin p{L"", {{L"No", L"No", L"\\*.txt"},           // empty folder
                 {L"No", L"No", L"relative\\*.txt"},  // relative
                 {L"No", L"No", L".\\*.txt"},
                 {L"No", L"No", L"C:\\*.txt"},         // a drive root
                 {L"No", L"No", L"C:\\.\\*.txt"},
                 {L"No", L"No", L"%NOSUCH%\\*.txt"},   // an unknown macro leaves a relative path
                 {L"No", L"No", good + L"\\*.txt"}},
           {}, {}};
  // A probe file at the root of C: gives the drive-root entries something to find if they were not
  // skipped; it is removed after the run.
  WriteBytes(L"C:\\plugin-root-probe.txt", "x");
  EXPECT_TRUE(Run(p));
  SetCurrentDirectoryW(old);
  DeleteFileW(L"C:\\plugin-root-probe.txt");
  // Only the absolute entry below Dir() contributes.
  EXPECT_EQ(Files(), std::vector<std::wstring>{good + L"\\g.txt"});
}

TEST_F(PluginProcessingTest, AFileLineWithoutBackslashEndsTheFilePassOnly) {
  const std::wstring a = Dir() + L"a";
  WriteBytes(a + L"\\1.txt", "x");
  WriteBytes(a + L"\\2.txt", "x");
  RegistrySandbox sandbox({HKEY_CURRENT_USER});
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\App", L"v", L"1");
  // Written as raw bytes; Narrow turns the test folder into the narrow text the file holds.
  WriteBytes(Dir() + L"p.spg", "F\x01No\x01No\x01" + Narrow(a) + "\\1.txt\r\n"
                               "F\x01No\x01No\x01nobackslash\r\n"
                               "F\x01No\x01No\x01" + Narrow(a) + "\\2.txt\r\n"
                               "R\x01No\x01No\x01HKEY_CURRENT_USER\\Software\\App\x01v\r\n");
  EXPECT_TRUE(ProcessPlugin(Dir() + L"p.spg"));
  // The file pass stops at the line without a backslash: 1.txt is collected, but 2.txt after it is
  // not.
  EXPECT_EQ(Files(), std::vector<std::wstring>{a + L"\\1.txt"});
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\App", 0, KEY_READ, &key), ERROR_SUCCESS);
  // The registry line after it still ran and removed v.
  EXPECT_NE(RegQueryValueExW(key, L"v", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Both helpers look under HKEY_CURRENT_USER only, and treat a key that cannot be opened for
// reading as absent.
bool KeyExists(const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
bool ValueExists(const std::wstring& path, const wchar_t* name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool found = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

TEST_F(PluginProcessingTest, RegistryEntries) {
  RegistrySandbox sandbox({HKEY_CURRENT_USER});
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\App", L"keep", L"1");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\App\\Sub\\Deeper", L"x", L"1");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\App\\Other", L"y", L"1");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Vals", L"one", L"1");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Vals", L"two", L"2");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Vals", L"", L"default");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Case", L"v", L"1");
  // The first entry, flag Yes with no value name, empties App of its subkeys but keeps the key and
  // its value keep. The next two delete the value one and the default value, leaving two. The last
  // spells the root in mixed case and is not carried out.
  EXPECT_TRUE(Run({L"",
                   {},
                   {{L"Yes", L"No", L"HKEY_CURRENT_USER\\Software\\App", L""},
                    {L"No", L"No", L"HKEY_CURRENT_USER\\Software\\Vals", L"one"},
                    {L"No", L"No", L"HKEY_CURRENT_USER\\Software\\Vals", L""},
                    {L"No", L"No", L"HKEY_Current_User\\Software\\Case", L"v"}},
                   {}}));
  EXPECT_TRUE(KeyExists(L"Software\\App"));
  EXPECT_TRUE(ValueExists(L"Software\\App", L"keep"));
  EXPECT_FALSE(KeyExists(L"Software\\App\\Sub"));
  EXPECT_FALSE(KeyExists(L"Software\\App\\Other"));
  EXPECT_FALSE(ValueExists(L"Software\\Vals", L"one"));
  EXPECT_TRUE(ValueExists(L"Software\\Vals", L"two"));
  EXPECT_FALSE(ValueExists(L"Software\\Vals", L""));
  EXPECT_TRUE(ValueExists(L"Software\\Case", L"v"));  // root names are exact
}

TEST_F(PluginProcessingTest, RegistryEntriesNamingNoSubkeyAreRefused) {
  RegistrySandbox sandbox({HKEY_CURRENT_USER});
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\App\\Sub", L"x", L"1");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Top", L"t", L"1");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Later\\Child\\Grandchild", L"c", L"1");
  // The first two entries name only the root, or the root plus spaces and backslashes, so they are
  // refused instead of emptying HKEY_CURRENT_USER; the third is an ordinary key and is emptied.
  EXPECT_TRUE(Run({L"",
                   {},
                   {{L"Yes", L"No", L"HKEY_CURRENT_USER\\", L""},
                    {L"Yes", L"No", L"HKEY_CURRENT_USER\\ \\\\ ", L""},
                    {L"Yes", L"No", L"HKEY_CURRENT_USER\\Later\\Child", L""}},
                   {}}));
  EXPECT_TRUE(KeyExists(L"Software\\App\\Sub"));
  EXPECT_TRUE(KeyExists(L"Top"));
  EXPECT_FALSE(KeyExists(L"Later\\Child\\Grandchild"));  // the entries after a refused one still run
}

// Emptying a root's first level (HKCU\Software, HKLM\System) is as destructive
// as emptying the root; a key holding a NUL-led subkey is emptied of the rest
// and the pass goes on; an entry with a NUL in a field is refused when read.
TEST_F(PluginProcessingTest, RegistryEntriesNeverEmptyAFirstLevelKeyNorFollowANul) {
  // The sandbox covers both roots, since entries here name HKEY_LOCAL_MACHINE too.
  RegistrySandbox sandbox({HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE});
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Vendor\\Sub", L"v", L"1");
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, L"System\\Setup", L"v", L"1");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Odd\\a", L"v", L"1");
  // A value on the root itself, checked at the end.
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"", L"x", L"a value of the root itself");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\After\\Sub", L"v", L"1");
  // A subkey whose name begins with a NUL, made through the native call as any program can.
  using NtCreateKeyFn = LONG(WINAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, ULONG, PUNICODE_STRING, ULONG, PULONG);
  // The native call takes a counted UNICODE_STRING, so a name may begin with NUL, which the
  // NUL-terminated Win32 registry calls cannot express.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto ntCreateKey = reinterpret_cast<NtCreateKeyFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateKey")));
  auto ntDeleteKey =
      reinterpret_cast<LONG(WINAPI*)(HANDLE)>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDeleteKey")));
  HKEY odd = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Odd", 0, KEY_ALL_ACCESS, &odd), ERROR_SUCCESS);
  wchar_t nulName[] = {L'\0', L'x'};
  // Length and MaximumLength are in bytes: two wchar_t give 4, covering both the leading NUL and
  // x.
  UNICODE_STRING counted{sizeof nulName, sizeof nulName, nulName};
  OBJECT_ATTRIBUTES attributes;
  // The name is resolved relative to Odd's handle, which is closed once the key exists.
  InitializeObjectAttributes(&attributes, &counted, 0, odd, nullptr);
  HANDLE nulKey = nullptr;
  // NtCreateKey returns an NTSTATUS, and 0 is success.
  ASSERT_EQ(ntCreateKey(&nulKey, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, nullptr), 0);
  RegCloseKey(odd);

  const std::wstring path = Dir() + L"reg.spg";
  // The explicit length 32 keeps the embedded NUL and what follows it. R, three separators, two No
  // and the 17-character root with its backslash come to 26; NUL, y, a separator, x, CR and LF
  // make 32.
  ASSERT_TRUE(WriteAnsiFile(path, std::wstring(L"D\x01\r\n") +
                                      L"R\x01Yes\x01No\x01HKEY_CURRENT_USER\\Software\x01\r\n"
                                      L"R\x01Yes\x01No\x01HKEY_LOCAL_MACHINE\\System\x01\r\n"
                                      L"R\x01Yes\x01No\x01HKEY_CURRENT_USER\\Software\\Odd\x01\r\n" +
                                      std::wstring(L"R\x01No\x01No\x01HKEY_CURRENT_USER\\\0y\x01x\r\n", 32) +
                                      L"R\x01Yes\x01No\x01HKEY_CURRENT_USER\\Software\\After\x01\r\n"));
  EXPECT_TRUE(ProcessPlugin(path));
  // The NUL-led key is removed through the native call before the assertions, since only its
  // handle reaches it.
  ntDeleteKey(nulKey);
  CloseHandle(nulKey);
  EXPECT_TRUE(KeyExists(L"Software\\Vendor\\Sub"));
  HKEY setup = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\Setup", 0, KEY_READ, &setup), ERROR_SUCCESS);
  if (setup) RegCloseKey(setup);
  // Odd lost its ordinary child even though it also held the NUL-led one.
  EXPECT_FALSE(KeyExists(L"Software\\Odd\\a"));
  // Cut at its NUL, the NUL entry would name exactly this root value x, so the value's survival
  // shows that the entry was refused.
  EXPECT_TRUE(ValueExists(L"", L"x"));
  EXPECT_FALSE(KeyExists(L"Software\\After\\Sub")) << "the pass went on";
  // Each refusal is in the run's log.
  const auto& log = State().run.NotCleaned;
  // NotCleaned holds pairs whose second member is the refusal text; logged looks for a fragment in
  // any of them.
  auto logged = [&](const std::wstring& text) {
    return std::any_of(log.begin(), log.end(), [&](const auto& e) { return e.second.find(text) != std::wstring::npos; });
  };
  EXPECT_TRUE(logged(L"HKEY_CURRENT_USER\\Software is a registry root or a key on its first level"));
  EXPECT_TRUE(logged(L"HKEY_LOCAL_MACHINE\\System is a registry root or a key on its first level"));
  EXPECT_TRUE(logged(L"NUL"));
}

// The folders no cleaner empties, and those above them: a file in each stays
// out of the found lists whatever the pattern and recursion, and each refused
// entry is in the run's log.
TEST_F(PluginProcessingTest, FileEntriesNamingAProtectedFolderOrOneAboveItCollectNothing) {
  // Asks the shell for the current path of a CSIDL folder and records a failure if it cannot.
  auto folderOf = [](int csidl) {
    wchar_t buf[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)));
    return std::wstring(buf);
  };
  const std::wstring profile = folderOf(CSIDL_PROFILE), programFiles = folderOf(CSIDL_PROGRAM_FILES);
  const std::wstring program = ProgramDir();
  // The process id makes the planted file name differ between processes running at the same time.
  const std::wstring name = L"sweepora-protected-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  const std::vector<std::wstring> protectedFolders = {GetWindowsDir(), GetSystemDir(), profile, programFiles, program};
  std::vector<std::wstring> planted;
  for (const std::wstring& f : protectedFolders) {
    planted.push_back(f + L"\\" + name);
    WriteBytes(planted.back(), "x");
  }
  const std::wstring ok = Dir() + L"ok";
  WriteBytes(ok + L"\\ok.txt", "x");
  // Cutting at the last backslash gives the profile's parent folder.
  const std::wstring above = profile.substr(0, profile.rfind(L'\\'));  // the folder holding the profiles
  std::vector<std::wstring> locations = {L"%WINDIR%\\*.*", L"%windir%\\*", L"%SYSDIR%\\*.txt", L"%PROGDIR%\\*.*",
                                         above + L"\\*.txt", Dir() + L"*.*"};  // Dir() holds the program folder
  for (const std::wstring& f : protectedFolders) {
    locations.push_back(f + L"\\*.*");
    locations.push_back(f + L"\\*");
    locations.push_back(f + L"\\" + name);
  }
  Plugin p;
  // Every location is tried with and without recursion, both times with delete-subfolders Yes: 6
  // fixed locations plus 3 for each of the 5 protected folders give 21 locations, so 42 entries.
  for (const std::wstring& where : locations)
    for (const wchar_t* recurse : {L"No", L"Yes"}) p.files.push_back({recurse, L"Yes", where});
  // One acceptable entry at the end shows that the pass went on past all the refusals.
  p.files.push_back({L"No", L"No", ok + L"\\*.*"});
  EXPECT_TRUE(Run(p));
  // Each planted file must still exist; it is then deleted whatever the outcome.
  for (const std::wstring& f : planted) {
    EXPECT_TRUE(Exists(f)) << Narrow(f);
    DeleteFileW(f.c_str());
  }
  EXPECT_EQ(Files(), std::vector<std::wstring>{ok + L"\\ok.txt"});
  EXPECT_TRUE(Folders().empty());
  // Each refused entry logs once, so the log holds every file entry except ok's: 42.
  EXPECT_EQ(State().run.NotCleaned.size(), p.files.size() - 1);
}

TEST_F(PluginProcessingTest, IniEntriesLeaveAFileHoldingANulByteAsItIs) {
  const std::wstring folder = Dir() + L"ini\\";
  // The length 20 keeps the bytes after the NUL: ten bytes of [S] and k=1 with their CRLFs, then
  // NUL, \x01, \x02, " data" and a final CRLF.
  const std::string binary("[S]\r\nk=1\r\n\0\x01\x02 data\r\n", 20);
  WriteBytes(folder + L"data.dat", binary);
  WriteBytes(folder + L"text.ini", "[S]\r\nk=1\r\n[T]\r\nt=1\r\n");
  EXPECT_TRUE(Run({L"",
                   {},
                   {},
                   {{L"data.dat", L"S", L"Yes", L"", folder}, {L"text.ini", L"S", L"Yes", L"", folder}}}));
  // The file holding a NUL is left byte for byte and is the only logged entry, under its full
  // path; the plain INI beside it loses [S].
  EXPECT_EQ(ReadBytes(folder + L"data.dat"), binary);
  EXPECT_EQ(ReadBytes(folder + L"text.ini").find("[S]"), std::string::npos);
  ASSERT_EQ(State().run.NotCleaned.size(), 1u);
  EXPECT_EQ(State().run.NotCleaned[0].first, folder + L"data.dat");
}

TEST_F(PluginProcessingTest, IniSectionVersusKey) {
  const std::wstring folder = Dir() + L"ini\\";
  const std::wstring ini = folder + L"app.ini";
  // Recent holds two keys, Cache one, and Keep a key k plus a line with an empty key name.
  WriteBytes(ini, "[Recent]\r\nFile1=a\r\nFile2=b\r\n[Cache]\r\nx=1\r\n[Keep]\r\nk=1\r\n=empty\r\n");
  EXPECT_TRUE(Run({L"",
                   {},
                   {},
                   {{L"app.ini", L"Recent", L"No", L"File1", folder},
                    {L"app.ini", L"Cache", L"Yes", L"", folder},
                    {L"app.ini", L"Keep", L"No", L"", folder}}}));
  // Key File1 goes while File2 stays, and the erase-section entry removes [Cache] whole.
  std::string text = ReadBytes(ini);
  EXPECT_EQ(text.find("File1"), std::string::npos) << text;
  EXPECT_NE(text.find("File2=b"), std::string::npos) << text;
  EXPECT_EQ(text.find("[Cache]"), std::string::npos) << text;
  // An empty key with erase-section "No" never erases the section.
  EXPECT_NE(text.find("[Keep]"), std::string::npos) << text;
  EXPECT_NE(text.find("k=1"), std::string::npos) << text;
}

TEST_F(PluginProcessingTest, IniEntriesInUnsafeFoldersOrMissingFilesAreLeftAlone) {
  // The first two entries name an empty folder and a relative folder; the third names an existing
  // folder whose file does not exist.
  EXPECT_TRUE(Run({L"",
                   {},
                   {},
                   {{L"new.ini", L"S", L"Yes", L"", L""},
                    {L"new.ini", L"S", L"Yes", L"", L"rel\\"},
                    {L"new.ini", L"S", L"No", L"k", Dir()}}}));
  EXPECT_FALSE(Exists(Dir() + L"new.ini"));  // not created by the erase
  // Nor is a file made in the current folder by the relative entries.
  EXPECT_FALSE(Exists(L"new.ini"));
}

// An INI entry edits one file in its own folder: never one outside it, never a
// look-alike the platform would reach instead, never the file a link leads to.
TEST_F(PluginProcessingTest, IniEntriesNeverReachAFileOtherThanTheNamedOne) {
  const std::string kText = "[S]\r\nk=1\r\n";
  const std::wstring folder = Dir() + L"ini\\";
  const std::wstring outside = Dir() + L"outside.ini";
  const std::wstring lookAlike = folder + L"app.ini";
  const std::wstring target = Dir() + L"target.ini";
  // Each case gives a file name and folder that must be refused; after each run, all three files
  // must keep their text.
  struct Case {
    const wchar_t* fileName;
    const wchar_t* folder;  // below Dir(); empty: `folder`
  } const cases[] = {
      {L"..\\outside.ini", L""},  // out of the folder
      {L"../outside.ini", L""},
      {L"..", L""},
      {L"app.ini.", L""},  // the look-alike without the dot
      {L"app.ini ", L""},
      {L"app.ini", L"ini.\\"},  // a folder the platform would reach as "ini"
      {L"D:app.ini", L""},
      {L"link.ini", L""},  // a link to another INI
  };
  // The three files are rewritten and the link to target.ini made again before each case, so each
  // case starts from the same state.
  for (const Case& c : cases) {
    WriteBytes(outside, kText);
    WriteBytes(lookAlike, kText);
    WriteBytes(target, kText);
    ASSERT_TRUE(MakeLink(folder + L"link.ini", target, false));
    // An empty folder field means the default folder; otherwise the folder lies below Dir().
    const std::wstring in = *c.folder ? Dir() + c.folder : folder;
    EXPECT_TRUE(Run({L"", {}, {}, {{c.fileName, L"S", L"Yes", L"", in}}}));
    EXPECT_EQ(ReadBytes(outside), kText) << Narrow(c.fileName);
    EXPECT_EQ(ReadBytes(lookAlike), kText) << Narrow(c.fileName);
    EXPECT_EQ(ReadBytes(target), kText) << Narrow(c.fileName);
  }
  RemoveLink(folder + L"link.ini");
  // The named file itself is still edited.
  EXPECT_TRUE(Run({L"", {}, {}, {{L"app.ini", L"S", L"Yes", L"", folder}}}));
  // The plain name edits app.ini, so the refusals above do not refuse every entry.
  EXPECT_EQ(ReadBytes(lookAlike).find("[S]"), std::string::npos);
}

TEST_F(PluginProcessingTest, StopEndsTheCollectionButTheRegistryEntriesStillRun) {
  RegistrySandbox sandbox({HKEY_CURRENT_USER});
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\App", L"v", L"1");
  const std::wstring deep = Dir() + L"deep";
  // Five files two levels down, so stopping after the first one leaves more uncollected.
  for (int i = 0; i < 5; ++i) WriteBytes(deep + L"\\a\\b\\f" + std::to_wstring(i) + L".txt", "x");
  const std::wstring later = Dir() + L"later";
  WriteBytes(later + L"\\l.txt", "x");
  // The host's DoEvents hook sets StopRequested as soon as one file is listed.
  TestHost().onDoEvents = [&] {
    if (!Files().empty()) State().found.StopRequested = true;
  };
  EXPECT_TRUE(Run({L"",
                   {{L"Yes", L"Yes", deep + L"\\*.*"}, {L"No", L"No", later + L"\\*.*"}},
                   {{L"No", L"No", L"HKEY_CURRENT_USER\\Software\\App", L"v"}},
                   {}}));
  TestHost().onDoEvents = nullptr;
  // Collection ended after one file: the later entry and the folders were not collected.
  EXPECT_EQ(Files().size(), 1u);
  EXPECT_TRUE(Folders().empty());
  // Two stop messages are expected, in this order and with different letter case.
  EXPECT_EQ(link.stops, (std::vector<std::wstring>{L"Aborted by User", L"Aborted by user"}));
  // The registry entry still ran and removed v.
  EXPECT_FALSE(ValueExists(L"Software\\App", L"v"));
}

}  // namespace
