// The cookie viewer: the record table of a cookie file, and the window that
// shows one file.
#include <windows.h>

#include "IETestSupport.h"
#include "ietools/CookieFile.h"
#include "ietools/FrmCookies.h"

namespace {
using namespace testing_support;

// name, value, domain, secure: one expected row.
struct Row {
  // Field-by-field == lets a whole vector of rows be compared in one EXPECT_EQ.
  std::wstring name, value, domain, secure;
  bool operator==(const Row&) const = default;
};

// gtest finds this through argument-dependent lookup and uses it to print rows in failure
// messages, narrowing each field with Narrow.
void PrintTo(const Row& r, std::ostream* out) {
  *out << "{" << Narrow(r.name) << ", " << Narrow(r.value) << ", " << Narrow(r.domain) << ", " << Narrow(r.secure)
       << "}";
}

// Only four fields of each record are kept, in the parser's order, so other fields such as source
// do not affect the comparison.
std::vector<Row> Rows(const std::vector<CookieRecord>& records) {
  std::vector<Row> rows;
  for (const CookieRecord& r : records) rows.push_back({r.name, r.value, r.domain, r.secure});
  return rows;
}

// Builds one record: the four given lines, then four fixed numeric lines, each followed by eol,
// then a line holding only "*". Record("a", "1", "one.test/", "0") gives nine lines, ending in
// "30180000\n*\n".
std::string Record(const std::string& name, const std::string& value, const std::string& domain,
                   const std::string& flags, const char* eol = "\n") {
  std::string text;
  for (const std::string& line : {name, value, domain, flags, std::string("2563223552"), std::string("31117622"),
                                   std::string("2876539248"), std::string("30180000")})
    text += line + eol;
  return text + "*" + eol;
}

// By these cases, flag "0" gives "False", "1" gives "True", and any other flag leaves Secure
// empty. A record is dropped when it has no domain line or its domain line is empty.
TEST(CookieRecords, SplitAtStarLinesOnly) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Row> rows;
  } cases[] = {
      {"three records, in the file's order",
       Record("a", "1", "one.test/", "0") + Record("b", "2", "two.test/", "1") + Record("c", "3", "three.test/", "0"),
       {{L"a", L"1", L"one.test/", L"False"}, {L"b", L"2", L"two.test/", L"True"}, {L"c", L"3", L"three.test/", L"False"}}},
      {"a value holding \"*\" keeps its record whole",
       Record("star", "a*b", "star.test/", "0") + Record("next", "*x*", "next.test/", "1"),
       {{L"star", L"a*b", L"star.test/", L"False"}, {L"next", L"*x*", L"next.test/", L"True"}}},
      {"CR LF line ends", Record("crlf", "v", "crlf.test/", "1", "\r\n"), {{L"crlf", L"v", L"crlf.test/", L"True"}}},
      {"flags other than 0 and 1 leave Secure empty",
       Record("f", "v", "flags.test/", "1024") + Record("g", "v", "flags.test/", "x"),
       {{L"f", L"v", L"flags.test/", L""}, {L"g", L"v", L"flags.test/", L""}}},
      {"a last record cut short shows what it has",
       Record("full", "v", "full.test/", "0") + "short\nval\nshort.test/\n",
       {{L"full", L"v", L"full.test/", L"False"}, {L"short", L"val", L"short.test/", L""}}},
      {"a last record without its domain shows nothing", Record("full", "v", "full.test/", "0") + "short\nval\n",
       {{L"full", L"v", L"full.test/", L"False"}}},
      {"a file without any \"*\" is one record", "solo\nv\nsolo.test/\n1\n5\n6\n7\n8\n",
       {{L"solo", L"v", L"solo.test/", L"True"}}},
      {"a record with an empty domain line is left out", "gone\nv\n\n0\n1\n2\n3\n4\n*\n" + Record("k", "v", "k/", "0"),
       {{L"k", L"v", L"k/", L"False"}}},
      {"an empty file", "", {}},
      {"only a line break after the last \"*\"", Record("a", "1", "one.test/", "0") + "\n",
       {{L"a", L"1", L"one.test/", L"False"}}},
  };
  for (const Case& c : cases) {
    // This widens each byte to one wchar_t, which is correct for the ASCII test texts.
    std::wstring text(c.text.begin(), c.text.end());
    EXPECT_EQ(Rows(ParseCookieText(text)), c.rows) << c.what;
  }
  // The record ends in a "*" line followed by CR LF, so the test also covers the source text.
  const std::vector<CookieRecord> one = ParseCookieText(L"n\r\nv\r\nd/\r\n0\r\n1\r\n2\r\n3\r\n4\r\n*\r\n");
  ASSERT_EQ(one.size(), 1u);
  // The source keeps the CR LF pairs between lines but leaves out the line end before the closing
  // "*" line and the "*" line itself.
  EXPECT_EQ(one[0].source, L"n\r\nv\r\nd/\r\n0\r\n1\r\n2\r\n3\r\n4");
}

