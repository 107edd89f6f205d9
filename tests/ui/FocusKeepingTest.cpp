// The form layer keeps the keyboard working through what the program does to
// its controls: a focused control that is disabled or hidden passes the focus
// on (and a disabled one takes it back when enabled again), a dialog returns
// the focus to where it was, F1 reaches the program's help and Ctrl+Tab a
// form's own pages.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/Form.h"

namespace {
using namespace testing_support;

class FocusForm : public ui::Form {
 public:
  ui::TextBox txtName;
  ui::CommandButton cmdFirst, cmdSecond, cmdThird;
  int pageSteps = 0, backSteps = 0;
  bool hasPages = false;

  const wchar_t* FormName() const override { return L"FocusForm"; }
  bool StepPage(bool previous) override {
    (previous ? backSteps : pageSteps) += hasPages ? 1 : 0;
    return hasPages;
  }

 protected:
  ui::FormSpec Spec() override { return {L"Focus", 5000, 2000}; }
  std::vector<ui::ControlDef> Layout() override {
    return {
        {&txtName, L"txtName", L"", 120, 120, 2000, 300},
        {&cmdFirst, L"cmdFirst", L"&First", 120, 1200, 1200, 375},
        {&cmdSecond, L"cmdSecond", L"&Second", 1500, 1200, 1200, 375},
        {&cmdThird, L"cmdThird", L"&Third", 2900, 1200, 1200, 375},
    };
  }
};

class DialogForm : public ui::Form {
 public:
  ui::CommandButton cmdOk;
  const wchar_t* FormName() const override { return L"DialogForm"; }

