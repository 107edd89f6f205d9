// The one case-insensitive comparison: ordinal, with the letter case folded as
// the file system folds it.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "common/TextHelpers.h"

using testing_support::Narrow;

namespace {

TEST(TextCompareTest, SameTextNoCaseFoldsCaseOnly) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } cases[] = {
      {L"", L"", true},
      {L"Cache", L"CACHE", true},
      {L"c:\\Temp\\x.TMP", L"C:\\TEMP\\X.tmp", true},
      {L"\x00e9t\x00e9", L"\x00c9T\x00c9", true},  // letters beyond ASCII fold too
      {L"stra\x00df" L"e", L"STRASSE", false},      // no locale rule makes one letter two
      {L"a", L"a ", false},
      {L"a.", L"a", false},                         // trailing dots are part of a name
      {L"x", L"", false},
      {L"-H", L"-h", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.a) + " / " + Narrow(c.b));
    EXPECT_EQ(SameTextNoCase(c.a, c.b), c.same);
    EXPECT_EQ(SameTextNoCase(c.b, c.a), c.same);
  }
  // Embedded NULs are compared, not taken for the end of the text.
  EXPECT_FALSE(SameTextNoCase(std::wstring(L"a\0b", 3), std::wstring(L"a\0c", 3)));
  EXPECT_TRUE(SameTextNoCase(std::wstring(L"a\0b", 3), std::wstring(L"A\0B", 3)));
}

TEST(TextCompareTest, PrefixSuffixAndFind) {
  EXPECT_TRUE(StartsWithNoCase(L"HTTP://x", L"http://"));
  EXPECT_FALSE(StartsWithNoCase(L"http:/", L"http://"));
  EXPECT_TRUE(StartsWithNoCase(L"x", L""));
  EXPECT_TRUE(EndsWithNoCase(L"setup.BAT", L".bat"));
  EXPECT_FALSE(EndsWithNoCase(L"bat", L".bat"));

  struct Case {
    const wchar_t* text;
    const wchar_t* what;
    size_t from;
    size_t at;
  } cases[] = {
      {L"C:\\%SystemRoot%\\x", L"%SYSTEMROOT%", 0, 3},
      {L"a.URL.url", L".url", 0, 1},
      {L"a.URL.url", L".url", 2, 5},
      {L"a.URL.url", L".url", 6, std::wstring::npos},
      {L"abc", L"abcd", 0, std::wstring::npos},
      {L"abc", L"", 1, 1},
      {L"abc", L"", 4, std::wstring::npos},
      {L"", L"x", 0, std::wstring::npos},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindNoCase(c.text, c.what, c.from), c.at) << Narrow(c.text) << " / " << Narrow(c.what) << " @" << c.from;
}

}  // namespace
