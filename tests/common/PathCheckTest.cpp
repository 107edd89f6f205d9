// The one path check: which text may name a file, a folder to walk, or a folder
// to empty, and the literal form the file layer hands to the platform.
#include <gtest/gtest.h>

#include <string>

#include <shlobj.h>

#include "TestSupport.h"
#include "common/AppEnv.h"
#include "common/FileLayer.h"

using testing_support::Narrow;

namespace {

using Fault = files::PathCheck::Fault;
constexpr Fault kOk = files::PathCheck::None;
constexpr Fault kNotFull = files::PathCheck::NotFull;
constexpr Fault kDots = files::PathCheck::DotSegment;
constexpr Fault kRoot = files::PathCheck::Root;

TEST(PathCheckTest, EachUseRefusesWhatWouldBeUnsafeForIt) {
  struct Case {
    const wchar_t* path;
    Fault name, list, clean;
  } cases[] = {
      // Not anchored at a drive or share: it would name something of the current folder or drive.
      {L"", kNotFull, kNotFull, kNotFull},
      {L"x", kNotFull, kNotFull, kNotFull},
      {L"temp\\x", kNotFull, kNotFull, kNotFull},
      {L"\\temp", kNotFull, kNotFull, kNotFull},
      {L"C:", kNotFull, kNotFull, kNotFull},
      {L"C:foo", kNotFull, kNotFull, kNotFull},
      {L"1:\\x", kNotFull, kNotFull, kNotFull},
      {L"?:\\x", kNotFull, kNotFull, kNotFull},  // an unset drive letter some settings hold
      {L"\\\\srv", kNotFull, kNotFull, kNotFull},
      {L"\\\\srv\\", kNotFull, kNotFull, kNotFull},
      {L"\\\\?\\C:", kNotFull, kNotFull, kNotFull},  // the volume itself
      {L"\\\\?\\UNC\\srv", kNotFull, kNotFull, kNotFull},
      {L"\\\\.\\CON", kNotFull, kNotFull, kNotFull},
      {L"\\\\..\\share\\x", kNotFull, kNotFull, kNotFull},  // no server is named ".."
      {L"\\\\srv\\.\\x", kNotFull, kNotFull, kNotFull},
      {L"CON", kNotFull, kNotFull, kNotFull},
      {L"\\\\?\\GLOBALROOT\\Device\\x", kNotFull, kNotFull, kNotFull},
      {L"\\\\?\\unix", kNotFull, kNotFull, kNotFull},
      {L"\\\\.\\unix\\home\\x", kNotFull, kNotFull, kNotFull},
      // Drive and share roots, however written: walked, never emptied.
      {L"C:\\", kOk, kOk, kRoot},
      {L"c:\\", kOk, kOk, kRoot},
      {L"C:/", kOk, kOk, kRoot},
      {L"C:\\\\", kOk, kOk, kRoot},
      {L"C:\\ ", kOk, kOk, kRoot},
      {L"C:\\ .\\", kOk, kOk, kRoot},
      {L"C:\\...\\", kOk, kOk, kRoot},
      {L"C:\\.\\", kOk, kDots, kRoot},
      {L"C:\\Temp\\..", kOk, kDots, kRoot},
      {L"C:\\Temp\\..\\..\\", kOk, kDots, kRoot},
      {L"\\\\srv\\share", kOk, kOk, kRoot},
      {L"\\\\srv\\share\\", kOk, kOk, kRoot},
      {L"\\\\srv\\share\\x\\..", kOk, kDots, kRoot},
      {L"\\\\?\\C:\\", kOk, kOk, kRoot},
      {L"\\\\?\\UNC\\srv\\share\\", kOk, kOk, kRoot},
      {L"\\\\?\\unix\\", kOk, kOk, kRoot},  // Wine's name for the Unix root
      {L"\\\\?\\unix\\home\\..", kOk, kDots, kRoot},
      // Below a root.
      {L"C:\\Temp", kOk, kOk, kOk},
      {L"C:\\Temp\\", kOk, kOk, kOk},
      {L"C:\\Temp.", kOk, kOk, kOk},  // trailing dots and blanks belong to the name
      {L"C:\\Temp \\", kOk, kOk, kOk},
      {L"C:\\Temp\\...", kOk, kOk, kOk},
      {L"C:\\Temp\\..x\\", kOk, kOk, kOk},
      {L"C:\\Temp\\CON", kOk, kOk, kOk},  // a literal path reaches the folder, not the device
      {L"\\\\srv\\share\\x", kOk, kOk, kOk},
      {L"\\\\?\\C:\\x", kOk, kOk, kOk},
      {L"\\\\?\\UNC\\s\\sh\\x", kOk, kOk, kOk},
      {L"\\\\?\\unc\\s\\sh\\x", kOk, kOk, kOk},
      {L"\\??\\C:\\x", kOk, kOk, kOk},
      {L"\\\\?\\unix\\home\\me\\.local\\share\\Trash\\", kOk, kOk, kOk},
      {L"\\\\.\\C:\\x", kOk, kOk, kOk},
      // A "." or ".." segment is never a root to walk or empty, though it may name a file.
      {L"C:\\Temp\\..\\Other", kOk, kDots, kDots},
      {L"C:\\Temp\\.\\x", kOk, kDots, kDots},
      {L"\\\\?\\C:\\a\\..\\b\\", kOk, kDots, kDots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(files::CheckPath(c.path, files::PathUse::Name).fault, c.name);
    EXPECT_EQ(files::CheckPath(c.path, files::PathUse::List).fault, c.list);
    EXPECT_EQ(files::CheckPath(c.path, files::PathUse::Clean).fault, c.clean);
    EXPECT_EQ(static_cast<bool>(files::CheckPath(c.path, files::PathUse::Clean)), c.clean == kOk);
    EXPECT_EQ(files::CheckPath(c.path, files::PathUse::Clean).why.empty(), c.clean == kOk);
  }
}

TEST(PathCheckTest, RefusalsSayWhy) {
  EXPECT_EQ(files::CheckPath(L"D:\\", files::PathUse::Clean).why, L"The folder \"D:\\\" is a drive root.");
  EXPECT_EQ(files::CheckPath(L"spool\\", files::PathUse::Clean).why, L"The folder \"spool\\\" is not a full path.");
  EXPECT_EQ(files::CheckPath(L"C:\\a\\..\\b\\", files::PathUse::List).why,
            L"The folder \"C:\\a\\..\\b\\\" holds a \".\" or \"..\" segment.");
  EXPECT_EQ(files::CheckPath(L"C:x", files::PathUse::Name).why, L"The path \"C:x\" is not a full path.");
}

TEST(PathCheckTest, LiteralFormOnlyForFullPaths) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\a\\b. ", L"\\\\?\\C:\\a\\b. "},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"\\\\srv\\share", L"\\\\?\\UNC\\srv\\share"},
      {L"\\\\?\\UNC\\s\\sh\\x", L"\\\\?\\UNC\\s\\sh\\x"},
      {L"\\??\\C:\\x", L"\\??\\C:\\x"},
      {L"\\\\?\\unix\\tmp\\x", L"\\\\?\\unix\\tmp\\x"},
      {L"\\\\.\\unix\\tmp\\x", L""},
      {L"\\\\?\\C:", L""},
      {L"\\\\srv", L""},
      {L"\\\\srv\\", L""},
      {L"C:", L""},
      {L"C:/x", L""},
      {L"//srv/share/x", L""},
      {L"//?/C:/x", L""},
      {L"\\\\.\\C:\\x", L""},
      {L"\\\\.\\CON", L""},
      {L"CON", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(files::Literal(c.in), c.out) << Narrow(c.in);
}

// Names Windows takes for a device in any folder, and look-alikes that are plain names.
// A folder to empty of everything is never the Windows, system, program-files,
// profile or program folder, nor one above them; a folder below them may be
// emptied, and a clean by pattern keeps the plain rule.
class ProtectedFolderTest : public testing_support::SweeporaTest {};  // the program folder is a test's own

TEST_F(ProtectedFolderTest, AFolderToEmptyIsNeverASystemProgramOrProfileFolderNorAboveOne) {
  auto folder = [](int csidl) {
    wchar_t buf[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)) ? std::wstring(buf)
                                                                                          : std::wstring();
  };
  auto parent = [](std::wstring p) {
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    return p.substr(0, p.find_last_of(L'\\') + 1);
  };
  wchar_t windows[MAX_PATH] = {}, system[MAX_PATH] = {}, shortName[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring profile = folder(CSIDL_PROFILE), programs = folder(CSIDL_PROGRAM_FILES);
  ASSERT_FALSE(profile.empty());
  ASSERT_FALSE(programs.empty());
  struct Case {
    std::wstring path;
    bool refused;
  } cases[] = {
      {windows, true},
      {std::wstring(windows) + L"\\", true},
      {system, true},
      {profile, true},
      {parent(profile), true},  // the folder of every profile
      {programs, true},
      {AppPath(), true},
      {parent(AppPath()), true},
      {L"\\\\?\\" + std::wstring(windows), true},
      {std::wstring(windows) + L"\\Temp\\", false},
      {profile + L"\\AppData\\Local\\Temp", false},
      {AppPath() + L"\\Backup\\", false},
      {programs + L" Old\\", false},  // a name that only starts like one
  };
  // A link to a protected folder, or to a folder above one, leads to it: a
  // folder to empty is walked through a link at its root.
  ASSERT_TRUE(testing_support::MakeLink(Dir() + L"toProfile", profile, true));
  ASSERT_TRUE(testing_support::MakeLink(Dir() + L"toAbove", parent(AppPath()), true));
  testing_support::MakeDirs(AppPath() + L"\\Below\\");
  ASSERT_TRUE(testing_support::MakeLink(Dir() + L"toBelow", AppPath() + L"\\Below", true));
  EXPECT_EQ(files::CheckPath(Dir() + L"toProfile\\", files::PathUse::Empty).fault, files::PathCheck::Protected);
  EXPECT_EQ(files::CheckPath(Dir() + L"toAbove", files::PathUse::Empty).fault, files::PathCheck::Protected);
  EXPECT_EQ(files::CheckPath(Dir() + L"toBelow\\", files::PathUse::Empty).fault, kOk);
  for (const wchar_t* link : {L"toProfile", L"toAbove", L"toBelow"}) testing_support::RemoveLink(Dir() + link);
  // The short name of a protected folder is the same folder.
  if (GetShortPathNameW(programs.c_str(), shortName, MAX_PATH) > 0 && programs != shortName) {
    EXPECT_EQ(files::CheckPath(shortName, files::PathUse::Empty).fault, files::PathCheck::Protected) << Narrow(shortName);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(files::CheckPath(c.path, files::PathUse::Empty).fault, c.refused ? files::PathCheck::Protected : kOk);
    EXPECT_EQ(files::CheckPath(c.path, files::PathUse::Clean).fault, kOk);
  }
  EXPECT_EQ(files::CheckPath(L"C:\\", files::PathUse::Empty).fault, kRoot);  // the plain rules still come first
  EXPECT_EQ(files::CheckPath(L"temp", files::PathUse::Empty).fault, kNotFull);
}

TEST(DeviceNameTest, DevicesAndLookAlikes) {
  for (const wchar_t* device : {L"CON", L"nul", L"Aux.txt", L"PRN ", L"CONIN$", L"com1", L"LPT9.log", L"COM0",
                                L"lpt\u00b9", L"COM\u00b3.dat", L"con .x"})
    EXPECT_TRUE(files::IsDeviceName(device)) << Narrow(device);
  for (const wchar_t* plain : {L"CONSOLE", L"nul2", L"COM10", L"LPT", L"com", L"xCON", L"COMA", L"", L".con"})
    EXPECT_FALSE(files::IsDeviceName(plain)) << Narrow(plain);
}

}  // namespace
