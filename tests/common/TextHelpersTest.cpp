// Byte-size, date and decimal texts in the pinned English locale (LCID 0x409:
// "," groups thousands, "." separates decimals, "/" and ":" separate dates and
// times), and the found-folders ordering.
#include <algorithm>
#include <numeric>

#include "TestSupport.h"
#include "common/TextHelpers.h"

namespace {

using testing_support::Narrow;
using testing_support::SweeporaTest;
using testing_support::TestHost;

class TextHelpersTest : public SweeporaTest {};

SYSTEMTIME MakeTime(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// The UTC file time of a local wall-clock time.
FILETIME LocalToFileTime(const SYSTEMTIME& local) {
  // SystemTimeToFileTime only packs the fields. LocalFileTimeToFileTime then shifts them from
  // local to UTC with the current zone, so a formatter that shifts back shows the wall-clock time
  // given.
  FILETIME lft{}, ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&local, &lft));
  EXPECT_TRUE(LocalFileTimeToFileTime(&lft, &ft));
  return ft;
}

TEST_F(TextHelpersTest, FormatByteSizePicksUnitAndRoundsHalvesAwayFromZero) {
  struct Case {
    double size;
    uint8_t decimals;
    const wchar_t* expected;
  } cases[] = {
      {0, 2, L"0 Bytes"},
      {1023, 2, L"1,023 Bytes"},
      {500.5, 2, L"501 Bytes"},        // bytes never show decimals; the half goes up
      {1024, 2, L"1.00 KB"},
      {1536, 2, L"1.50 KB"},
      {1536, 3, L"1.500 KB"},
      {1152, 2, L"1.13 KB"},           // 1.125 exactly: half away from zero, not to even
      {2560, 0, L"3 KB"},              // 2.5 exactly
      {1048575, 2, L"1,024.00 KB"},
      {1048576, 2, L"1.00 MB"},
      {1073741823, 2, L"1,024.00 MB"},
      {1073741824, 2, L"1.00 GB"},
      {1023.5, 2, L"0.00 GB"},         // between the byte and kilobyte ranges
      {1099511627776.0, 2, L"1,024.00 GB"},
      {-2147483648.0, 2, L"-2.00 GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatByteSize(c.size, c.decimals, true), c.expected) << c.size << " with " << int(c.decimals);
  }
}

TEST_F(TextHelpersTest, FormatByteSizeWithoutUnitGivesTheNumberOnly) {
  EXPECT_EQ(FormatByteSize(1536, 2, false), L"1.50");
  EXPECT_EQ(FormatByteSize(1023, 2, false), L"1,023");
  // 5368709120 is 5 × 2^30, so the number part is 5 and one decimal gives "5.0" with no unit.
  EXPECT_EQ(FormatByteSize(5368709120.0, 1, false), L"5.0");
}

TEST_F(TextHelpersTest, TrimAtNullCutsAtTheFirstNul) {
  struct Case {
    // The NUL cases are built with an explicit length, since a wstring made from a bare literal
    // would already stop at the first NUL.
    std::wstring in, out;
  } cases[] = {
      {L"abc", L"abc"},
      {std::wstring(L"\0abc", 4), L""},
      {std::wstring(L"ab\0cd\0", 6), L"ab"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimAtNull(c.in), c.out) << Narrow(c.out);
}

// Hour 0 shows as 12 AM and hour 12 as 12 PM. Month and day are zero-padded but the hour is not
// ("1:00:00"), and 999 ms is dropped rather than rounded up to the next second.
TEST_F(TextHelpersTest, FormatFileTimeUsesTwelveHourClockAndDropsMilliseconds) {
  struct Case {
    SYSTEMTIME local;
    const wchar_t* expected;
  } cases[] = {
      {MakeTime(2024, 3, 5, 0, 5, 9), L"03/05/2024 12:05:09 AM"},
      {MakeTime(2024, 3, 5, 0, 5, 9, 999), L"03/05/2024 12:05:09 AM"},
      {MakeTime(2024, 3, 5, 11, 59, 59), L"03/05/2024 11:59:59 AM"},
      {MakeTime(2024, 3, 5, 12, 0, 0), L"03/05/2024 12:00:00 PM"},
      {MakeTime(2024, 3, 5, 13, 0, 0), L"03/05/2024 1:00:00 PM"},
      {MakeTime(1999, 12, 31, 23, 7, 30), L"12/31/1999 11:07:30 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFileTime(LocalToFileTime(c.local)), c.expected);
}

TEST_F(TextHelpersTest, FileTimeToLocalSystemTimeRoundTripsAndLeavesZeroOnFailure) {
  SYSTEMTIME local = MakeTime(2023, 1, 17, 8, 30, 15, 250);
  SYSTEMTIME back = FileTimeToLocalSystemTime(LocalToFileTime(local));
  EXPECT_EQ(back.wYear, 2023);
  EXPECT_EQ(back.wMonth, 1);
  EXPECT_EQ(back.wDay, 17);
  EXPECT_EQ(back.wHour, 8);
  EXPECT_EQ(back.wMinute, 30);
  EXPECT_EQ(back.wSecond, 15);
  EXPECT_EQ(back.wMilliseconds, 250);

  // With every bit set the conversion fails. The result must then be an all-zero SYSTEMTIME,
  // checked byte for byte.
  FILETIME invalid{0xFFFFFFFFu, 0xFFFFFFFFu};
  SYSTEMTIME zero{};
  SYSTEMTIME got = FileTimeToLocalSystemTime(invalid);
  EXPECT_EQ(memcmp(&got, &zero, sizeof zero), 0);
}

TEST_F(TextHelpersTest, GetStringFromPointerReadsAnsiText) {
  EXPECT_EQ(GetStringFromPointer(nullptr), L"");
  EXPECT_EQ(GetStringFromPointer(""), L"");
  EXPECT_EQ(GetStringFromPointer("Cookie:user@host/"), L"Cookie:user@host/");
  EXPECT_EQ(GetStringFromPointer("caf\xE9"), L"caf\u00E9");  // code page 1252
}

// The general date pads nothing. An exact midnight drops the time, but one second past it keeps
// "12:00:01 AM". The loop then checks that ParseLocaleDate reads each text back field for field.
TEST_F(TextHelpersTest, GeneralDateLeavesOutMidnightAndParsesBack) {
  EXPECT_EQ(FormatGeneralDate(MakeTime(2024, 3, 5, 13, 5, 9)), L"3/5/2024 1:05:09 PM");
  EXPECT_EQ(FormatGeneralDate(MakeTime(2024, 3, 5)), L"3/5/2024");
  EXPECT_EQ(FormatGeneralDate(MakeTime(2024, 3, 5, 0, 0, 1)), L"3/5/2024 12:00:01 AM");

  for (const SYSTEMTIME& st : {MakeTime(2024, 3, 5, 13, 5, 9), MakeTime(2024, 12, 31), MakeTime(2001, 1, 2, 0, 0, 1)}) {
    std::wstring text = FormatGeneralDate(st);
    SYSTEMTIME parsed{};
    ASSERT_TRUE(ParseLocaleDate(text, parsed)) << Narrow(text);
    EXPECT_EQ(parsed.wYear, st.wYear) << Narrow(text);
    EXPECT_EQ(parsed.wMonth, st.wMonth) << Narrow(text);
    EXPECT_EQ(parsed.wDay, st.wDay) << Narrow(text);
    EXPECT_EQ(parsed.wHour, st.wHour) << Narrow(text);
    EXPECT_EQ(parsed.wMinute, st.wMinute) << Narrow(text);
    EXPECT_EQ(parsed.wSecond, st.wSecond) << Narrow(text);
  }
}

TEST_F(TextHelpersTest, ParseLocaleDateRefusesTextThatIsNoDate) {
  SYSTEMTIME out = MakeTime(2000, 1, 1, 1, 1, 1);
  for (const wchar_t* text : {L"", L"not a date", L"13/45/2024"}) {
    EXPECT_FALSE(ParseLocaleDate(text, out)) << Narrow(text);
  }
  // A failed parse leaves the output untouched; month 13 and day 45 make the last text no date.
  EXPECT_EQ(out.wYear, 2000);  // left as it was
}

TEST_F(TextHelpersTest, OleDatesCountDaysFrom1899AndCarryTheTimeAsFraction) {
  EXPECT_DOUBLE_EQ(SystemTimeToOleDate(MakeTime(1899, 12, 30)), 0.0);
  EXPECT_DOUBLE_EQ(SystemTimeToOleDate(MakeTime(2024, 3, 5, 12, 0, 0)), 45356.5);
  // Before the epoch, 1899-12-29 06:00 is -1.25 and not the linear -0.75. The whole part counts
  // days back while the fraction still adds the time of day.
  EXPECT_DOUBLE_EQ(SystemTimeToOleDate(MakeTime(1899, 12, 29, 6, 0, 0)), -1.25);

  SYSTEMTIME st = OleDateToSystemTime(45356.75);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wDay, 5);
  EXPECT_EQ(st.wHour, 18);
  EXPECT_EQ(st.wMinute, 0);

  SYSTEMTIME leap = MakeTime(2020, 2, 29, 23, 59, 59);
  SYSTEMTIME back = OleDateToSystemTime(SystemTimeToOleDate(leap));
  EXPECT_EQ(back.wYear, 2020);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wHour, 23);
  EXPECT_EQ(back.wMinute, 59);
  EXPECT_EQ(back.wSecond, 59);
}

// The value is rounded to the given significant digits and then trailing zeros are dropped.
// 999.99996 at 7 digits becomes 1000.000 and so "1000". 123456789 becomes 123456800, written out
// with no exponent, and -0.0 prints as "0".
TEST_F(TextHelpersTest, ShortestDecimalTextDropsTrailingZerosAndKeepsSignificantDigits) {
  struct Case {
    double value;
    int significant;
    const wchar_t* expected;
  } cases[] = {
      {483.117, 7, L"483.117"},
      {250.5, 7, L"250.5"},
      {17, 7, L"17"},
      {1.5, 15, L"1.5"},
      {0, 15, L"0"},
      {-0.0, 15, L"0"},
      {0.1 + 0.2, 15, L"0.3"},
      {999.99996, 7, L"1000"},
      {123456789, 7, L"123456800"},
      {0.000125, 15, L"0.000125"},
      {-2.5, 15, L"-2.5"},
      {1e20, 15, L"100000000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortestDecimalText(c.value, c.significant), c.expected) << c.value << " / " << c.significant;
  }
}

std::vector<std::wstring> Texts(std::initializer_list<const wchar_t*> items) {
  return std::vector<std::wstring>(items.begin(), items.end());
}

TEST_F(TextHelpersTest, SortArrayMakesOnePassPairPerGap) {
  struct Case {
    std::vector<std::wstring> in, out;
  } cases[] = {
      {{}, {}},
      {Texts({L"x"}), Texts({L"x"})},
      {Texts({L"b", L"B", L"a"}), Texts({L"B", L"a", L"b"})},  // by character code
      {Texts({L"2", L"3", L"0", L"4", L"5", L"1"}), Texts({L"0", L"2", L"1", L"3", L"4", L"5"})},
      {Texts({L"C:\\b\\", L"C:\\a\\x\\", L"C:\\a\\"}), Texts({L"C:\\a\\", L"C:\\a\\x\\", L"C:\\b\\"})},
  };
  for (auto& c : cases) {
    SortArray(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST_F(TextHelpersTest, SortArrayFullyOrdersEveryArrangementOfFiveItems) {
  std::vector<std::wstring> sorted = Texts({L"a", L"b", L"c", L"d", L"e"});
  std::vector<std::wstring> perm = sorted;
  // next_permutation, starting from sorted order, visits all 120 arrangements of the five distinct
  // items before it returns false.
  do {
    std::vector<std::wstring> a = perm;
    SortArray(a);
    EXPECT_EQ(a, sorted);
  } while (std::next_permutation(perm.begin(), perm.end()));
}

TEST_F(TextHelpersTest, SortArrayYieldsOncePerGapAndPerComparison) {
  std::vector<std::wstring> a = Texts({L"2", L"3", L"0", L"4", L"5", L"1"});
  SortArray(a);
  // Gap 3: one yield and 3 + 3 comparisons; gap 1: one yield and 5 + 5.
  EXPECT_EQ(TestHost().doEventsCount, 18);
}

TEST_F(TextHelpersTest, SortArraySurvivesAHandlerThatEmptiesTheArray) {
  std::vector<std::wstring> a = Texts({L"f", L"e", L"d", L"c", L"b", L"a"});
  int yields = 0;
  TestHost().onDoEvents = [&] {
    // Clearing the vector mid-sort must not let SortArray index past its end. The yield count
    // above 4 shows the passes still ran on.
    if (++yields == 4) a.clear();
  };
  SortArray(a);
  EXPECT_TRUE(a.empty());
  EXPECT_GT(yields, 4);  // the passes ran on to their end
}

TEST_F(TextHelpersTest, SortArrayLeavesArraysBeyondSixteenBitPositionsUnchanged) {
  // 32768 positions go past what a signed 16-bit index holds. The items run "32768" down to "1",
  // so any sorting would have moved them, and none did, with no yield at all.
  std::vector<std::wstring> a(32768);
  for (size_t i = 0; i < a.size(); ++i) a[i] = std::to_wstring(a.size() - i);
  std::vector<std::wstring> before = a;
  SortArray(a);
  EXPECT_EQ(a, before);
  EXPECT_EQ(TestHost().doEventsCount, 0);
}

}  // namespace
