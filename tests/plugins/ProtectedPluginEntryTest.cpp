// Plug-in file entries on the folder above a protected one (here the program
// folder, which a test may own), reached through a drive letter whose root is
// the protected folder, through a second letter or through a link: nothing in
// it is collected, and each refused entry is in the run's log.
#include <algorithm>

#include "TestDrive.h"
#include "TestSupport.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "plugins/PluginFile.h"
#include "plugins/PluginProcessing.h"

namespace {
using namespace testing_support;
using namespace plugins;

class QuietLink final : public IMainLink {
 public:
  void SetStatus(const std::wstring&) override {}
  void stopOperation(const std::wstring&) override {}
  void AddReviewRow(const ReviewRow&) override {}
  void ReleaseReviewWindow() override {}
};

class ProtectedPluginEntryTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    SetMainLink(&link_);
  }
  void TearDown() override {
    SetMainLink(nullptr);
    SweeporaTest::TearDown();
  }
  QuietLink link_;
};

TEST_F(ProtectedPluginEntryTest, EntriesAboveAProtectedFolderByAnotherSpellingCollectNothing) {
  const std::wstring program = ProgramDir();
  WriteBytes(Dir() + L"above.dat", "x");          // beside the program folder
  WriteBytes(program + L"\\own.dat", "x");        // in it
  WriteBytes(Dir() + L"other\\ok.dat", "x");      // in a folder that may be emptied
  TestDrive onProgram(program);
  ASSERT_TRUE(onProgram.Usable()) << "no drive letter could be mapped onto the program folder";
  std::wstring testRoot = TestRoot();
  testRoot.pop_back();
  TestDrive onTests(testRoot);
  ASSERT_TRUE(onTests.Usable()) << "no drive letter could be mapped onto the tests' folder";
  std::wstring suite = Dir();
  suite.pop_back();
  const std::wstring viaLetter = onTests.Root() + suite.substr(suite.find_last_of(L'\\') + 1);
  ASSERT_TRUE(MakeLink(Dir() + L"other\\up", Dir(), true));

  const std::vector<std::wstring> refused = {Dir() + L"*.dat", viaLetter + L"\\*.dat", viaLetter + L"\\other\\up\\*.*",
                                             Dir() + L"other\\up\\*.dat", TestRoot() + L"*.dat"};
  Plugin p;
  for (const std::wstring& where : refused)
    for (const wchar_t* recurse : {L"No", L"Yes"}) p.files.push_back({recurse, L"Yes", where});
  p.files.push_back({L"No", L"No", viaLetter + L"\\other\\*.dat"});
  const std::wstring path = Dir() + L"guard.spg";
  ASSERT_TRUE(SavePlugin(path, p));
  EXPECT_TRUE(ProcessPlugin(path));
  RemoveLink(Dir() + L"other\\up");

  EXPECT_EQ(State().found.FoundFiles, std::vector<std::wstring>{viaLetter + L"\\other\\ok.dat"});
  EXPECT_TRUE(State().found.FoundFolders.empty());
  const auto& log = State().run.NotCleaned;
  EXPECT_EQ(log.size(), p.files.size() - 1);
  for (const std::wstring& where : refused) {
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const auto& e) {
                              return e.first == where && e.second.find(L"program or profile folder, or holds one") !=
                                                             std::wstring::npos;
                            }),
              2)
        << Narrow(where);
  }
}

}  // namespace
