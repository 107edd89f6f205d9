// The real UI host's message box opens centred on its owner. A second thread
// finds the box, notes where it is and answers it, so nothing waits for a person.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "ui/Form.h"
#include "ui/UiHost.h"

namespace {
using namespace testing_support;

class OwnerForm : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"OwnerForm"; }

 protected:
  ui::FormSpec Spec() override { return {L"Owner", 7000, 5000}; }
  std::vector<ui::ControlDef> Layout() override { return {}; }
};

class MessageBoxPlacementTest : public SweeporaTest {
 protected:
  void TearDown() override {
    ui::SetHost(&TestHost());
    SweeporaTest::TearDown();
  }
};

TEST_F(MessageBoxPlacementTest, TheBoxOpensCentredOnItsOwner) {
  OwnerForm owner;
  owner.Load();
  owner.Show();
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The owner well away from the middle of the screen.
  SetWindowPos(owner.hwnd(), nullptr, work.left + 10, work.top + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT ownerRect{};
  GetWindowRect(owner.hwnd(), &ownerRect);

  std::atomic<bool> found{false};
  RECT boxRect{};
  std::thread answer([&] {
    for (int i = 0; i < 500 && !found; ++i) {
      if (HWND box = FindWindowW(L"#32770", L"Placement probe")) {
        Sleep(50);  // let it settle where it is placed
        GetWindowRect(box, &boxRect);
        found = true;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(20);
    }
  });
  ui::SetHost(nullptr);  // the real host
  ui::Host().MsgBox(owner.hwnd(), L"Where am I?", L"Placement probe", MB_OK);
  ui::SetHost(&TestHost());
  answer.join();
  ASSERT_TRUE(found);
  EXPECT_NEAR((boxRect.left + boxRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
  EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);
}

}  // namespace
