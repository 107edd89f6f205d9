// The cache viewer from the keyboard: a deletion disables the buttons while it
// runs, and the focus must not be lost with them.
#include <windows.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "IETestSupport.h"
#include "ietools/FrmIECache.h"

namespace {
using namespace testing_support;

// Each test gets its own address folder, named from the process id, so rows it adds can be told
// apart from other cache entries; added_ holds every address AddPage committed, for TearDown to
// remove.
class CacheKeysTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    // The test's recording browser factory is installed before any viewer is created, and TearDown
    // clears it only after the viewer has been released.
    ietools::SetPreviewBrowserFactoryForTest(&ietools_tests::MakeRecordingBrowser);
    tag_ = L"keys-" + std::to_wstring(GetCurrentProcessId());
  }
  void TearDown() override {
    ui::FormInstance<FrmIECache>::Release();
    // This runs even for entries the test already deleted; the loop adds one.html and two.html
    // once per way, so each address is listed twice, and the failed second delete is ignored.
    for (const std::wstring& url : added_) DeleteUrlCacheEntryW(url.c_str());
    ietools::SetPreviewBrowserFactoryForTest(nullptr);
    SweeporaTest::TearDown();
  }
  void AddPage(const std::wstring& name) {
    const std::wstring url = L"http://ietools.test/" + tag_ + L"/" + name;
    // A zero FILETIME is passed for both the expiry and the modification time.
    FILETIME none{};
    ASSERT_TRUE(CommitUrlCacheEntryW(url.c_str(), nullptr, none, none, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr,
                                     nullptr));
    // The address is recorded only after a successful commit, because ASSERT_TRUE returns from
    // AddPage on failure.
    added_.push_back(url);
  }
  // Leaves only this test's rows, so a deletion never reaches other programs' entries.
  void KeepOwnRows(FrmIECache& w) const {
    // Walking from the last row down keeps the indexes still to be visited valid. With rows 0 to
    // 4, removing row 3 leaves rows 0 to 2 where they were.
    for (int i = w.lstvCache.ListItems.Count() - 1; i >= 0; --i)
      if (w.lstvCache.Text(i).find(tag_) == std::wstring::npos) w.lstvCache.ListItems.Remove(i);
  }

  std::wstring tag_;
  std::vector<std::wstring> added_;
};

TEST_F(CacheKeysTest, AfterDeleteAllTheFocusIsOnItsButtonAndTabAndEscWork) {
  struct Way {
    const char* name;
    UINT key;
    unsigned modifiers;
  } ways[] = {{"Enter on the focused button", VK_RETURN, kNoModifier}, {"its access key", 'E', kAlt}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    AddPage(L"one.html");
    AddPage(L"two.html");
    FrmIECache& w = frmIECache();
    KeepOwnRows(w);
    // Only this pass's two rows remain, because the previous pass's Delete all removed its own
    // entries.
    ASSERT_EQ(w.lstvCache.ListItems.Count(), 2);
    w.Show();
    SetForegroundWindow(w.hwnd());
    w.cmdClear.SetFocus();
    PressKey(way.key, way.modifiers);
    EXPECT_EQ(w.lstvCache.ListItems.Count(), 0) << "Delete all ran";
    // The button was disabled during the deletion and enabled again afterwards, and it must still
    // hold the focus.
    EXPECT_EQ(GetFocus(), w.cmdClear.hwnd());
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), w.cmdDelete.hwnd());
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(w.IsLoaded()) << "Esc reached the window";
  }
}

}  // namespace