 protected:
  ui::FormSpec Spec() override { return {L"Dialog", 3000, 1500}; }
  std::vector<ui::ControlDef> Layout() override { return {{&cmdOk, L"cmdOk", L"OK", 120, 120, 1200, 375}}; }
};

class FocusKeepingTest : public SweeporaTest {
 protected:
  void TearDown() override {
    ui::SetHelpHandler(nullptr);
    SweeporaTest::TearDown();
  }
  static FocusForm* helpAskedBy;
  static void RecordHelp(ui::Form& over) { helpAskedBy = dynamic_cast<FocusForm*>(&over); }
};
FocusForm* FocusKeepingTest::helpAskedBy = nullptr;

FocusForm& Shown(FocusForm& f) {
  f.Load();
  f.Show();
  SetForegroundWindow(f.hwnd());
  return f;
}

TEST_F(FocusKeepingTest, ADisabledControlPassesTheFocusOnAndTakesItBack) {
  FocusForm f;
  Shown(f);
  f.cmdSecond.SetFocus();
  f.cmdSecond.Enabled(false);
  EXPECT_EQ(GetFocus(), f.cmdThird.hwnd()) << "the next control that can take it";
  f.cmdSecond.Enabled(true);
  EXPECT_EQ(GetFocus(), f.cmdSecond.hwnd()) << "back where the user left it";

  // Moved on purpose in between: enabling it again leaves the focus alone.
  f.cmdSecond.Enabled(false);
  f.cmdFirst.SetFocus();
  f.cmdSecond.Enabled(true);
  EXPECT_EQ(GetFocus(), f.cmdFirst.hwnd());

  // Disabling a control without the focus moves nothing.
  f.cmdThird.Enabled(false);
  EXPECT_EQ(GetFocus(), f.cmdFirst.hwnd());
  f.cmdThird.Enabled(true);
  EXPECT_EQ(GetFocus(), f.cmdFirst.hwnd());

  // Several disabled at once, as a long task does: the focus waits on what is left.
  f.cmdThird.SetFocus();
  for (ui::CommandButton* b : {&f.cmdFirst, &f.cmdSecond, &f.cmdThird}) b->Enabled(false);
  EXPECT_EQ(GetFocus(), f.txtName.hwnd());
  for (ui::CommandButton* b : {&f.cmdFirst, &f.cmdSecond, &f.cmdThird}) b->Enabled(true);
  EXPECT_EQ(GetFocus(), f.cmdThird.hwnd());
  PressKey(VK_TAB);
  EXPECT_TRUE(GetFocus() && IsChild(f.hwnd(), GetFocus()) && GetFocus() != f.cmdThird.hwnd());

  // Every control disabled: the last one has nowhere to pass it, so the form
  // keeps it (the keys still reach the window) and the control takes it back.
  f.cmdThird.SetFocus();
  f.txtName.Enabled(false);
  for (ui::CommandButton* b : {&f.cmdFirst, &f.cmdSecond, &f.cmdThird}) b->Enabled(false);
  EXPECT_EQ(GetFocus(), f.hwnd()) << "the focus went nowhere";
  f.cmdThird.Enabled(true);
  EXPECT_EQ(GetFocus(), f.cmdThird.hwnd());
  f.txtName.Enabled(true);
  for (ui::CommandButton* b : {&f.cmdFirst, &f.cmdSecond}) b->Enabled(true);
}

TEST_F(FocusKeepingTest, AHiddenControlPassesTheFocusOn) {
  FocusForm f;
  Shown(f);
  f.cmdFirst.SetFocus();
  f.cmdFirst.Visible(false);
  EXPECT_EQ(GetFocus(), f.cmdSecond.hwnd());
  f.cmdFirst.Visible(true);
  EXPECT_EQ(GetFocus(), f.cmdSecond.hwnd()) << "a shown control does not take the focus";
}

TEST_F(FocusKeepingTest, AfterADialogTheFocusIsWhereItWas) {
  FocusForm f;
  Shown(f);
  f.cmdSecond.SetFocus();
  TestHost().modalScript.push_back([&f](ui::Form& d) {
    // As a real modal show: the owner is disabled (which takes the focus from
    // it) and the dialog takes the focus while it is open.
    EnableWindow(f.hwnd(), FALSE);
    auto& dialog = dynamic_cast<DialogForm&>(d);
    dialog.Show();
    SetForegroundWindow(dialog.hwnd());
    dialog.cmdOk.SetFocus();
    EXPECT_EQ(GetFocus(), dialog.cmdOk.hwnd());
    EnableWindow(f.hwnd(), TRUE);
  });
  {
    DialogForm dialog;
    dialog.ShowModal(&f);
  }
  EXPECT_EQ(GetFocus(), f.cmdSecond.hwnd());
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), f.cmdThird.hwnd());
}

TEST_F(FocusKeepingTest, F1AsksTheProgramsHelpForTheFormItWasPressedIn) {
  FocusForm f;
  Shown(f);
  f.txtName.SetFocus();
  helpAskedBy = nullptr;
  PressKey(VK_F1);
  EXPECT_EQ(helpAskedBy, nullptr) << "no help set: F1 does nothing";
  ui::SetHelpHandler(&RecordHelp);
  PressKey(VK_F1);
  EXPECT_EQ(helpAskedBy, &f);
}

TEST_F(FocusKeepingTest, CtrlTabStepsTheFormsOwnPages) {
  struct Case {
    UINT key;
    unsigned modifiers;
    int next, back;
  } cases[] = {
      {VK_TAB, kCtrl, 1, 0}, {VK_TAB, kCtrl | kShift, 0, 1}, {VK_NEXT, kCtrl, 1, 0}, {VK_PRIOR, kCtrl, 0, 1},
  };
  for (const Case& c : cases) {
    FocusForm f;
    f.hasPages = true;
    Shown(f);
    f.cmdFirst.SetFocus();
    PressKey(c.key, c.modifiers);
    EXPECT_EQ(f.pageSteps, c.next) << "key " << c.key;
    EXPECT_EQ(f.backSteps, c.back) << "key " << c.key;
    EXPECT_EQ(GetFocus(), f.cmdFirst.hwnd()) << "the focus did not move as a plain Tab would";
  }
}

}  // namespace
