// The file layer against hostile names and links: every byte outside the target survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/FileLayer.h"

using namespace testing_support;

namespace {

class FileLayerTest : public SweeporaTest {
 protected:
  // Every path the walk hands out, in order; folders end in "\".
  std::vector<std::wstring> Walk(const std::wstring& root, size_t* unjoinable = nullptr) {
    std::vector<std::wstring> seen;
    files::WalkTree(
        root, [&](const files::Listed& e) { seen.push_back(e.path); return files::Visit::Continue; }, unjoinable);
    return seen;
  }
  static bool Has(const std::vector<std::wstring>& v, const std::wstring& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
};

TEST_F(FileLayerTest, LiteralFormsAndJoinableNames) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\a\\b.", L"\\\\?\\C:\\a\\b."},
      {L"\\\\srv\\share\\x", L"\\\\?\\UNC\\srv\\share\\x"},
      {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
      {L"", L""},
      {L"a\\b", L""},
      {L"C:a", L""},
      {L"\\a", L""},
      {L"\\\\.\\C:\\x", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(files::Literal(c.in), c.out) << Narrow(c.in);
  for (const wchar_t* bad : {L"", L".", L"..", L"..\\", L"a\\b", L"a/b", L"a\x01"})
    EXPECT_FALSE(files::IsJoinableName(bad)) << Narrow(bad);
  for (const wchar_t* good : {L"a.", L"a ", L"...", L".x", L"\x00e9t\x00e9"})
    EXPECT_TRUE(files::IsJoinableName(good)) << Narrow(good);
}

TEST_F(FileLayerTest, WalkKeepsTrailingDotsAndPassesOverNamesThatCannotBeJoined) {
  const std::wstring root = Dir() + L"walk\\";
  MakeDirs(root + L"sub\\");
  WriteBytes(L"\\\\?\\" + root + L"ledger.", "");
  WriteBytes(root + L"ledger", "full");
  WriteBytes(root + L"sub\\x.tmp", "x");
  ASSERT_TRUE(MakeUnixEntry(root, "..\\", false));
  ASSERT_TRUE(MakeUnixEntry(root, "a\\b", true));
  size_t unjoinable = 0;
  auto seen = Walk(root, &unjoinable);
  EXPECT_TRUE(Has(seen, root + L"ledger."));
  EXPECT_TRUE(Has(seen, root + L"ledger"));
  EXPECT_TRUE(Has(seen, root + L"sub\\"));
  EXPECT_TRUE(Has(seen, root + L"sub\\x.tmp"));
  EXPECT_EQ(unjoinable, 2u);
  for (const auto& p : seen) EXPECT_EQ(p.find(L"..\\"), std::wstring::npos) << Narrow(p);
  // Files of a folder come before its subfolders' contents.
  auto pos = [&](const std::wstring& p) { return std::find(seen.begin(), seen.end(), p) - seen.begin(); };
  EXPECT_LT(pos(root + L"ledger"), pos(root + L"sub\\"));
  EXPECT_LT(pos(root + L"sub\\"), pos(root + L"sub\\x.tmp"));
}

TEST_F(FileLayerTest, WalkNeverEntersALinkMetBelowItsRoot) {
  const std::wstring root = Dir() + L"w\\";
  const std::wstring outside = Dir() + L"outside\\";
  MakeDirs(root);
  MakeDirs(outside + L"tree\\");
  WriteBytes(outside + L"tree\\precious.txt", "precious");
  ASSERT_TRUE(MakeLink(root + L"link", outside + L"tree", true));
  // An empty look-alike beside the link: "link." must never lead into "link".
  MakeDirs(L"\\\\?\\" + root + L"link.\\");
  auto seen = Walk(root);
  EXPECT_TRUE(Has(seen, root + L"link\\"));   // reported, so it can be removed as a link
  EXPECT_TRUE(Has(seen, root + L"link.\\"));
  for (const auto& p : seen) EXPECT_EQ(p.find(L"precious"), std::wstring::npos) << Narrow(p);
  // A root behind a link is walked (a junction on the way to a profile is
  // common), but never a link met below it.
  EXPECT_TRUE(Has(Walk(root + L"link\\"), root + L"link\\precious.txt"));
  for (const wchar_t* bad : {L"", L"rel\\", L"C:", L"C:x\\"})
    EXPECT_FALSE(files::WalkTree(bad, [](const files::Listed&) { return files::Visit::Continue; })) << Narrow(bad);
}

TEST_F(FileLayerTest, DeleteActsOnTheNameGivenAndNeverThroughALink) {
  const std::wstring d = Dir();
  WriteBytes(L"\\\\?\\" + d + L"ledger.", "");
  WriteBytes(d + L"ledger", "full");
  WriteBytes(d + L"target.txt", "precious");
  ASSERT_TRUE(MakeLink(d + L"filelink.txt", d + L"target.txt", false));
  WriteBytes(d + L"ro.txt", "r");
  SetFileAttributesW((d + L"ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  files::Refusal why{};
  EXPECT_TRUE(files::DeleteFileNow(d + L"ledger.", &why));
  EXPECT_EQ(ReadBytes(d + L"ledger"), "full");
  EXPECT_FALSE(Exists(L"\\\\?\\" + d + L"ledger."));

  bool linkGone = files::DeleteFileNow(d + L"filelink.txt", &why);
  EXPECT_EQ(ReadBytes(d + L"target.txt"), "precious");
  if (!linkGone) {
    EXPECT_EQ(why, files::Refusal::Link);
  }

  EXPECT_TRUE(files::DeleteFileNow(d + L"ro.txt", &why));
  EXPECT_FALSE(files::DeleteFileNow(d + L"missing.txt", &why));
  EXPECT_EQ(why, files::Refusal::Missing);
  EXPECT_FALSE(files::DeleteFileNow(L"relative.txt", &why));
  EXPECT_EQ(why, files::Refusal::BadName);
}

TEST_F(FileLayerTest, FolderRemovalTakesOnlyEmptyFoldersAndNeverATarget) {
  const std::wstring d = Dir();
  MakeDirs(d + L"empty\\");
  MakeDirs(d + L"full\\");
  WriteBytes(d + L"full\\f.txt", "f");
  MakeDirs(d + L"emptytarget\\");
  ASSERT_TRUE(MakeLink(d + L"dirlink", d + L"emptytarget", true));
  EXPECT_TRUE(files::RemoveEmptyFolder(d + L"empty\\"));
  EXPECT_FALSE(files::RemoveEmptyFolder(d + L"full\\"));
  EXPECT_TRUE(Exists(d + L"full\\f.txt"));
  files::RemoveEmptyFolder(d + L"dirlink\\");
  EXPECT_TRUE(Exists(d + L"emptytarget"));
}

TEST_F(FileLayerTest, ReplacingWriteNeverWritesThroughALink) {
  const std::wstring d = Dir();
  EXPECT_TRUE(files::WriteFileReplacing(d + L"list.txt", "one"));
  EXPECT_TRUE(files::WriteFileReplacing(d + L"list.txt", "two"));
  EXPECT_EQ(ReadBytes(d + L"list.txt"), "two");
  WriteBytes(d + L"target.txt", "precious");
  ASSERT_TRUE(MakeLink(d + L"link.txt", d + L"target.txt", false));
  EXPECT_FALSE(files::WriteFileReplacing(d + L"link.txt", "evil"));
  EXPECT_EQ(ReadBytes(d + L"target.txt"), "precious");
}

}  // namespace
