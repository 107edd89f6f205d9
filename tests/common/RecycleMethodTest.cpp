// The recycle-bin method: a file the shell cannot take safely stays where it
// is, whether a file went is asked of the file itself, and no second name is
// ever left beside a file.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"

using namespace testing_support;

namespace {

// A file whose full path is exactly `length` characters, in folders of at most
// 100 characters below `base`; its folder is returned through `folder`.
std::wstring PathOfLength(const std::wstring& base, size_t length, std::wstring& folder) {
  folder = base;
  const std::wstring name = L"f.tmp";
  while (folder.size() + name.size() < length) {
    const size_t room = length - folder.size() - name.size();
    // A folder needs its "\" too, and must not leave room for less than one character.
    size_t part = std::min<size_t>(100, room - 1);
    if (room - (part + 1) == 1) --part;
    if (part == 0) break;
    folder += std::wstring(part, L'd') + L"\\";
  }
  return folder + std::wstring(length - folder.size() - name.size(), L'g') + name;
}

class RecycleMethodTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    State().removal.DeleteMethod = 2;
  }
};

// The shell's file operation takes no path of MAX_PATH characters or more (under
// Wine a long one faults or overflows the stack inside it): such a file is never
// handed to it, so the call returns, the file stays and nothing else appears.
TEST_F(RecycleMethodTest, APathTooLongForTheShellStaysWithNothingBesideIt) {
  for (size_t length : {size_t{260}, size_t{300}, size_t{600}, size_t{700}}) {
    SCOPED_TRACE("path of " + std::to_string(length) + " characters");
    std::wstring folder;
    const std::wstring path = PathOfLength(Dir() + L"L" + std::to_wstring(length) + L"\\", length, folder);
    ASSERT_EQ(path.size(), length);
    WriteBytes(L"\\\\?\\" + path, "kept");  // literal: past MAX_PATH
    State().removal.DeleteFailed = false;
    RemovalOutcome outcome;
    EXPECT_FALSE(RemoveFile(path, nullptr, false, &outcome));
    EXPECT_EQ(outcome.why, files::Refusal::TooLongForBin);
    EXPECT_TRUE(State().removal.DeleteFailed);
    EXPECT_EQ(ReadBytes(L"\\\\?\\" + path), "kept");
    EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{path.substr(folder.size())});
  }
  // One character less is a path the shell takes: that file goes to the bin.
  std::wstring folder;
  const std::wstring path = PathOfLength(Dir() + L"L259\\", MAX_PATH - 1, folder);
  WriteBytes(path, "goes");
  RemovalOutcome outcome;
  EXPECT_TRUE(RemoveFile(path, nullptr, false, &outcome)) << files::RefusalText(outcome.why);
  EXPECT_EQ(outcome.bytes, 4u);
  EXPECT_TRUE(NamesIn(folder).empty());
}

// Two files whose names differ only in letter case (a case-sensitive Linux
// folder holds both): a lookup by name may answer with either, and a twin that
// the shell deleted for good could not get its name back while the other
// stands. Neither is handed to the shell; both stay as they were, each
// reported as a twin.
TEST_F(RecycleMethodTest, CaseTwinsBothStayAndAreReportedAsTwins) {
  const std::wstring folder = Dir() + L"twins\\";
  WriteBytes(folder + L"x.tmp", "lower");
  ASSERT_TRUE(MakeUnixEntry(folder, "X.tmp", true));
  ASSERT_EQ(NamesIn(folder), (std::vector<std::wstring>{L"X.tmp", L"x.tmp"}));
  WriteBytes(folder + L"other.tmp", "alone");  // no twin: goes to the bin

  struct Case {
    const wchar_t* name;
    bool removed;
    files::Refusal why;
  };
  const Case cases[] = {
      {L"x.tmp", false, files::Refusal::CaseTwin},
      {L"X.tmp", false, files::Refusal::CaseTwin},
      {L"other.tmp", true, files::Refusal::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    RemovalOutcome outcome;
    EXPECT_EQ(RemoveFile(folder + c.name, nullptr, false, &outcome), c.removed);
    EXPECT_EQ(outcome.why, c.why);
  }
  EXPECT_EQ(ReadBytes(folder + L"x.tmp"), "lower");
  EXPECT_EQ(ReadBytes(folder + L"X.tmp"), "");
  EXPECT_EQ(NamesIn(folder), (std::vector<std::wstring>{L"X.tmp", L"x.tmp"}));
}

// The host's trash cannot take a name whose index entry would be longer than a
// file name may be (the name and ".trashinfo" past 255 bytes). Under Wine the
// shell then answers success and leaves the file where it was: what counts is
// where the file is, not the answer. With one name or with another hard link
// elsewhere, the file stays under its own name, is reported, and nothing else
// appears beside it or beside its other name.
TEST_F(RecycleMethodTest, AFileTheBinDidNotTakeIsReportedWhateverTheShellAnswered) {
  // 83 characters of three bytes each and ".tm": 252 bytes, a short path.
  const std::wstring name = std::wstring(83, L'\u6771') + L".tm";
  for (bool otherName : {false, true}) {
    SCOPED_TRACE(otherName ? "with a hard link elsewhere" : "with one name");
    const std::wstring folder = Dir() + (otherName ? L"linked\\" : L"single\\");
    const std::wstring elsewhere = Dir() + (otherName ? L"linked-other\\" : L"single-other\\");
    WriteBytes(folder + name, "data");
    MakeDirs(elsewhere);
    if (otherName) {
      ASSERT_TRUE(CreateHardLinkW((elsewhere + L"same.tm").c_str(), (folder + name).c_str(), nullptr));
    }
    State().removal.DeleteFailed = false;
    RemovalOutcome outcome;
    EXPECT_FALSE(RemoveFile(folder + name, nullptr, false, &outcome));
    EXPECT_EQ(outcome.why, files::Refusal::NotRecycled);
    EXPECT_TRUE(State().removal.DeleteFailed);
    EXPECT_EQ(ReadBytes(folder + name), "data");
    EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{name});
    EXPECT_EQ(NamesIn(elsewhere), otherName ? std::vector<std::wstring>{L"same.tm"} : std::vector<std::wstring>{});
  }
}

// A name that only looks alike in other letters is no twin.
TEST_F(RecycleMethodTest, ANameWithoutATwinGoesWhateverItsNeighbours) {
  const std::wstring folder = Dir() + L"near\\";
  WriteBytes(folder + L"x.tmp", "x");
  WriteBytes(folder + L"x.tmq", "neighbour");
  WriteBytes(folder + L"xx.tmp", "neighbour");
  RemovalOutcome outcome;
  EXPECT_TRUE(RemoveFile(folder + L"x.tmp", nullptr, false, &outcome)) << files::RefusalText(outcome.why);
  EXPECT_EQ(NamesIn(folder), (std::vector<std::wstring>{L"x.tmq", L"xx.tmp"}));
}

}  // namespace
