// The path probe where a wrong answer costs a live entry or a live file: a
// folder in front of a blank, a drive that is not there, the system folders a
// 32-bit program reaches as they are, a key both views read; and the file
// "delete the file also" may take, for every form an entry can name it by.
#include <memory>
#include <string>
#include <vector>

#include "RegToolsTestSupport.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "regtools/FrmInvalidAppPath.h"
#include "regtools/FrmInvalidFile.h"
#include "regtools/FrmInvalidHelp.h"
#include "regtools/FrmOrphanedDLL.h"
#include "regtools/PathCheck.h"

using namespace regtools;
using namespace regtools_tests;
using testing_support::Exists;
using testing_support::Narrow;

namespace {

const std::wstring kApp = kAppPathsKey;
const std::wstring kWowCurrentVersion = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion";
const std::wstring kApp32 = kWowCurrentVersion + L"\\App Paths";
const std::wstring kHelp = L"Software\\Microsoft\\Windows\\Help";

const char* StateName(PathState s) {
  return s == PathState::Exists ? "Exists" : s == PathState::Missing ? "Missing" : "Unknown";
}

std::wstring EnvText(const wchar_t* name) {
  wchar_t buf[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

// A drive letter that names no drive now, or 0.
wchar_t UnusedDriveLetter() {
  const DWORD used = GetLogicalDrives();
  for (wchar_t c = L'E'; c <= L'Y'; ++c)
    if (!(used & (1u << (c - L'A')))) return c;
  return 0;
}

class ProbeAndDeleteFileTest : public RegToolsTest {
 protected:
  void TearDown() override {
    ui::FormInstance<FrmOrphanedDLL>::Release();
    ui::FormInstance<FrmInvalidAppPath>::Release();
    ui::FormInstance<FrmInvalidHelp>::Release();
    for (const std::wstring& dir : madeDirs_) testing_support::RemoveTree(dir);
    RegToolsTest::TearDown();
  }
  // A file of the test in a folder that may not be there yet: the folder goes
  // again when the test ends if the test made it.
  std::wstring Plant(const std::wstring& folder, const std::wstring& name, const std::string& bytes) {
    if (!Exists(folder)) madeDirs_.push_back(folder);
    planted_.push_back(std::make_unique<PlantedFile>(folder, name, bytes));
    return planted_.back()->path();
  }
  const std::wstring tag_ = L"sweepora-edge-" + std::to_wstring(GetCurrentProcessId());

 private:
  std::vector<std::wstring> madeDirs_;
  std::vector<std::unique_ptr<PlantedFile>> planted_;
};

// A folder is never the program of a command line: "X" in front of a blank
// does not make "X (y)\...\x.dll" present. Only where the value may be a
// folder does the whole text count as one.
TEST_F(ProbeAndDeleteFileTest, AFolderInFrontOfABlankIsNotTheFile) {
  const std::wstring d = Dir();
  testing_support::WriteBytes(d + L"X\\tool.exe", "MZ");
  testing_support::WriteBytes(d + L"X Y\\inside.txt", "x");
  const std::wstring x86 = EnvText(L"ProgramFiles(x86)");
  ASSERT_FALSE(x86.empty());
  ASSERT_TRUE(Exists(x86.substr(0, x86.find(L" (")))) << "the prefix has the folder in front of the blank";
  struct Case {
    std::wstring data;
    Target target;
    PathState state;
  } cases[] = {
      {d + L"X (y)\\Common Files\\Gone\\x.dll", Target::File, PathState::Missing},
      {d + L"X (y)\\Common Files\\Gone\\x.dll", Target::FileOrFolder, PathState::Missing},
      {d + L"X (y)\\Gone\\app.exe --silent", Target::File, PathState::Missing},
      {x86 + L"\\Common Files\\" + tag_ + L"\\x.dll", Target::File, PathState::Missing},
      {x86 + L"\\" + tag_ + L"\\app.exe /s", Target::File, PathState::Missing},
      // The folder and its arguments: a folder cannot be started.
      {d + L"X -a", Target::File, PathState::Missing},
      {d + L"X -a", Target::FileOrFolder, PathState::Missing},
      // A file in front of a blank is the program.
      {d + L"X\\tool.exe -a", Target::File, PathState::Exists},
      // The whole text a folder: present where a folder may be meant, else nothing proven.
      {d + L"X", Target::FileOrFolder, PathState::Exists},
      {d + L"X", Target::File, PathState::Unknown},
      {d + L"X Y", Target::FileOrFolder, PathState::Exists},
      // A longer form that proves nothing keeps a shorter missing one from counting.
      {d + L"X Y", Target::File, PathState::Unknown},
      {d + L"gone.exe bad<arg>", Target::File, PathState::Unknown},
      {d + L"gone.dll,3 bad|arg", Target::File, PathState::Unknown},
  };
  for (const Case& c : cases) {
    const Probe p = ProbeRegistryPath(c.data, View::Native, c.target);
    EXPECT_STREQ(StateName(p.state), StateName(c.state))
        << Narrow(c.data) << (c.target == Target::File ? " (a file)" : " (a file or folder)");
  }
}

TEST_F(ProbeAndDeleteFileTest, ADriveThatIsNotThereProvesNothing) {
  const wchar_t letter = UnusedDriveLetter();
  ASSERT_NE(letter, 0) << "a free drive letter";
  const std::wstring root = std::wstring(1, letter) + L":\\";
  for (const std::wstring& data : {root + L"Gone\\x.dll", L"\"" + root + L"Gone App\\app.exe\" /s", root + L"x.dll,1",
                                   Dir() + L"gone.dll;" + root + L"gone.dll"}) {
    EXPECT_STREQ(StateName(ProbeRegistryPath(data).state), "Unknown") << Narrow(data);
  }
  EXPECT_EQ(ProbePath(root + L"x.dll"), PathState::Unknown);
  EXPECT_EQ(ProbePath(L"\\\\nosuchserver\\share\\x.dll"), PathState::Unknown);
  EXPECT_EQ(ProbePath(Dir() + L"gone.dll"), PathState::Missing) << "a fixed drive still proves it";

  // The scanners leave such an entry unticked and no orphan.
  SetDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, root + L"Shared\\gone.dll", 1);
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\" + tag_ + L".exe", L"", root + L"App\\app.exe");
  SetText(HKEY_LOCAL_MACHINE, kHelp, L"gone.hlp", root + L"Help");
  auto& dll = ui::FormInstance<FrmOrphanedDLL>::Get();
  dll.tmrScan_Timer();
  ASSERT_EQ(dll.lstvOrphanedDLL.ListItems.Count(), 1);
  EXPECT_FALSE(dll.lstvOrphanedDLL.Checked(0));
  EXPECT_EQ(dll.MissingCount(), 0);
  auto& app = ui::FormInstance<FrmInvalidAppPath>::Get();
  app.tmrScan_Timer();
  EXPECT_EQ(app.Model().OrphanCount(), 0);
  auto& help = ui::FormInstance<FrmInvalidHelp>::Get();
  help.tmrScan_Timer();
  EXPECT_EQ(help.Model().OrphanCount(), 0);
  for (auto* list : {&app.lstvInvalid, &help.lstvInvalid})
    for (int i = 0; i < list->ListItems.Count(); ++i) EXPECT_FALSE(list->Checked(i)) << Narrow(list->Text(i));
}

// The file system sends a 32-bit program's "system32" to the 32-bit folder,
// except for a few folders it reaches as they are.
TEST_F(ProbeAndDeleteFileTest, TheExemptSystemFoldersAreReadInPlaceBy32BitPrograms) {
  const std::wstring system = GetSystemDir(), wow = Wow64SystemDir();
  ASSERT_FALSE(wow.empty());
  const std::wstring name = tag_ + L".dat";
  for (const wchar_t* sub : {L"spool", L"drivers\\etc", L"catroot", L"catroot2", L"logfiles"}) {
    const std::wstring folder = system + L"\\" + sub;
    Plant(folder, name, "live");
    const Probe p = ProbeRegistryPath(folder + L"\\" + name, /*wow32*/ true);
    EXPECT_STREQ(StateName(p.state), "Exists") << Narrow(sub);
    EXPECT_EQ(p.file, folder + L"\\" + name) << Narrow(sub);
    EXPECT_EQ(FileToDelete(p), folder + L"\\" + name) << "the file itself: " << Narrow(sub);
  }
  // Only the folder itself: a name that merely begins alike is redirected.
  Plant(system + L"\\spoolx", name, "64");
  EXPECT_STREQ(StateName(ProbeRegistryPath(system + L"\\spoolx\\" + name, true).state), "Missing");
  // A folder the platform sends either way on different versions: gone only when gone from both.
  const std::wstring store64 = Plant(system + L"\\DriverStore", name, "64");
  EXPECT_STREQ(StateName(ProbeRegistryPath(store64, true).state), "Exists");
  const std::wstring only32 = tag_ + L"-32.dat";
  Plant(wow + L"\\DriverStore", only32, "32");
  const Probe either = ProbeRegistryPath(system + L"\\DriverStore\\" + only32, true);
  EXPECT_STREQ(StateName(either.state), "Exists");
  EXPECT_EQ(FileToDelete(either), L"") << "which of the two a 32-bit program reaches is not known";
}

// A key that 64-bit and 32-bit programs both read (under Wine App Paths is one
// key for both views): its data is gone only when gone as both read it.
TEST_F(ProbeAndDeleteFileTest, AKeyBothViewsShareIsReadBothWays) {
  const std::wstring x86 = EnvText(L"ProgramFiles(x86)"), native = EnvText(L"ProgramFiles");
  ASSERT_FALSE(x86.empty());
  ASSERT_NE(x86, native);
  const std::wstring folder = x86 + L"\\" + tag_;
  testing_support::WriteBytes(folder + L"\\app.exe", "MZ");
  struct RemoveFolder {
    std::wstring path;
    ~RemoveFolder() { testing_support::RemoveTree(path); }
  } cleanup{folder};
  const std::wstring data = L"%ProgramFiles%\\" + tag_ + L"\\app.exe";
  EXPECT_STREQ(StateName(ProbeRegistryPath(data, View::Native, Target::File).state), "Missing");
  EXPECT_STREQ(StateName(ProbeRegistryPath(data, View::Wow32, Target::File).state), "Exists");
  const Probe both = ProbeRegistryPath(data, View::Both, Target::File);
  EXPECT_STREQ(StateName(both.state), "Exists");
  EXPECT_EQ(FileToDelete(both), L"") << "the two readers name two files";
  EXPECT_STREQ(StateName(ProbeRegistryPath(L"%ProgramFiles%\\" + tag_ + L"\\gone.exe", View::Both, Target::File).state),
               "Missing");
  // A file both readers name alike is the file to delete.
  const Probe same = ProbeRegistryPath(folder + L"\\app.exe", View::Both, Target::File);
  EXPECT_EQ(FileToDelete(same), folder + L"\\app.exe");

  // Which keys are shared: a twin that is a link to the key itself.
  MakeKey(HKEY_LOCAL_MACHINE, kApp);
  MakeKey(HKEY_LOCAL_MACHINE, kWowCurrentVersion);
  EXPECT_EQ(ViewOfKey(HKEY_LOCAL_MACHINE, kApp), View::Native) << "no twin";
  {
    KeyLink link(HKEY_LOCAL_MACHINE, kApp32, kApp);
    EXPECT_EQ(ViewOfKey(HKEY_LOCAL_MACHINE, kApp), View::Both);
    EXPECT_EQ(ViewOfKey(HKEY_CURRENT_USER, kApp), View::Both) << "32-bit programs use the user's keys too";
    EXPECT_EQ(ViewOfKey(HKEY_USERS, L".DEFAULT\\Software"), View::Both);

    // The scanner: an expandable entry whose file is where 32-bit programs look.
    SetText(HKEY_LOCAL_MACHINE, kApp + L"\\" + tag_ + L".exe", L"", data, REG_EXPAND_SZ);
    SetText(HKEY_LOCAL_MACHINE, kApp + L"\\" + tag_ + L"-gone.exe", L"",
            L"%ProgramFiles%\\" + tag_ + L"\\gone.exe", REG_EXPAND_SZ);
    auto& w = ui::FormInstance<FrmInvalidAppPath>::Get();
    w.tmrScan_Timer();
    ASSERT_EQ(w.Model().Size(), 2u);
    for (int i = 0; i < w.lstvInvalid.ListItems.Count(); ++i)
      EXPECT_EQ(w.lstvInvalid.Checked(i), w.lstvInvalid.Text(i) == tag_ + L"-gone.exe") << Narrow(w.lstvInvalid.Text(i));
    EXPECT_EQ(w.Model().OrphanCount(), 1);
    ui::FormInstance<FrmInvalidAppPath>::Release();

    // A path reference in a shared key is read both ways too.
    const std::vector<std::wstring> drives = GetDriveList();
    EXPECT_FALSE(IsMissingReference(data, REG_EXPAND_SZ, drives, false, [] { return true; }));
    EXPECT_TRUE(IsMissingReference(data, REG_EXPAND_SZ, drives, false, [] { return false; }));
  }
  // A user's value naming a file only 32-bit programs reach is no orphan;
  // one missing for both readers is.
  const std::wstring userKey = L"Software\\" + tag_;
  SetText(HKEY_CURRENT_USER, userKey, L"live32", data, REG_EXPAND_SZ);
  SetText(HKEY_CURRENT_USER, userKey, L"gone", L"%ProgramFiles%\\" + tag_ + L"\\gone.exe", REG_EXPAND_SZ);
  std::vector<FrmInvalidFile::Reference> found;
  FrmInvalidFile::CollectReferences(HKEY_CURRENT_USER, GetDriveList(), found);
  std::vector<std::wstring> offered;
  for (const FrmInvalidFile::Reference& r : found)
    if (r.key == userKey + L"\\") offered.push_back(r.name);
  EXPECT_EQ(offered, std::vector<std::wstring>{L"gone"});

  MakeKey(HKEY_LOCAL_MACHINE, kApp32);
  EXPECT_EQ(ViewOfKey(HKEY_LOCAL_MACHINE, kApp), View::Native) << "a twin of its own";
  EXPECT_EQ(ViewOfKey(HKEY_LOCAL_MACHINE, kApp32), View::Wow32);
}

// "Delete the file also", with every row ticked by hand: only a file that an
// entry's entire text names goes. A file the entry reaches through an index,
// arguments, a list, a lookup or that is a folder stays.
TEST_F(ProbeAndDeleteFileTest, DeleteTheFileAlsoTakesOnlyTheFileTheEntireTextNames) {
  const std::wstring d = Dir();
  // The canaries: each stands for a system file that an entry merely mentions.
  auto canary = [&](const std::wstring& name) {
    testing_support::WriteBytes(d + name, "live");
    return d + name;
  };
  // A bare name that the lookup (the user's App Paths, not a row of the
  // scanner) leads to a canary.
  const std::wstring looked = canary(L"looked.exe");
  SetText(HKEY_CURRENT_USER, kApp + L"\\" + tag_ + L"-look.exe", L"", looked);
  const std::wstring bare = tag_ + L"-look.exe";

  // Shared DLLs: the value name is the reference.
  const std::vector<std::wstring> dllKept = {canary(L"v1.dll"), canary(L"v2.dll"), canary(L"v3.dll"),
                                             canary(L"v4.dll")};
  testing_support::WriteBytes(d + L"sys\\inside.dll", "live");
  const std::vector<std::wstring> dllNames = {dllKept[0] + L",1", dllKept[1] + L"\\7", dllKept[2] + L" notes.txt",
                                              d + L"gone.dll;" + dllKept[3], d + L"sys", bare};
  for (const std::wstring& n : dllNames) SetDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, n, 1);
  const std::wstring dllTaken = canary(L"taken.dll"), dllQuoted = canary(L"quoted.dll");
  SetDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, dllTaken, 1);
  SetDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, L"\"" + dllQuoted + L"\"", 1);

  // App Paths: the default value is the reference.
  const std::vector<std::wstring> appKept = {canary(L"v8.exe"), canary(L"v9.exe"), canary(L"v10.exe")};
  const std::vector<std::wstring> appData = {appKept[0] + L",0", appKept[1] + L" --silent",
                                             L"\"" + appKept[2] + L"\" /x", d + L"sys", bare};
  for (size_t i = 0; i < appData.size(); ++i)
    SetText(HKEY_LOCAL_MACHINE, kApp + L"\\" + tag_ + L"-" + std::to_wstring(i) + L".exe", L"", appData[i]);
  const std::wstring appTaken = canary(L"app.exe");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\" + tag_ + L"-taken.exe", L"", appTaken);

  // Help: the folder and the value name; a name that is a folder there stays.
  SetText(HKEY_LOCAL_MACHINE, kHelp, L"sys", d);
  const std::wstring helpTaken = canary(L"taken.hlp");
  SetText(HKEY_LOCAL_MACHINE, kHelp, L"taken.hlp", d);

  auto deleteAllTicked = [](FrmScanner& w) {
    for (int i = 0; i < w.lstvInvalid.ListItems.Count(); ++i) w.lstvInvalid.Checked(i, true);
    w.chkDelete.Value(1);
    w.cmdDelete_Click();
  };
  auto& dll = ui::FormInstance<FrmOrphanedDLL>::Get();
  dll.tmrScan_Timer();
  ASSERT_EQ(dll.Model().Size(), dllNames.size() + 2);
  for (size_t i = 0; i < dll.Model().Size(); ++i) {
    const Finding& f = dll.Model().Record(i);
    const std::wstring expected =
        f.valueName == dllTaken ? dllTaken : f.valueName == L"\"" + dllQuoted + L"\"" ? dllQuoted : L"";
    EXPECT_EQ(f.file, expected) << Narrow(f.valueName);
  }
  deleteAllTicked(dll);

  auto& app = ui::FormInstance<FrmInvalidAppPath>::Get();
  app.tmrScan_Timer();
  for (size_t i = 0; i < app.Model().Size(); ++i) {
    const Finding& f = app.Model().Record(i);
    if (f.keyPath.find(tag_) == std::wstring::npos) continue;  // the prefix's own rows
    EXPECT_EQ(f.file, f.keyPath.ends_with(L"-taken.exe") ? appTaken : L"") << Narrow(f.keyPath);
  }
  // Only the test's rows are ticked: the prefix's own entries stay untouched.
  for (int i = 0; i < app.lstvInvalid.ListItems.Count(); ++i)
    app.lstvInvalid.Checked(i, app.lstvInvalid.Text(i).starts_with(tag_));
  app.chkDelete.Value(1);
  app.cmdDelete_Click();

  auto& help = ui::FormInstance<FrmInvalidHelp>::Get();
  help.tmrScan_Timer();
  ASSERT_EQ(help.Model().Size(), 2u);
  for (size_t i = 0; i < help.Model().Size(); ++i) {
    const Finding& f = help.Model().Record(i);
    EXPECT_EQ(f.file, f.valueName == L"taken.hlp" ? helpTaken : L"") << Narrow(f.valueName);
  }
  deleteAllTicked(help);

  for (const std::wstring& kept : dllKept) EXPECT_EQ(testing_support::ReadBytes(kept), "live") << Narrow(kept);
  for (const std::wstring& kept : appKept) EXPECT_EQ(testing_support::ReadBytes(kept), "live") << Narrow(kept);
  EXPECT_EQ(testing_support::ReadBytes(looked), "live") << "a file a lookup found";
  EXPECT_EQ(testing_support::ReadBytes(d + L"sys\\inside.dll"), "live") << "a folder named as the file";
  EXPECT_TRUE(Exists(d + L"sys"));
  // The entries themselves went, and so did the files they name as they stand.
  for (const std::wstring& n : dllNames) EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kSharedDllsKey, n)) << Narrow(n);
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kHelp, L"sys"));
  for (const std::wstring& taken : {dllTaken, dllQuoted, appTaken, helpTaken})
    EXPECT_FALSE(Exists(taken)) << Narrow(taken);
}

