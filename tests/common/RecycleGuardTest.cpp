// The recycle-bin method keeps a file's data under a second name while the
// shell works. When that second name does not hold the file that was checked,
// or the name itself no longer does, the shell is never handed the name: the
// file stays, is reported, and the second name goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"

using namespace testing_support;

namespace {

class RecycleGuardTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    State().removal.DeleteMethod = 2;
  }
  void TearDown() override {
    SetRecycleGuardHookForTest(nullptr);
    SweeporaTest::TearDown();
  }
};

// Each case changes the names between the check of the file and the shell's
// call. Afterwards the chosen file and anything met in its place are as they
// were, and nothing of the second name is left.
TEST_F(RecycleGuardTest, ASecondNameThatDoesNotHoldTheFileStopsTheShell) {
  struct Case {
    const char* what;
    // Runs in the seam with the plain paths of the file and its second name.
    void (*change)(const std::wstring& file, const std::wstring& guard, const std::wstring& aside);
    const char* atName;   // what the file's own name holds afterwards
    bool asideHoldsData;  // the chosen file was moved aside by the case
  };
  const Case cases[] = {
      {"the second name is gone",
       [](const std::wstring&, const std::wstring& guard, const std::wstring&) {
         ASSERT_TRUE(DeleteFileW(guard.c_str()));
       },
       "data", false},
      {"the second name holds another file",
       [](const std::wstring&, const std::wstring& guard, const std::wstring&) {
         ASSERT_TRUE(DeleteFileW(guard.c_str()));
         WriteBytes(guard, "stranger");
       },
       "data", false},
      {"the name was swapped before the second name was made",
       [](const std::wstring& file, const std::wstring& guard, const std::wstring& aside) {
         ASSERT_TRUE(DeleteFileW(guard.c_str()));
         ASSERT_TRUE(MoveFileW(file.c_str(), aside.c_str()));
         WriteBytes(file, "stranger");
         ASSERT_TRUE(CreateHardLinkW(guard.c_str(), file.c_str(), nullptr));
       },
       "stranger", true},
      {"the name was swapped after the second name was made",
       [](const std::wstring& file, const std::wstring&, const std::wstring& aside) {
         ASSERT_TRUE(MoveFileW(file.c_str(), aside.c_str()));
         WriteBytes(file, "stranger");
       },
       "stranger", true},
      {"the file's own name went after the second name was made",
       [](const std::wstring& file, const std::wstring&, const std::wstring&) {
         ASSERT_TRUE(DeleteFileW(file.c_str()));  // the second name is now its only one
       },
       "data", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring folder = Dir() + L"case" + std::to_wstring(++n) + L"\\";
    const std::wstring file = folder + L"chosen.tmp", aside = folder + L"aside.tmp";
    WriteBytes(file, "data");
    bool called = false;
    SetRecycleGuardHookForTest([&](const std::wstring& literal, const std::wstring& guard) {
      called = true;
      ASSERT_EQ(literal, L"\\\\?\\" + file);
      c.change(file, guard.substr(4), aside);
    });
    State().removal.DeleteFailed = false;
    RemovalOutcome outcome;
    EXPECT_FALSE(RemoveFile(file, nullptr, false, &outcome));
    EXPECT_TRUE(called);
    EXPECT_EQ(outcome.why, files::Refusal::NotRecycled);
    EXPECT_TRUE(State().removal.DeleteFailed);
    EXPECT_EQ(ReadBytes(file), c.atName);
    if (c.asideHoldsData) {
      EXPECT_EQ(ReadBytes(aside), "data");
      EXPECT_EQ(NamesIn(folder), (std::vector<std::wstring>{L"aside.tmp", L"chosen.tmp"}));
    } else {
      EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{L"chosen.tmp"});
    }
  }
}

}  // namespace
