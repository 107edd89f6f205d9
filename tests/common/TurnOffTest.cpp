// The turn-off operations ask Windows through the UI host with their flags.
#include "TestSupport.h"
#include "common/TurnOff.h"

namespace {
using namespace testing_support;

class TurnOffTest : public SweeporaTest {};

TEST_F(TurnOffTest, EachOperationPassesItsFlags) {
  struct Case {
    const char* name;
    void (*operation)();
    UINT flags;
  } cases[] = {
      {"power off", &PowerOffComputer, 8},   {"restart", &RestartComputer, 2},
      {"log off", &LogOffUser, 0},           {"shut down", &ShutDownComputer, 1},
      {"force shut down", &ForceShutDownComputer, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost().exitWindowsCalls.clear();
    c.operation();
    ASSERT_EQ(TestHost().exitWindowsCalls.size(), 1u);
    EXPECT_EQ(TestHost().exitWindowsCalls[0], c.flags);
  }
  // Nothing is asked or shown first.
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_TRUE(TestHost().modalShown.empty());
}

TEST_F(TurnOffTest, EnablingThePrivilegeIsQuiet) {
  EnableShutdownPrivilege();
  EnableShutdownPrivilege();  // again, already enabled
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_TRUE(TestHost().exitWindowsCalls.empty());
}

}  // namespace
