// The editor's and the generator's commands on the plain plug-in model.
#include "TestSupport.h"
#include "common/AppEnv.h"
#include "plugins/PluginEditing.h"

namespace {
using namespace testing_support;
using namespace plugins;

class PluginEditingTest : public SweeporaTest {};

// AddFileEntry returns "" on success and a message on refusal; its last argument is in/out and the
// call may clear it.
TEST_F(PluginEditingTest, FileEntries) {
  Plugin p;
  bool del = true;
  EXPECT_EQ(AddFileEntry(p, L"", L"*.log", true, del), L"You must provide a path");
  EXPECT_EQ(AddFileEntry(p, L"C:\\Temp", L"", true, del), L"You must provide a filename or specification");
  EXPECT_TRUE(p.files.empty());
  // A pattern other than *.* clears the delete-subfolders flag, so the entry stores "No" even
  // though true went in.
  EXPECT_EQ(AddFileEntry(p, L"C:\\Temp", L"*.log", true, del), L"");
  EXPECT_FALSE(del);  // "Delete subfolders" goes only with "*.*"
  del = true;
  EXPECT_EQ(AddFileEntry(p, L"C:\\Temp\\", L"*.*", true, del), L"");
  EXPECT_TRUE(del);
  ASSERT_EQ(p.files.size(), 2u);
  EXPECT_EQ(p.files[0].location, L"C:\\Temp\\*.log");
  EXPECT_EQ(p.files[0].deleteSubfolders, L"No");
  EXPECT_EQ(p.files[1].location, L"C:\\Temp\\*.*");
  EXPECT_EQ(p.files[1].recurse, L"Yes");
  EXPECT_EQ(p.files[1].deleteSubfolders, L"Yes");
  // A path holding \x01, the plug-in file's field separator, is refused and nothing is added.
  EXPECT_NE(AddFileEntry(p, L"C:\\Te\x01mp", L"*.*", true, del), L"");
  EXPECT_EQ(p.files.size(), 2u);
}

TEST_F(PluginEditingTest, RegistryEntriesAndTheirRefusals) {
  Plugin p;
  // Each subkey is empty or only spaces and backslashes, and each gets the same refusal.
  for (const wchar_t* subkey : {L"", L"\\", L"  ", L" \\ \\"})
    EXPECT_EQ(AddRegistryEntry(p, {L"HKEY_CURRENT_USER\\", subkey, L"v", false, false}), L"Please enter a subkey")
        << Narrow(subkey);
  EXPECT_TRUE(p.registry.empty());
  EXPECT_EQ(AddRegistryEntry(p, {L"HKEY_CURRENT_USER\\", L"Software\\App", L"", true, true}), L"");
  EXPECT_EQ(AddRegistryEntry(p, {L"HKEY_LOCAL_MACHINE\\", L"Software\\App", L"", false, false}), L"");
  ASSERT_EQ(p.registry.size(), 2u);
  // The two flags become "Yes"/"No" strings ahead of the joined key path.
  EXPECT_EQ(p.registry[0], (RegistryEntry{L"Yes", L"Yes", L"HKEY_CURRENT_USER\\Software\\App", L""}));
  EXPECT_EQ(p.registry[1], (RegistryEntry{L"No", L"No", L"HKEY_LOCAL_MACHINE\\Software\\App", L""}));
}

TEST_F(PluginEditingTest, NumberedNames) {
  // forSubkeys decides whether the running number goes on the subkey or on the value name.
  auto make = [](bool forSubkeys, int from, int to, bool pad, int zeros, std::vector<RegistryEntry>& out) {
    KeygenInput in;
    in.registry = {L"HKEY_CURRENT_USER\\", forSubkeys ? L"App\\File" : L"App", forSubkeys ? L"val" : L"Item", false,
                   false};
    in.forSubkeys = forSubkeys;
    in.from = from;
    in.to = to;
    in.pad = pad;
    in.padZeros = zeros;
    return GenerateRegistryEntries(in, out);
  };
  std::vector<RegistryEntry> out;
  // 0 to 2 is inclusive, giving three entries; one padding zero makes File00 to File02.
  EXPECT_EQ(make(true, 0, 2, true, 1, out), L"");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].keyPath, L"HKEY_CURRENT_USER\\App\\File00");
  EXPECT_EQ(out[2].keyPath, L"HKEY_CURRENT_USER\\App\\File02");
  EXPECT_EQ(out[2].valueName, L"val");
  out.clear();
  // Numbering the value name leaves the key path at App.
  EXPECT_EQ(make(false, 1, 2, false, 1, out), L"");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].keyPath, L"HKEY_CURRENT_USER\\App");
  EXPECT_EQ(out[0].valueName, L"Item1");
  EXPECT_EQ(out[1].valueName, L"Item2");
  out.clear();
  // Padding prefixes the given count of zeros instead of widening to a fixed width, so 10 becomes
  // 010.
  EXPECT_EQ(make(true, 9, 10, true, 1, out), L"");  // a fixed prefix: 09, 010
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].keyPath, L"HKEY_CURRENT_USER\\App\\File010");
  out.clear();
  EXPECT_EQ(make(true, 3, 3, true, 2, out), L"");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].keyPath, L"HKEY_CURRENT_USER\\App\\File003");
  out.clear();
  // A reversed range is refused before anything is appended.
  EXPECT_EQ(make(true, 10, 2, false, 1, out), L"The To value should be greater than from");
  EXPECT_TRUE(out.empty());
}

