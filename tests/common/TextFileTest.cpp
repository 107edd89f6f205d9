// The one reader of the program's own text files: how bytes become lines, and
// that a file that cannot be read says so instead of reading as empty.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/TextFile.h"

using namespace testing_support;

namespace {

class TextFileTest : public SweeporaTest {};

TEST_F(TextFileTest, LineEndsBlanksAndTheLastLine) {
  // Two lines of the longest length a line may have, or one less: the second's
  // CR ends the first read chunk (65,536 bytes), its LF starts the next.
  const std::string big(32767, 'x'), big2(32766, 'y');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"one line without a line end", "a", {L"a"}},
      {"one line with CR LF", "a\r\n", {L"a"}},
      {"last line without a line end", "a\r\nb", {L"a", L"b"}},
      {"blank lines are kept", "a\r\n\r\nb\r\n", {L"a", L"", L"b"}},
      {"only a line end", "\r\n", {L""}},
      {"lone LF", "a\nb\n", {L"a", L"b"}},
      {"lone CR", "a\rb\r", {L"a", L"b"}},
      {"CR CR is two line ends", "a\r\rb", {L"a", L"", L"b"}},
      {"LF CR is two line ends", "a\n\rb", {L"a", L"", L"b"}},
      {"blanks and tabs stay", " a \t\r\n", {L" a \t"}},
      {"CR LF across the read chunks", big + "\r\n" + big2 + "\r\ny",
       {std::wstring(big.size(), L'x'), std::wstring(big2.size(), L'y'), L"y"}},
  };
  const std::wstring path = Dir() + L"lines.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.bytes);
    std::vector<std::wstring> lines{L"left over"};
    ASSERT_TRUE(ReadAnsiLines(path, lines));
    EXPECT_EQ(lines, c.lines);
  }
}

// The test prefix pins its locale, so its ANSI code page is 1252: 0x80 is the
// euro sign there (a reader taking the bytes as Latin-1 would give U+0080).
TEST_F(TextFileTest, DecodesInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u);
  const std::wstring path = Dir() + L"ansi.txt";
  WriteBytes(path, "caf\xe9\r\n\x80");
  std::vector<std::wstring> lines;
  ASSERT_TRUE(ReadAnsiLines(path, lines));
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"caf\u00e9", L"\u20ac"}));
}

TEST_F(TextFileTest, ACallerMayStopEarly) {
  const std::wstring path = Dir() + L"stop.txt";
  WriteBytes(path, "1\r\n2\r\n3\r\n4");
  std::vector<std::wstring> seen;
  EXPECT_TRUE(ReadAnsiLines(path, [&](std::wstring&& line) {
    seen.push_back(line);
    return seen.size() < 2;
  }));
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"1", L"2"}));
}

TEST_F(TextFileTest, AFileThatCannotBeReadIsAFailureNotAnEmptyList) {
  const std::wstring locked = Dir() + L"locked.txt";
  WriteBytes(locked, "a\r\nb");
  HANDLE h = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  MakeDirs(Dir() + L"folder.txt\\");
  for (const std::wstring& path : {Dir() + L"missing.txt", Dir() + L"folder.txt", locked}) {
    SCOPED_TRACE(Narrow(path));
    std::vector<std::wstring> lines{L"left over"};
    EXPECT_FALSE(ReadAnsiLines(path, lines));
    EXPECT_TRUE(lines.empty());
    bool called = false;
    EXPECT_FALSE(ReadAnsiLines(path, [&](std::wstring&&) { return called = true; }));
    EXPECT_FALSE(called);
  }
  CloseHandle(h);
}

}  // namespace

// No line of the program's files is longer than a path can be (32,767
// characters): a longer one is damage, and the whole file is refused, so a
// caller says so instead of acting on half a list.
TEST_F(TextFileTest, ALineLongerThanAnyPathRefusesTheFile) {
  struct Case {
    size_t length;
    bool lastLine;  // the long line is the last, without a line end
    bool read;
  };
  const Case cases[] = {{32767, false, true}, {32767, true, true}, {32768, false, false},
                        {32768, true, false}, {70000, false, false}, {200000, true, false}};
  const std::wstring path = Dir() + L"long.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.lastLine ? " last" : " inside"));
    WriteBytes(path, "C:\\first\r\n" + std::string(c.length, 'x') + (c.lastLine ? "" : "\r\nC:\\last\r\n"));
    std::vector<std::wstring> lines;
    EXPECT_EQ(ReadAnsiLines(path, lines), c.read);
    if (c.read) {
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[1].size(), c.length);
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}