class CookieViewerTest : public SweeporaTest {};

TEST_F(CookieViewerTest, ShowsTheFilesRecordsLastFirst) {
  // The Parent column is expected to show this file name without its folder.
  const std::wstring file = Dir() + L"tester@two.test[1].txt";
  WriteBytes(file, Record("first", "1", "one.test/", "0") + Record("second", "x*y", "two.test/path/", "1"));
  // The options window that opens the viewer, as a plain top-level window.
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  bool shown = false;
  // The host runs this script while the viewer is shown modally. cmdOK_Click ends the modal loop
  // so that ShowCookieViewer can return, and every check inside the script runs before that
  // return.
  TestHost().modalScript.push_back([&](ui::Form& form) {
    auto& w = dynamic_cast<FrmCookies&>(form);
    shown = true;
    EXPECT_EQ(w.Caption(), L"Cookie Information");
    const std::vector<std::wstring> headers = {L"Domain  ", L"Cookie Name  ", L"Cookie Value  ",
                                               L"Secure  ", L"Source  ",      L"Parent  "};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(w.Lst_Cook.ColumnHeader(c), headers[c]);
    ASSERT_EQ(w.Lst_Cook.ListItems.Count(), 2);
    // Row 0 holds "second", the file's last record, so the list shows the records in reverse file
    // order.
    EXPECT_EQ(w.Lst_Cook.Text(0), L"two.test/path/");
    EXPECT_EQ(w.Lst_Cook.SubItem(0, FrmCookies::kColName), L"second");
    EXPECT_EQ(w.Lst_Cook.SubItem(0, FrmCookies::kColValue), L"x*y");
    EXPECT_EQ(w.Lst_Cook.SubItem(0, FrmCookies::kColSecure), L"True");
    // The record's lines side by side, each line end marked: a cell would draw a
    // line end as a box.
    EXPECT_EQ(w.Lst_Cook.SubItem(0, FrmCookies::kColSource),
              L"second \u00B6 x*y \u00B6 two.test/path/ \u00B6 1 \u00B6 2563223552 \u00B6 31117622 \u00B6 "
              L"2876539248 \u00B6 30180000");
    EXPECT_EQ(w.Lst_Cook.SubItem(0, FrmCookies::kColParent), L"tester@two.test[1].txt");
    EXPECT_EQ(w.Lst_Cook.Text(1), L"one.test/");
    EXPECT_EQ(w.Lst_Cook.SubItem(1, FrmCookies::kColSecure), L"False");
    // Modal to the window that asked.
    EXPECT_EQ(GetWindow(w.hwnd(), GW_OWNER), owner);
    EXPECT_FALSE(IsWindowEnabled(owner));
    w.cmdOK_Click();
  });
  ShowCookieViewer(file, owner);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
  EXPECT_TRUE(Exists(file));  // only read
}

TEST_F(CookieViewerTest, MissingOrEmptyFileShowsAnEmptyList) {
  WriteBytes(Dir() + L"empty.txt", "");
  for (const std::wstring& file : {Dir() + L"gone.txt", Dir() + L"empty.txt", std::wstring(L"relative.txt")}) {
    // Starting at -1 makes the check fail when the script never ran, which would mean the viewer
    // was never shown.
    int rows = -1;
    TestHost().modalScript.push_back([&](ui::Form& form) {
      rows = dynamic_cast<FrmCookies&>(form).Lst_Cook.ListItems.Count();
    });
    ShowCookieViewer(file, nullptr);
    EXPECT_EQ(rows, 0) << Narrow(file);
  }
  // None of the missing, empty or relative files caused a message box.
  EXPECT_TRUE(TestHost().messages.empty());
}

}  // namespace
