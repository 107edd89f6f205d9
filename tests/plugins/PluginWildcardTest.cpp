// The file pattern of plug-in file entries.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "plugins/PluginWildcard.h"

namespace {
using plugins::FileSpecMatches;

// Each case runs FileSpecMatches on one pattern and one name and compares the answer. Together
// they fix the rules: "*.*" also takes a name with no dot, and both sides are lower-cased, letters
// beyond ASCII included. "#" takes exactly one digit. Brackets hold sets, ranges and "!" negation,
// and inside them "*", "?" and "#" stand for themselves. An unclosed bracket matches nothing. The
// long run of "a" with no "b" must still come back false.
TEST(PluginWildcardTest, Table) {
  struct Case {
    const wchar_t* spec;
    const wchar_t* name;
    bool match;
  } cases[] = {
      {L"*.*", L"README", true},          // "*.*" takes names without a dot
      {L"*.*", L"a.b", true},
      {L"*.?", L"README", false},
      {L"*.?", L"a.b", true},
      {L"*.?", L"a.bc", false},
      {L"*.log", L"B.Log", true},         // both sides lower-cased
      {L"*.LOG", L"a.log", true},
      {L"*.log", L"a.log.bak", false},
      {L"data##", L"data01", true},
      {L"data##", L"data1x", false},
      {L"data##", L"data1", false},
      {L"?", L"", false},
      {L"*", L"", true},
      {L"", L"", true},
      {L"", L"a", false},
      {L"a*", L"a", true},
      {L"*a", L"ba", true},
      {L"*a", L"ab", false},
      {L"[abc].txt", L"b.txt", true},
      {L"[abc].txt", L"d.txt", false},
      {L"[a-c]x", L"Bx", true},           // a range, after lower-casing
      {L"[A-C]x", L"bx", true},
      {L"[!a-c]x", L"bx", false},
      {L"[!a-c]x", L"dx", true},
      {L"[*?#]", L"*", true},             // special characters stand for themselves in brackets
      {L"[*?#]", L"#", true},
      {L"[*?#]", L"a", false},
      {L"[[]x", L"[x", true},
      {L"x[", L"x[", false},              // an unclosed bracket matches nothing
      {L"[ab", L"a", false},
      {L"a*b*c", L"aXbYc", true},
      {L"a*b*c", L"aXbY", false},
      {L"*a*a*a*a*b", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {L"*a*a*a*a*b", L"aaaaaaaaaaaaaaaaaaaaab", true},
      {L"\u00c4*", L"\u00e4bc", true},     // letters beyond ASCII are lower-cased too
  };
  // The table has no labels, so the failure message names the pattern and the name of the failing
  // case.
  for (const Case& c : cases)
    EXPECT_EQ(FileSpecMatches(c.spec, c.name), c.match)
        << testing_support::Narrow(c.spec) << " / " << testing_support::Narrow(c.name);
}

// A pattern is refused only for a bracket that opens and never closes; a lone "]" with no "["
// before it still passes.
TEST(PluginWildcardTest, ValidityIsAboutClosedBrackets) {
  EXPECT_TRUE(plugins::IsValidFileSpec(L"*.[ch]"));
  EXPECT_TRUE(plugins::IsValidFileSpec(L"a]b"));
  EXPECT_FALSE(plugins::IsValidFileSpec(L"*.[ch"));
}

}  // namespace
