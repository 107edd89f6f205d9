// A folder to empty is judged by what it is: the program folder (a protected
// folder a test may own) reached through a drive letter whose root it is, the
// folder above it reached through another letter or through a link, and the
// 32-bit system folder, are refused whatever their spelling.
#include <gtest/gtest.h>

#include <string>

#include "TestDrive.h"
#include "TestSupport.h"
#include "common/FileLayer.h"

using namespace testing_support;

namespace {

using Fault = files::PathCheck::Fault;

class ProtectedIdentityTest : public SweeporaTest {};

TEST_F(ProtectedIdentityTest, ProtectedFoldersAreKnownThroughEveryDriveLetterAndLink) {
  // As a drive letter mapped onto the profile: the program folder is the root
  // of a letter, so its final path ("K:\") shows no folder above it.
  const std::wstring program = ProgramDir();
  MakeDirs(program + L"\\sub\\");
  MakeDirs(Dir() + L"other\\");
  TestDrive onProgram(program);
  ASSERT_TRUE(onProgram.Usable()) << "no drive letter could be mapped onto the program folder";
  // As a second letter onto drive C:: a letter onto the folder above this
  // test's folder, so the test's folder is spelled below it.
  std::wstring testRoot = TestRoot();
  testRoot.pop_back();
  TestDrive onTests(testRoot);
  ASSERT_TRUE(onTests.Usable()) << "no drive letter could be mapped onto the tests' folder";
  std::wstring suite = Dir();
  suite.pop_back();
  suite = suite.substr(suite.find_last_of(L'\\') + 1);
  const std::wstring viaLetter = onTests.Root() + suite;  // this test's folder, through the second letter
  // A link from elsewhere onto the folder that holds the program folder.
  ASSERT_TRUE(MakeLink(Dir() + L"other\\up", Dir(), true));
  wchar_t wow64[MAX_PATH] = {};
  const UINT wow64Length = GetSystemWow64DirectoryW(wow64, MAX_PATH);

  struct Case {
    std::wstring path;
    Fault fault;
  } cases[] = {
      // The folder above the program folder, however it is spelled.
      {Dir(), files::PathCheck::Protected},
      {Dir().substr(0, Dir().size() - 1), files::PathCheck::Protected},
      {L"\\\\?\\" + Dir(), files::PathCheck::Protected},
      {viaLetter, files::PathCheck::Protected},
      {viaLetter + L"\\", files::PathCheck::Protected},
      {Dir() + L"other\\up\\", files::PathCheck::Protected},
      {viaLetter + L"\\other\\up", files::PathCheck::Protected},
      // Higher up still.
      {TestRoot(), files::PathCheck::Protected},
      {L"C:\\swtests", files::PathCheck::Protected},
      // The program folder itself through the second letter and the link.
      {viaLetter + L"\\app", files::PathCheck::Protected},
      {Dir() + L"other\\up\\app\\", files::PathCheck::Protected},
      // Below the program folder, or beside it: these may be emptied.
      {onProgram.Root() + L"sub", files::PathCheck::None},
      {program + L"\\sub\\", files::PathCheck::None},
      {viaLetter + L"\\app\\sub", files::PathCheck::None},
      {viaLetter + L"\\other", files::PathCheck::None},
      {Dir() + L"other\\", files::PathCheck::None},
      // A drive root is refused by the plain rule first.
      {onProgram.Root(), files::PathCheck::Root},
      {onTests.Root(), files::PathCheck::Root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(files::CheckPath(c.path, files::PathUse::Empty).fault, c.fault);
    if (c.fault != files::PathCheck::Root) {
      EXPECT_EQ(files::CheckPath(c.path, files::PathUse::Clean).fault, files::PathCheck::None);
    }
  }
  // The 32-bit system folder, where the platform has one.
  if (wow64Length > 0 && wow64Length < MAX_PATH) {
    const std::wstring w(wow64, wow64Length);
    EXPECT_EQ(files::CheckPath(w, files::PathUse::Empty).fault, files::PathCheck::Protected) << Narrow(w);
    EXPECT_EQ(files::CheckPath(w + L"\\", files::PathUse::Empty).fault, files::PathCheck::Protected) << Narrow(w);
  }
  RemoveLink(Dir() + L"other\\up");
}

}  // namespace
