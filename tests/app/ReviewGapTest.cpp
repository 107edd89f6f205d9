// The review window holds the gap between a drive scan and the removal open for
// as long as the user looks at it: what changes in that gap must not be removed
// on the strength of the scan (a folder swapped for a link, a file written to).
#include <functional>

#include "AppTestSupport.h"
#include "app/FrmDeletetion.h"
#include "common/AppEnv.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

// The main window's part for the scanner: the rows go to the review window.
class RowsToReview final : public IMainLink {
 public:
  void SetStatus(const std::wstring& text) override { frmMain().SetStatus(text); }
  void stopOperation(const std::wstring& message) override { frmMain().stopOperation(message); }
  void AddReviewRow(const ReviewRow& row) override { ReviewAddRow(row); }
  void ReleaseReviewWindow() override { ReviewDiscard(); }
};

class ReviewGapTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    drive_ = app_tests::FreshDriveFolder();
  }
  void TearDown() override {
    ReviewDiscard();
    if (IsReparsePoint(drive_ + L"sub")) RemoveLink(drive_ + L"sub");
    SetMainLink(nullptr);
    RemoveTree(drive_);
    MainWindowTest::TearDown();
  }
  // The main window scanning D: with everything on it excluded but this test's
  // folder, and "*.JUNK" as the only unnecessary pattern.
  FrmMain& Start() {
    FrmMain& m = StartMain();
    SetMainLink(&link_);
    auto& lists = State().lists;
    lists.UnnecessaryPatterns = {L"*.JUNK"};
    lists.ExcludedFolders = app_tests::ExcludeAllBeside(drive_);
    EXPECT_TRUE(WriteAnsiFile(AppFile(L"srch.txt"), L"D: Hard drive\r\n"));
    return m;
  }
  bool Noted(const std::wstring& path) {
    for (const auto& [p, why] : State().run.NotCleaned)
      if (p == path) return true;
    return false;
  }
  RowsToReview link_;
  std::wstring drive_;
};

TEST_F(ReviewGapTest, WhatChangesWhileTheReviewIsOpenStays) {
  const std::wstring outside = Dir() + L"outside\\";
  struct Case {
    const char* what;
    void (FrmMain::*scan)(bool);
    std::function<void()> change;  // made while the review window is shown
    std::wstring stays;            // the found path, which must keep its content
    std::string content;
  };
  const Case cases[] = {
      {"a scanned folder swapped for a link", &FrmMain::CleanUnnecessaryFiles,
       [&] {
         ASSERT_TRUE(MoveFileW((drive_ + L"sub").c_str(), (drive_ + L"moved").c_str()));
         ASSERT_TRUE(MakeLink(drive_ + L"sub", outside, true));
       },
       drive_ + L"sub\\x.junk", "precious behind the link"},
      {"an empty file written to", &FrmMain::CleanEmptyFiles,
       [&] { WriteBytes(drive_ + L"e.txt", "written after the scan"); }, drive_ + L"e.txt",
       "written after the scan"},
  };
  FrmMain& m = Start();
  State().removal.BackupFolder = Dir() + L"backup\\";
  MakeDirs(State().removal.BackupFolder);
  for (const Case& c : cases) {
    for (uint8_t method : {1, 2, 3, 4}) {
      SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
      if (IsReparsePoint(drive_ + L"sub")) RemoveLink(drive_ + L"sub");
      RemoveTree(drive_ + L"sub");
      RemoveTree(drive_ + L"moved");
      WriteBytes(drive_ + L"sub\\x.junk", "junk");
      WriteBytes(drive_ + L"e.txt", "");
      WriteBytes(drive_ + L"other.junk", "junk");
      WriteBytes(outside + L"x.junk", "precious behind the link");
      State().removal.DeleteMethod = method;
      State().run.NotCleaned.clear();
      bool shown = false;
      TestHost().modalScript.push_back([&](ui::Form& f) {
        auto& review = dynamic_cast<FrmDeletetion&>(f);
        shown = true;
        EXPECT_GE(review.lstvDeletion.ListItems.Count(), 1);
        c.change();
        review.cmdDeleteSelected_Click();
      });
      (m.*c.scan)(true);
      ASSERT_TRUE(shown);
      EXPECT_EQ(ReadBytes(c.stays), c.content);
      EXPECT_EQ(ReadBytes(outside + L"x.junk"), "precious behind the link");
      EXPECT_TRUE(Noted(c.stays));
      if (c.scan == &FrmMain::CleanUnnecessaryFiles) {
        EXPECT_FALSE(Exists(drive_ + L"other.junk"));  // the rest of the review was removed
        EXPECT_EQ(ReadBytes(drive_ + L"moved\\x.junk"), "junk");
      }
    }
  }
}

}  // namespace
