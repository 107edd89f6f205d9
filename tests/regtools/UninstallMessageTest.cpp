// Uninstall on an entry whose command cannot be started says why, naming the
// program it looked for, and starts nothing; an entry whose program is there
// starts it without a word.
#include <string>
#include <vector>

#include "RegToolsTestSupport.h"
#include "regtools/FrmUninstall.h"

using namespace regtools;
using namespace regtools_tests;
using testing_support::TestHost;

namespace {

// Each case's entry is written under this key as "<key>\<app>".
const std::wstring kUn = kUninstallKey;

// Records what would be started; message boxes go to the scripted host.
class StartRecorder final : public testing_support::ForwardingHost {
 public:
  std::vector<std::wstring> started;
  // Nothing is really started: each call is recorded as "file|params", e.g. the There case gives
  // there + "|/remove", and a nonzero result is returned.
  INT_PTR ShellRun(HWND, const std::wstring&, const std::wstring& file, const std::wstring& params,
                   const std::wstring&, int) override {
    started.push_back(file + L"|" + params);
    return 42;
  }
};

class UninstallMessageTest : public RegToolsTest {
 protected:
  // Puts TestHost back as the UI host, because the recorder is a local of the test body and would
  // otherwise be left in place after it is gone.
  void TearDown() override {
    ui::SetHost(&TestHost());
    ui::FormInstance<FrmUninstall>::Release();
    RegToolsTest::TearDown();
  }
};

TEST_F(UninstallMessageTest, AnUninstallerThatCannotBeStartedIsNamedInAMessage) {
  const std::wstring there = Dir() + L"My App\\un.exe";
  const std::wstring batch = Dir() + L"My App\\remove.cmd";
  // un.exe really exists, and remove.cmd exists so that the Batch case is refused for its kind and
  // not for being absent.
  testing_support::WriteBytes(there, "MZ");
  testing_support::WriteBytes(batch, "@echo off");
  const struct Case {
    const wchar_t* app;
    std::wstring command;   // the UninstallString
    bool hasCommand;        // false: the entry has no such value
    UINT icon;              // 0: no message, the program starts
    std::wstring message;   // the whole text, or the program it must name
    bool wholeText;
  } cases[] = {
      {L"Quoted", L"\"" + Dir() + L"Gone App\\gone.exe\" /S /x", true, MB_ICONEXCLAMATION,
       L"The uninstall program of Quoted was not found:\r\n" + Dir() +
           L"Gone App\\gone.exe\r\n\r\nIf the program is gone, Delete removes its entry from this list.",
       true},
      {L"Unquoted", Dir() + L"Gone App\\un inst.exe /x /y", true, MB_ICONEXCLAMATION,
       Dir() + L"Gone App\\un inst.exe\r\n", false},
      {L"Bare name", L"sweepora-no-such-uninstaller.exe /quiet", true, MB_ICONEXCLAMATION,
       L":\r\nsweepora-no-such-uninstaller.exe\r\n", false},
      {L"No extension", Dir() + L"gone\\uninstall", true, MB_ICONEXCLAMATION, L":\r\n" + Dir() + L"gone\\uninstall\r\n",
       false},
      {L"Blank command", L"  ", true, MB_ICONINFORMATION, L"Blank command has no uninstall command.", true},
      {L"No command", L"", false, MB_ICONINFORMATION, L"No command has no uninstall command.", true},
      {L"Batch", batch + L" /x", true, MB_ICONINFORMATION,
       L"The uninstall command of Batch runs a batch file, which is not started from here:\r\n" + batch, true},
      {L"There", L"\"" + there + L"\" /remove", true, 0, L"", true},
  };
  // Every entry is written first. The loop below then finds each one in the form's list by its
  // display name.
  for (const Case& c : cases) {
    const std::wstring key = kUn + L"\\" + c.app;
    SetText(HKEY_LOCAL_MACHINE, key, L"DisplayName", c.app);
    if (c.hasCommand) SetText(HKEY_LOCAL_MACHINE, key, L"UninstallString", c.command);
  }
  FrmUninstall& w = ui::FormInstance<FrmUninstall>::Get();
  StartRecorder recorder;
  ui::SetHost(&recorder);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing_support::Narrow(c.app));
    int row = -1;
    // Looks at every row, so the last match wins. ASSERT_GE stops the test when a name is missing.
    for (int i = 0; i < w.lstvUninstall.ListItems.Count(); ++i)
      if (w.lstvUninstall.Text(i) == c.app) row = i;
    ASSERT_GE(row, 0);
    w.lstvUninstall.Selected(row, true);
    TestHost().messages.clear();
    recorder.started.clear();
    // Only cases that expect a message get one scripted IDOK. A box in any other case fails
    // through TestUiHost::MsgBox.
    if (c.icon) TestHost().msgBoxAnswers.push_back(IDOK);
    w.cmdUnInstall_Click();
    // Deselected again so that only the next case's row is selected.
    w.lstvUninstall.Selected(row, false);
    if (!c.icon) {
      EXPECT_TRUE(TestHost().messages.empty());
      // Exactly one start, with the program's path unquoted and the arguments after the quote
      // passed as parameters.
      EXPECT_EQ(recorder.started, std::vector<std::wstring>{there + L"|/remove"});
      continue;
    }
    EXPECT_TRUE(recorder.started.empty());
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const testing_support::ShownMessage& m = TestHost().messages[0];
    EXPECT_EQ(m.title, L"Sweepora");
    // The icon and the button set are checked separately through their masks. Every message here
    // is OK-only.
    EXPECT_EQ(m.flags & MB_ICONMASK, c.icon);
    EXPECT_EQ(m.flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    if (c.wholeText) EXPECT_EQ(m.text, c.message);
    else EXPECT_NE(m.text.find(c.message), std::wstring::npos) << testing_support::Narrow(m.text);
  }
}

}  // namespace
