// The plug-in file format: save and load, its tolerance of damaged files, and
// the names a plug-in file may have.
#include "TestSupport.h"
#include "common/AppEnv.h"
#include "common/TextFile.h"
#include "plugins/PluginFile.h"

namespace {
using namespace testing_support;
using namespace plugins;

class PluginFileTest : public SweeporaTest {};

// Two entries of each kind, including an empty registry value name and an empty INI key, so the
// round trip covers empty fields.
Plugin Sample() {
  Plugin p;
  p.description = L"Temp logs";
  p.files = {{L"Yes", L"No", L"%WINDIR%\\Temp\\*.log"}, {L"No", L"Yes", L"C:\\Logs\\*.*"}};
  p.registry = {{L"Yes", L"No", L"HKEY_CURRENT_USER\\Software\\App", L""},
                {L"No", L"Yes", L"HKEY_LOCAL_MACHINE\\Software\\App\\MRU", L"File1"}};
  p.ini = {{L"app.ini", L"Recent", L"No", L"File1", L"C:\\App\\"}, {L"app.ini", L"Cache", L"Yes", L"", L"C:\\App\\"}};
  return p;
}

TEST_F(PluginFileTest, SaveThenLoadGivesTheSamePluginAndTheExactLines) {
  const std::wstring path = Dir() + L"Temp logs.spg";
  ASSERT_TRUE(SavePlugin(path, Sample()));
  EXPECT_EQ(LoadPlugin(path), Sample());
  EXPECT_EQ(ReadBytes(path),
            "D\x01Temp logs\r\n"
            "F\x01Yes\x01No\x01%WINDIR%\\Temp\\*.log\r\n"
            "F\x01No\x01Yes\x01" "C:\\Logs\\*.*\r\n"
            "R\x01Yes\x01No\x01HKEY_CURRENT_USER\\Software\\App\x01\r\n"
            "R\x01No\x01Yes\x01HKEY_LOCAL_MACHINE\\Software\\App\\MRU\x01" "File1\r\n"
            "I\x01" "app.ini\x01Recent\x01No\x01" "File1\x01" "C:\\App\\\r\n"
            "I\x01" "app.ini\x01" "Cache\x01Yes\x01\x01" "C:\\App\\\r\n");
}

TEST_F(PluginFileTest, AnEmptyDescriptionIsSavedAsTheKindAlone) {
  const std::wstring path = Dir() + L"empty.spg";
  // Even with no description the D line is written, with nothing after the separator.
  ASSERT_TRUE(SavePlugin(path, Plugin{}));
  EXPECT_EQ(ReadBytes(path), "D\x01\r\n");
}

// LoadPlugin returns what it can read rather than failing: kinds may come in any order, missing
// fields stay empty, and surplus fields and unknown lines are dropped.
TEST_F(PluginFileTest, LoadingToleratesDamagedAndReorderedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    Plugin expected;
  } cases[] = {
      {"entries in any order, description last",
       "I\x01" "a.ini\x01S\x01No\x01K\x01" "C:\\x\\\r\nF\x01Yes\x01No\x01" "C:\\y\\*.z\r\nD\x01" "desc\r\n",
       {L"desc", {{L"Yes", L"No", L"C:\\y\\*.z"}}, {}, {{L"a.ini", L"S", L"No", L"K", L"C:\\x\\"}}}},
      {"a missing field leaves its column empty",
       "F\x01Yes\r\nR\x01No\r\n",
       {L"", {{L"Yes", L"", L""}}, {{L"No", L"", L"", L""}}, {}}},
      {"lines without a separator, unknown and lower-case kinds are ignored",
       "\r\nstray text\r\nX\x01Yes\r\nd\x01lower\r\nD\x01kept\r\n",
       {L"kept", {}, {}, {}}},
      {"extra fields are ignored; a later description wins",
       "D\x01one\x01more\r\nF\x01No\x01No\x01" "C:\\a\\*.*\x01surplus\r\nD\x01two\r\n",
       {L"two", {{L"No", L"No", L"C:\\a\\*.*"}}, {}, {}}},
      {"an empty file is an empty plug-in", "", {}},
  };
  for (const Case& c : cases) {
    const std::wstring path = Dir() + L"case.spg";
    WriteBytes(path, c.bytes);
    EXPECT_EQ(LoadPlugin(path), c.expected) << c.name;
  }
  // A missing file loads as an empty Plugin, the same as an empty file.
  EXPECT_EQ(LoadPlugin(Dir() + L"missing.spg"), Plugin{});
}

// Device names are refused in any letter case and with an extension, but only with a single digit,
// so console and com10 pass; a trailing dot or space, wildcards and control characters are refused
// too.
TEST_F(PluginFileTest, OnlyPlainFileNamesArePluginNames) {
  struct Case {
    const wchar_t* name;
    bool plain;
  } cases[] = {
      {L"Logs.spg", true},         {L"Temp logs.spg", true},  {L"a.b.spg", true},
      {L"", false},                {L".", false},              {L"..", false},
      {L"..\\x.spg", false},       {L"sub\\x.spg", false},     {L"../x.spg", false},
      {L"C:x.spg", false},         {L"C:\\x.spg", false},      {L"con", false},
      {L"CON.spg", false},         {L"nul.spg", false},        {L"Com1.spg", false},
      {L"lpt9.spg", false},        {L"com0.spg", false},       {L"console.spg", true},
      {L"com10.spg", true},
      {L"x.spg.", false},          {L"x.spg ", false},         {L"a*b.spg", false},
      {L"tab\there.spg", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainPluginName(c.name), c.plain) << Narrow(c.name);
}

// Surrounding spaces, leading zeros and a sign are accepted; empty text, words, trailing
// characters, a lone sign and a value beyond the range of long long are not.
TEST_F(PluginFileTest, EnabledFlagsAreReadAsWholeNumbers) {
  struct Case {
    const wchar_t* text;
    bool number;
    long long value;
  } cases[] = {{L"1", true, 1}, {L" 1 ", true, 1}, {L"01", true, 1}, {L"0", true, 0}, {L"-1", true, -1},
               {L"+2", true, 2}, {L"", false, 0}, {L"yes", false, 0}, {L"1x", false, 0}, {L"-", false, 0},
               {L"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    // The 12345 sentinel shows that a successful read overwrites v; after a refusal, v is not
    // checked.
    long long v = 12345;
    EXPECT_EQ(ReadEnabledFlag(c.text, v), c.number) << Narrow(c.text);
    if (c.number) {
      EXPECT_EQ(v, c.value) << Narrow(c.text);
    }
  }
}

// A field cannot hold the \x01 separator or a line break, whether CRLF or a lone LF.
TEST_F(PluginFileTest, FieldsThatTheFormatCannotCarryAreRecognised) {
  EXPECT_TRUE(IsStorableField(L"C:\\Temp\\*.log"));
  EXPECT_FALSE(IsStorableField(L"a\x01" L"b"));
  EXPECT_FALSE(IsStorableField(L"a\r\nb"));
  EXPECT_FALSE(IsStorableField(L"a\nb"));
}

// SavePlugin does not create missing folders: it returns false and the folder is still absent.
TEST_F(PluginFileTest, SavingIntoAMissingFolderFailsAndCreatesNothing) {
  EXPECT_FALSE(SavePlugin(Dir() + L"no such folder\\x.spg", Sample()));
  EXPECT_FALSE(Exists(Dir() + L"no such folder"));
}

}  // namespace
