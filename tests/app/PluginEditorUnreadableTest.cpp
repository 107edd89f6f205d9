// The plug-in editor over a file it cannot show whole: the user is told which
// lines are left out before a Save could drop them, and a file that is no ANSI
// text is not opened for editing at all, so no Save can write over it.
#include "AppTestSupport.h"
#include "common/AppEnv.h"
#include "plugins/FrmPlugin.h"
#include "plugins/FrmPluginManager.h"
#include "plugins/PluginFile.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

class PluginEditorUnreadableTest : public MainWindowTest {
 protected:
  void TearDown() override {
    ui::FormInstance<FrmPlugin>::Release();
    ui::FormInstance<FrmPluginManager>::Release();
    MainWindowTest::TearDown();
  }
  // Writes the plug-in file and lists it, selected, in the manager; then asks to edit it.
  // True when the editor was shown; `lines` gets how many file entries it showed.
  bool Edit(const std::wstring& name, const std::string& bytes, int& lines) {
    MakeDirs(plugins::PluginsFolder());
    WriteBytes(plugins::PluginsFolder() + name, bytes);
    WriteBytes(AppFile(L"plg.txt"), "1\x01" + Narrow(name) + "\x01" + "d\r\n");
    FrmPluginManager& m = frmPluginManager();
    m.lstvPlugin.Selected(0, true);
    bool shown = false;
    lines = -1;
    TestHost().modalScript.push_back([&](ui::Form& f) {
      shown = true;
      lines = dynamic_cast<FrmPlugin&>(f).lstvFiles.ListItems.Count();
    });
    TestHost().msgBoxAnswers.push_back(IDOK);
    messagesBefore_ = TestHost().messages.size();
    m.mnuEdit_Click();
    if (!shown) TestHost().modalScript.clear();
    return shown;
  }
  std::vector<std::wstring> NewMessages() const {
    std::vector<std::wstring> out;
    for (size_t i = messagesBefore_; i < TestHost().messages.size(); ++i) out.push_back(TestHost().messages[i].text);
    return out;
  }

 private:
  size_t messagesBefore_ = 0;
};

TEST_F(PluginEditorUnreadableTest, LinesTheEditorCannotShowAreNamedBeforeItOpens) {
  const std::string entry = "F\x01No\x01No\x01" "C:\\Old\\*.*\r\n";
  const std::string bytes = "D\x01" "kept\r\n" + entry + "F\x01No\x01No\x01" + std::string(40000, 'x') + "\r\n" +
                            "R\x01No\x01No\x01HKEY_CURRENT_USER\\Software\\" + '\0' + "x\x01v\r\n" + entry;
  int lines = 0;
  EXPECT_TRUE(Edit(L"Mixed.spg", bytes, lines));
  EXPECT_EQ(lines, 2) << "the lines around the skipped ones are shown";
  EXPECT_EQ(NewMessages(), std::vector<std::wstring>{
                               L"Some lines of the plugin Mixed.spg cannot be shown here:\n\n"
                               L"line 3 is longer than 32,767 characters; it was skipped.\n"
                               L"line 4 holds a NUL character; it was skipped.\n\n"
                               L"Saving the plugin will leave those lines out of the file."});
  EXPECT_EQ(ReadBytes(plugins::PluginsFolder() + L"Mixed.spg"), bytes);
}

TEST_F(PluginEditorUnreadableTest, AFileThatIsNoAnsiTextIsNotOpenedForEditing) {
  const std::wstring text = L"D\x01wide\r\nF\x01No\x01No\x01" L"C:\\Old\\*.*\r\n";
  const std::string bytes =
      "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  int lines = 0;
  EXPECT_FALSE(Edit(L"Wide.spg", bytes, lines)) << "an editor shown empty would save over the file";
  EXPECT_EQ(NewMessages(),
            std::vector<std::wstring>{L"The plugin Wide.spg cannot be edited here: it is not an ANSI text file."});
  EXPECT_EQ(ReadBytes(plugins::PluginsFolder() + L"Wide.spg"), bytes);
}

}  // namespace
