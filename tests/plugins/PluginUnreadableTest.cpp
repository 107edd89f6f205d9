// Plug-in files that cannot be read whole: a line longer than any path, a line
// holding a NUL, a file saved as UTF-16. What cannot be read is skipped and
// named, with the reason, in the run's log; the entries after it still run.
#include <algorithm>

#include "TestSupport.h"
#include "common/FileScanner.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"
#include "plugins/PluginFile.h"
#include "plugins/PluginProcessing.h"

namespace {
using namespace testing_support;
using namespace plugins;

// The whole literal, NUL characters included.
template <size_t N>
std::string Raw(const char (&s)[N]) {
  return std::string(s, N - 1);
}
template <size_t N>
std::wstring Raw(const wchar_t (&s)[N]) {
  return std::wstring(s, N - 1);
}

class PluginUnreadableTest : public SweeporaTest {
 protected:
  // A folder holding one file, and the file entry line that collects it.
  std::string Entry(const std::wstring& name) {
    const std::wstring folder = Dir() + name;
    WriteBytes(folder + L"\\" + name + L".tmp", "x");
    return "F\x01No\x01No\x01" + Narrow(folder) + "\\*.tmp\r\n";
  }
  bool Collected(const std::wstring& name) {
    const auto& found = State().found.FoundFiles;
    return std::find(found.begin(), found.end(), Dir() + name + L"\\" + name + L".tmp") != found.end();
  }
  std::vector<std::wstring> Logged(const std::wstring& path) {
    std::vector<std::wstring> out;
    for (const auto& [what, why] : State().run.NotCleaned)
      if (what == path) out.push_back(why);
    return out;
  }
};

TEST_F(PluginUnreadableTest, ALineThatCannotBeReadIsSkippedAndNamedAndTheEntriesAfterItRun) {
  struct Case {
    const char* what;
    std::string badLine;
    std::wstring logged;
  } cases[] = {
      {"a line of 40,000 characters", "F\x01No\x01No\x01" + std::string(40000, 'x') + "\r\n",
       L"line 2 is longer than 32,767 characters; it was skipped"},
      {"a line of 70,000 characters, refused while it is read", std::string(70000, 'y') + "\r\n",
       L"line 2 is longer than 32,767 characters; it was skipped"},
      {"a line holding a NUL", Raw("R\x01No\x01No\x01HKEY_CURRENT_USER\\Software\\\0x\x01v\r\n"),
       L"line 2 holds a NUL character; it was skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFoundLists();
    State().run.NotCleaned.clear();
    const std::wstring path = Dir() + L"bad.spg";
    WriteBytes(path, "D\x01" "bad\r\n" + c.badLine + Entry(L"after"));
    EXPECT_TRUE(ProcessPlugin(path));
    EXPECT_TRUE(Collected(L"after")) << "the entry after the refused line ran";
    EXPECT_EQ(Logged(path), std::vector<std::wstring>{c.logged});
    // The editor loads the same entries.
    EXPECT_EQ(LoadPlugin(path).files.size(), 1u);
  }
}

// A NUL in a file entry's folder would cut the path there: the platform would
// walk the shorter folder and the plug-in would take files it never named.
TEST_F(PluginUnreadableTest, AFileEntryHoldingANulTakesNothingFromTheFolderItWouldBeCutTo) {
  const std::wstring path = Dir() + L"cut.spg";  // not "nul": that names a device
  const std::string cut = Narrow(Dir()) + "victim";
  WriteBytes(Dir() + L"victim\\keep.txt", "mine");
  WriteBytes(path, std::string("D\x01\r\nF\x01No\x01No\x01") + cut + Raw("\0\\x\\*.*\r\n"));
  EXPECT_TRUE(ProcessPlugin(path));
  EXPECT_TRUE(State().found.FoundFiles.empty());
  EXPECT_EQ(Logged(path), std::vector<std::wstring>{L"line 2 holds a NUL character; it was skipped"});
}

// A plug-in saved as UTF-16 holds a NUL beside nearly every character: it is
// named as no text file, and nothing of it is carried out.
TEST_F(PluginUnreadableTest, APluginSavedAsUtf16IsNamedAndNothingOfItRuns) {
  const std::string ansi = "D\x01u16\r\n" + Entry(L"u16");
  for (bool mark : {true, false}) {
    SCOPED_TRACE(mark ? "with a byte-order mark" : "without one");
    ClearFoundLists();
    State().run.NotCleaned.clear();
    std::string wide = mark ? "\xFF\xFE" : "";
    for (char ch : ansi) {
      wide += ch;
      wide += '\0';
    }
    const std::wstring path = Dir() + L"u16.spg";
    WriteBytes(path, wide);
    EXPECT_TRUE(ProcessPlugin(path));
    EXPECT_FALSE(Collected(L"u16"));
    const std::vector<std::wstring> logged = Logged(path);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(L"not an ANSI text file"), std::wstring::npos) << Narrow(logged[0]);
    EXPECT_EQ(LoadPlugin(path), Plugin{});
  }
}

// The editor's reader refuses a NUL line by itself too: the line never becomes
// an entry, and the lines around it do.
TEST(PluginParse, ALineHoldingANulNeverBecomesAnEntry) {
  const std::vector<std::wstring> lines = {L"D\x01" L"d", Raw(L"F\x01No\x01No\x01" L"C:\\a\0b\\*.*"),
                                           L"F\x01No\x01No\x01" L"C:\\c\\*.*",
                                           Raw(L"R\x01No\x01No\x01HKEY_CURRENT_USER\\S\0\x01v")};
  Plugin p = ParsePlugin(lines);
  ASSERT_EQ(p.files.size(), 1u);
  EXPECT_EQ(p.files[0].location, L"C:\\c\\*.*");
  EXPECT_TRUE(p.registry.empty());
}

}  // namespace