// The last check before a file goes: a plain file where its name says.
TEST_F(ProbeAndDeleteFileTest, OnlyAPlainFileReachedThroughNoLinkIsDeleted) {
  const std::wstring d = Dir();
  testing_support::WriteBytes(d + L"real\\target.dll", "live");
  testing_support::WriteBytes(d + L"folder\\inside.dll", "live");
  testing_support::WriteBytes(d + L"plain.dll", "x");
  ASSERT_TRUE(testing_support::MakeLink(d + L"via", d + L"real", /*folder*/ true));
  ASSERT_TRUE(testing_support::MakeLink(d + L"file-link.dll", d + L"real\\target.dll", /*folder*/ false));
  EXPECT_FALSE(DeleteNamedFile(d + L"via\\target.dll")) << "through a folder link";
  EXPECT_FALSE(DeleteNamedFile(d + L"file-link.dll")) << "a file link";
  EXPECT_FALSE(DeleteNamedFile(d + L"folder")) << "a folder";
  EXPECT_FALSE(DeleteNamedFile(L"relative.dll"));
  EXPECT_EQ(testing_support::ReadBytes(d + L"real\\target.dll"), "live");
  EXPECT_TRUE(Exists(d + L"folder\\inside.dll"));
  EXPECT_TRUE(DeleteNamedFile(d + L"plain.dll"));
  EXPECT_FALSE(Exists(d + L"plain.dll"));
  testing_support::RemoveLink(d + L"file-link.dll");
  testing_support::RemoveLink(d + L"via");
}

}  // namespace
