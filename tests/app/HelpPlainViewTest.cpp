// The help window where the browser renders nothing (the test prefix, like the
// README's run command, has the HTML engine switched off): the pages' text,
// headings and links in a plain view that works from the keyboard.
#include "AppTestSupport.h"
#include "app/FrmHelp.h"
#include "common/AppEnv.h"
#include "ui/PlainPageView.h"

namespace app_tests {
namespace {
using namespace testing_support;

class HelpPlainViewTest : public MainWindowTest {
 protected:
  void TearDown() override {
    ReleaseFrmHelp();
    MainWindowTest::TearDown();
  }
};

TEST_F(HelpPlainViewTest, TheHelpWindowShowsThePagesTextAndFollowsItsLinksByKeyboard) {
  const std::wstring help = ProgramDir() + L"\\Help\\";
  WriteBytes(help + L"help.htm",
             "<html><head><title>Sweepora Help</title><style>body{font:x}</style></head><body>"
             "<h1>Help Center</h1><p>Read about <a href=\"cleaning.htm\">cleaning &amp; options</a>.</p>"
             "<script>document.write('hidden')</script><p>Last line</p></body></html>");
  WriteBytes(help + L"cleaning.htm", "<h2>Cleaning</h2><p>Tick the boxes, then press Clean.</p>");
  FrmMain& m = StartMain();
  m.mnuHelpIndex_Click();
  ASSERT_TRUE(frmHelpExists());
  FrmHelp& w = frmHelp();
  ASSERT_FALSE(w.webHelp.RendersPages()) << "this test needs a prefix without an HTML engine";
  const std::wstring start = w.webHelp.PlainText();
  SCOPED_TRACE(Narrow(start));
  EXPECT_EQ(start.rfind(ui::kPlainViewNotice, 0), 0u) << "the notice comes first";
  for (const wchar_t* shown : {L"Sweepora Help", L"\r\nHelp Center\r\n===========\r\n",
                               L"Read about cleaning & options [cleaning.htm].", L"Last line"})
    EXPECT_NE(start.find(shown), std::wstring::npos) << Narrow(shown);
  for (const wchar_t* dropped : {L"hidden", L"font:x", L"<p>", L"&amp;"})
    EXPECT_EQ(start.find(dropped), std::wstring::npos) << Narrow(dropped);

  // Tab reaches the text; Enter on the link's line opens the linked page.
  HWND text = w.webHelp.PlainWindow();
  ASSERT_NE(text, nullptr);
  SetActiveWindow(w.hwnd());
  w.cmdClose.SetFocus();
  for (int i = 0; i < 4 && GetFocus() != text; ++i) PressKey(VK_TAB);
  ASSERT_EQ(GetFocus(), text);
  const size_t linkLine = start.find(L"Read about");
  SendMessageW(text, EM_SETSEL, linkLine, linkLine);
  PressKey(VK_RETURN);
  EXPECT_EQ(w.webHelp.LocationRequested(), help + L"cleaning.htm");
  EXPECT_NE(w.webHelp.PlainText().find(L"Tick the boxes, then press Clean."), std::wstring::npos)
      << Narrow(w.webHelp.PlainText());
  EXPECT_TRUE(frmHelpExists()) << "Enter followed the link and did not press a button";

  // Back and forward move through what was shown.
  w.cmdGoBack_Click();
  EXPECT_EQ(w.webHelp.PlainText(), start);
  w.cmdGoBack_Click();  // nothing further back: nothing happens
  EXPECT_EQ(w.webHelp.PlainText(), start);
  w.cmdGoForward_Click();
  EXPECT_NE(w.webHelp.PlainText().find(L"Tick the boxes"), std::wstring::npos);

  // Enter on a line without a link stays in the text.
  SendMessageW(text, EM_SETSEL, 0, 0);
  text = w.webHelp.PlainWindow();
  SetFocus(text);
  PressKey(VK_RETURN);
  EXPECT_TRUE(frmHelpExists());
  EXPECT_TRUE(TestHost().messages.empty());
}

// A paragraph wraps over many lines of the view: Enter on a line of it that
// shows no link, or a double-click on a word, opens nothing.
TEST_F(HelpPlainViewTest, OnlyALinkOnTheCaretsShownLineIsFollowed) {
  const std::wstring help = ProgramDir() + L"\\Help\\";
  std::string words;
  for (int i = 0; i < 300; ++i) words += " word" + std::to_string(i);
  WriteBytes(help + L"help.htm", "<p><a href=\"other.htm\">Other</a>" + words + "</p>");
  WriteBytes(help + L"other.htm", "<p>Other page</p>");
  FrmMain& m = StartMain();
  m.mnuHelpIndex_Click();
  ASSERT_TRUE(frmHelpExists());
  FrmHelp& w = frmHelp();
  HWND text = w.webHelp.PlainWindow();
  ASSERT_NE(text, nullptr);
  const std::wstring shown = w.webHelp.PlainText();
  const size_t last = shown.find(L"word299");
  ASSERT_NE(last, std::wstring::npos);
  ASSERT_GT(SendMessageW(text, EM_LINEFROMCHAR, last, 0), SendMessageW(text, EM_LINEFROMCHAR, shown.find(L"Other"), 0))
      << "the paragraph does not wrap";
  SetActiveWindow(w.hwnd());
  SetFocus(text);
  SendMessageW(text, EM_SETSEL, last, last);
  PressKey(VK_RETURN);
  EXPECT_EQ(w.webHelp.PlainText(), shown) << "Enter away from the link opened it";
  // A double-click on the last word, where the view shows it.
  const LRESULT at = SendMessageW(text, EM_POSFROMCHAR, last + 2, 0);
  const LPARAM point = MAKELPARAM(static_cast<short>(LOWORD(at)) + 2, static_cast<short>(HIWORD(at)) + 2);
  SendMessageW(text, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(text, WM_LBUTTONUP, 0, point);
  SendMessageW(text, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  SendMessageW(text, WM_LBUTTONUP, 0, point);
  EXPECT_EQ(w.webHelp.PlainText(), shown) << "a double-click on a word opened the paragraph's link";
  // Enter on the link's own line still follows it.
  SendMessageW(text, EM_SETSEL, shown.find(L"word0"), shown.find(L"word0"));
  PressKey(VK_RETURN);
  EXPECT_NE(w.webHelp.PlainText().find(L"Other page"), std::wstring::npos);
}

// A missing page is not a blank window: the view says which page and why.
TEST_F(HelpPlainViewTest, AMissingHelpPageSaysSo) {
  FrmHelp& w = frmHelp();
  ASSERT_FALSE(w.webHelp.RendersPages());
  const std::wstring shown = w.webHelp.PlainText();
  EXPECT_NE(shown.find(L"The page " + ProgramDir() + L"\\Help\\help.htm could not be shown: "), std::wstring::npos)
      << Narrow(shown);
  EXPECT_TRUE(TestHost().messages.empty());
}

}  // namespace
}  // namespace app_tests