TEST_F(PluginEditingTest, IniSectionsKeysAndEntries) {
  const std::wstring ini = Dir() + L"app.ini";
  WriteBytes(ini, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n;[A] comment\r\n[]\r\n");
  // The ';' line and the empty [] header are not listed as sections.
  EXPECT_EQ(IniSections(ini), (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(IniKeys(ini, L"A"), std::vector<std::wstring>{L"x"});
  EXPECT_EQ(IniKeys(ini, L"B"), std::vector<std::wstring>{L"y"});
  Plugin p;
  EXPECT_EQ(AddIniEntry(p, L"app.ini", L"A", false, L"x"), L"File Path is not valid");
  EXPECT_EQ(AddIniEntry(p, ini, L"", false, L"x"), L"Please select a section");
  EXPECT_EQ(AddIniEntry(p, ini, L"A", false, L""), L"Please enter a value");
  EXPECT_EQ(AddIniEntry(p, ini, L"A", true, L"x"), L"");
  EXPECT_EQ(AddIniEntry(p, ini, L"B", false, L"y"), L"");
  ASSERT_EQ(p.ini.size(), 2u);
  // The full path is split into file name and folder, and the folder keeps its trailing separator;
  // erasing the section ("Yes") drops key x, while "No" keeps key y.
  EXPECT_EQ(p.ini[0], (IniEntry{L"app.ini", L"A", L"Yes", L"", Dir()}));
  EXPECT_EQ(p.ini[1], (IniEntry{L"app.ini", L"B", L"No", L"y", Dir()}));
}

TEST_F(PluginEditingTest, NewPluginNamesStayInsideThePluginsFolder) {
  std::wstring name, message;
  // ".spg" is appended even to a name already ending in it, and the path lies in the Plugins
  // folder.
  EXPECT_EQ(NewPluginPath(L"Logs", name, message), AppFile(L"Plugins") + L"\\Logs.spg");
  EXPECT_EQ(name, L"Logs.spg");
  EXPECT_EQ(NewPluginPath(L"Logs.spg", name, message), AppFile(L"Plugins") + L"\\Logs.spg.spg");
  // Parent references, either slash, a drive, a device name or a colon each give an empty path and
  // a message.
  for (const wchar_t* bad : {L"..\\evil", L"sub/x", L"C:\\x", L"CON", L"a:b"}) {
    EXPECT_EQ(NewPluginPath(bad, name, message), L"") << Narrow(bad);
    EXPECT_FALSE(message.empty());
  }
}

}  // namespace
