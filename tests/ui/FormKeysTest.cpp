// The control layer's dialog keys on a form of its own: Enter and Esc with a
// default and a cancel button, and without them.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/Form.h"

namespace {
using namespace testing_support;

// KeysForm counts each button's clicks in its own field. withButtons decides inside BindEvents
// whether Enter, Esc and F1 have a button to press, and every test here sets it before Load.
class KeysForm : public ui::Form {
 public:
  ui::CheckBox chkA;
  ui::TextBox txtName;
  ui::CommandButton cmdOk, cmdCancel, cmdHelp;
  int okClicks = 0, cancelClicks = 0, helpClicks = 0;
  bool withButtons = true;

  const wchar_t* FormName() const override { return L"KeysForm"; }
  void cmdOk_Click() { ++okClicks; }
  void cmdCancel_Click() { ++cancelClicks; }
  void cmdHelp_Click() { ++helpClicks; }

 protected:
  ui::FormSpec Spec() override { return {L"Keys", 4000, 2000}; }
  std::vector<ui::ControlDef> Layout() override {
    return {
        {&chkA, L"chkA", L"&Alpha", 120, 120, 1500, 255},
        {&txtName, L"txtName", L"some text", 120, 500, 2000, 300},
        {&cmdOk, L"cmdOk", L"OK", 120, 1200, 1200, 375},
        {&cmdCancel, L"cmdCancel", L"Cancel", 1500, 1200, 1200, 375},
        {&cmdHelp, L"cmdHelp", L"Help", 2800, 1200, 1100, 375},
    };
  }
  // The click handlers are bound in every case; only the default, cancel and help roles depend on
  // withButtons.
  void BindEvents() override {
    cmdOk.onClick.Bind<&KeysForm::cmdOk_Click>(this);
    cmdCancel.onClick.Bind<&KeysForm::cmdCancel_Click>(this);
    cmdHelp.onClick.Bind<&KeysForm::cmdHelp_Click>(this);
    if (withButtons) {
      DefaultButton(&cmdOk);
      CancelButton(&cmdCancel);
      HelpButton(&cmdHelp);
    }
  }
};

class FormKeysTest : public SweeporaTest {};

TEST_F(FormKeysTest, EnterAndEscClickTheDefaultAndCancelButtons) {
  KeysForm f;
  f.Load();
  f.Show();
  f.chkA.SetFocus();
  // The check box has the focus, so Enter goes to the default button's handler and Esc to the
  // cancel button's.
  PressKey(VK_RETURN);
  EXPECT_EQ(f.okClicks, 1);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(f.cancelClicks, 1);
  // A focused push button takes Enter for itself.
  f.cmdCancel.SetFocus();
  PressKey(VK_RETURN);
  EXPECT_EQ(f.cancelClicks, 2);
  EXPECT_EQ(f.okClicks, 1);
  // Tab into a text box selects its text, as in any dialog.
  f.chkA.SetFocus();
  PressKey(VK_TAB);
  ASSERT_EQ(GetFocus(), f.txtName.hwnd());
  DWORD from = 0, to = 0;
  // EM_GETSEL writes the selection's start and end through the two pointers. "some text" has 9
  // characters, so 0 to 9 is the whole text.
  SendMessageW(f.txtName.hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 9u);
  // Esc ran cmdCancel_Click, which only counts, and the form is still loaded afterwards.
  EXPECT_TRUE(f.IsLoaded());
}

TEST_F(FormKeysTest, EscLeavesAModelessFormWithoutCancelButtonOpen) {
  KeysForm f;
  f.withButtons = false;
  f.Load();
  f.Show();
  f.chkA.SetFocus();
  // No buttons are registered, so Esc and Enter find nothing to click, and the modeless form stays
  // open.
  PressKey(VK_ESCAPE);
  PressKey(VK_RETURN);
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_EQ(f.okClicks + f.cancelClicks, 0);
}

TEST_F(FormKeysTest, FormsCarryTheProgramsIcon) {
  KeysForm f;
  f.Load();
  // Both icons are read from the window's class, so a loaded form carries them even when it is not
  // shown.
  EXPECT_NE(GetClassLongPtrW(f.hwnd(), GCLP_HICON), 0);
  EXPECT_NE(GetClassLongPtrW(f.hwnd(), GCLP_HICONSM), 0);
}

TEST_F(FormKeysTest, F1ClicksTheHelpButtonOnlyWhereThereIsOne) {
  for (bool withButtons : {true, false}) {
    KeysForm f;
    f.withButtons = withButtons;
    f.Load();
    f.Show();
    f.txtName.SetFocus();
    PressKey(VK_F1);
    EXPECT_EQ(f.helpClicks, withButtons ? 1 : 0);
    // Each pass builds a new form, so helpClicks starts at 0. Once the button is disabled, a
    // second F1 must leave the count where it was.
    f.cmdHelp.Enabled(false);
    PressKey(VK_F1);
    EXPECT_EQ(f.helpClicks, withButtons ? 1 : 0) << "a disabled Help button is not pressed";
  }
}

}  // namespace
