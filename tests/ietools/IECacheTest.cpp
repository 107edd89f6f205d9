// The URL-cache viewer on the real URL cache of the test prefix. Other test
// programs share that cache, so each test adds entries under an address of its
// own and looks only at those rows.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <set>

#include "IETestSupport.h"
#include "common/TextHelpers.h"
#include "ietools/FrmIECache.h"
#include "ui/PlainPageView.h"

namespace {
using namespace testing_support;
using ietools_tests::BrowserCalls;

constexpr COLORREF kRed = RGB(255, 0, 0);

class IECacheTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    ietools::SetPreviewBrowserFactoryForTest(&ietools_tests::MakeRecordingBrowser);
    BrowserCalls().clear();
    static int counter = 0;
    tag_ = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
  }
  void TearDown() override {
    ui::FormInstance<FrmIECache>::Release();
    for (const std::wstring& url : added_) DeleteUrlCacheEntryW(url.c_str());
    ietools::SetPreviewBrowserFactoryForTest(nullptr);
    SweeporaTest::TearDown();
  }

  // An address of this test's own: "http://ietools.test/TAG/name".
  std::wstring Page(const std::wstring& name) const { return L"http://ietools.test/" + tag_ + L"/" + name; }
  std::wstring Cookie(const std::wstring& user) const { return L"Cookie:" + user + L"@ietools.test/" + tag_ + L"/"; }
  std::wstring Visited(const std::wstring& name) const { return L"Visited: tester@" + Page(name); }

  // Adds an entry of this type; with `withFile` a small local file holds its content.
  void Add(const std::wstring& url, DWORD type, bool withFile = false, FILETIME expires = {}, FILETIME modified = {}) {
    wchar_t file[MAX_PATH] = {};
    if (withFile) {
      ASSERT_TRUE(CreateUrlCacheEntryW(url.c_str(), 0, L"html", file, 0)) << GetLastError();
      WriteBytes(file, "cached");
    }
    ASSERT_TRUE(CommitUrlCacheEntryW(url.c_str(), withFile ? file : nullptr, expires, modified, type, nullptr, 0,
                                     nullptr, nullptr))
        << GetLastError();
    added_.push_back(url);
  }

  bool IsOwn(const std::wstring& source) const { return source.find(tag_) != std::wstring::npos; }

  // The sources of this test's rows.
  std::set<std::wstring> OwnRows(FrmIECache& w) const {
    std::set<std::wstring> rows;
    for (int i = 0; i < w.lstvCache.ListItems.Count(); ++i)
      if (IsOwn(w.lstvCache.Text(i))) rows.insert(w.lstvCache.Text(i));
    return rows;
  }

  // Leaves only this test's rows in the list, so a deletion never reaches
  // entries of other test programs.
  void KeepOwnRows(FrmIECache& w) const {
    for (int i = w.lstvCache.ListItems.Count() - 1; i >= 0; --i)
      if (!IsOwn(w.lstvCache.Text(i))) w.lstvCache.ListItems.Remove(i);
  }

  int RowOf(FrmIECache& w, const std::wstring& source) const {
    for (int i = 0; i < w.lstvCache.ListItems.Count(); ++i)
      if (w.lstvCache.Text(i) == source) return i;
    return -1;
  }

  static bool InCache(const std::wstring& url) {
    DWORD size = 0;
    GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  }

  static std::wstring CountText(FrmIECache& w) {
    return std::to_wstring(w.lstvCache.ListItems.Count()) + L" entries";
  }

  std::wstring tag_;
  std::vector<std::wstring> added_;
};

TEST_F(IECacheTest, FiltersListEntriesByEveryBitOfTheirType) {
  const std::wstring page = Page(L"page.html"), urlPage = Page(L"url.html");
  const std::wstring cookie = Cookie(L"tester"), bareCookie = Cookie(L"bare"), history = Visited(L"seen.html");
  Add(page, NORMAL_CACHE_ENTRY, true);
  Add(urlPage, NORMAL_CACHE_ENTRY | FrmIECache::kUrlEntryBit, true);
  Add(cookie, COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY);
  Add(bareCookie, COOKIE_CACHE_ENTRY);  // the cookie bit without the normal bit
  Add(history, URLHISTORY_CACHE_ENTRY | NORMAL_CACHE_ENTRY);

  FrmIECache& w = frmIECache();
  EXPECT_TRUE(w.optAll.Value());
  EXPECT_EQ(OwnRows(w), (std::set<std::wstring>{page, urlPage, cookie, history}));
  EXPECT_EQ(w.lblStatus.Caption(), CountText(w));

  struct Case {
    ietools::OptionButton* option;
    std::set<std::wstring> rows;
  } cases[] = {
      {&w.optCookies, {cookie}},
      {&w.optHistory, {history}},
      {&w.optURL, {urlPage}},
      {&w.optAll, {page, urlPage, cookie, history}},
  };
  for (const Case& c : cases) {
    c.option->Click();
    EXPECT_EQ(OwnRows(w), c.rows) << Narrow(c.option->Name());
    EXPECT_EQ(w.lblStatus.Caption(), CountText(w)) << Narrow(c.option->Name());
    // Refresh loads again by the option that is on, and sees an entry added since.
    const std::wstring later = Page(L"later-" + c.option->Name());
    Add(later, NORMAL_CACHE_ENTRY | FrmIECache::kUrlEntryBit);
    w.cmdRefresh_Click();
    std::set<std::wstring> expected = c.rows;
    if (c.option == &w.optURL || c.option == &w.optAll) expected.insert(later);
    EXPECT_EQ(OwnRows(w), expected) << Narrow(c.option->Name());
    DeleteUrlCacheEntryW(later.c_str());
  }
}

// The filter options from the keyboard: one tab stop, the chosen option, and
// the arrows choose (and filter) as a click does. Esc closes the viewer.
TEST_F(IECacheTest, TheFilterOptionsAreOneTabStopWhoseArrowsChoose) {
  const std::wstring cookie = Cookie(L"keys");
  Add(cookie, COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY);
  Add(Page(L"keys.html"), NORMAL_CACHE_ENTRY, true);
  FrmIECache& w = frmIECache();
  w.Show();
  SetForegroundWindow(w.hwnd());
  ietools::OptionButton* const options[] = {&w.optAll, &w.optCookies, &w.optHistory, &w.optURL};
  auto stops = [&] {
    std::vector<ietools::OptionButton*> out;
    for (ietools::OptionButton* o : options)
      if (GetWindowLongW(o->hwnd(), GWL_STYLE) & WS_TABSTOP) out.push_back(o);
    return out;
  };
  EXPECT_EQ(stops(), std::vector<ietools::OptionButton*>{&w.optAll});
  w.optAll.SetFocus();
  ASSERT_EQ(GetFocus(), w.optAll.hwnd());
  struct Step {
    UINT key;
    ietools::OptionButton* chosen;
  };
  const Step steps[] = {{VK_RIGHT, &w.optCookies}, {VK_DOWN, &w.optHistory}, {VK_UP, &w.optCookies}};
  for (const Step& s : steps) {
    PressKey(s.key);
    EXPECT_EQ(GetFocus(), s.chosen->hwnd()) << Narrow(s.chosen->Name());
    EXPECT_TRUE(s.chosen->Value()) << Narrow(s.chosen->Name());
    EXPECT_EQ(stops(), std::vector<ietools::OptionButton*>{s.chosen});
  }
  EXPECT_EQ(OwnRows(w), std::set<std::wstring>{cookie});  // the cookies filter is on
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(w.IsLoaded());
}

TEST_F(IECacheTest, RowShowsTheEntrysFileSizeHitRateAndTimes) {
  const std::wstring page = Page(L"row.html");
  SYSTEMTIME st{2024, 3, 4, 14, 9, 26, 53, 0};
  FILETIME modified{}, expires{};
  SystemTimeToFileTime(&st, &modified);
  st.wYear = 2031;
  SystemTimeToFileTime(&st, &expires);
  Add(page, NORMAL_CACHE_ENTRY, true, expires, modified);
  // Two retrievals raise the hit rate, so it differs from the size (6 bytes).
  for (int k = 0; k < 2; ++k) {
    DWORD size = 0;
    RetrieveUrlCacheEntryFileW(page.c_str(), nullptr, &size, 0);
    std::vector<ULONGLONG> buffer(size / 8 + 1);
    size = static_cast<DWORD>(buffer.size() * 8);
    ASSERT_TRUE(RetrieveUrlCacheEntryFileW(page.c_str(), reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()),
                                           &size, 0));
    UnlockUrlCacheEntryFileW(page.c_str(), 0);
  }
  DWORD size = 0;
  GetUrlCacheEntryInfoW(page.c_str(), nullptr, &size);
  std::vector<ULONGLONG> buffer(size / 8 + 1);
  size = static_cast<DWORD>(buffer.size() * 8);
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  ASSERT_TRUE(GetUrlCacheEntryInfoW(page.c_str(), info, &size));
  ASSERT_NE(info->dwHitRate, info->dwSizeLow);
  const std::wstring local = info->lpszLocalFileName;

  FrmIECache& w = frmIECache();
  const int i = RowOf(w, page);
  ASSERT_GE(i, 0);
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColLocalName), local.substr(local.rfind(L'\\') + 1));
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColLocalPath), local.substr(0, local.rfind(L'\\')));
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColSize), L"6");
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColHitRate), std::to_wstring(info->dwHitRate));
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColAccessed), FormatFileTime(info->LastAccessTime));
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColModified), FormatFileTime(modified));
  // The cache keeps the expiry time to two seconds.
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColExpires), FormatFileTime(info->ExpireTime));
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColExpires).substr(0, 11), L"03/14/2031 ");
  const std::vector<std::wstring> headers = {L"Source",   L"Local filename", L"Local file path", L"Size",
                                             L"Hit rate", L"Last accessed",  L"Last modified",   L"Expires"};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(w.lstvCache.ColumnHeader(c), headers[c]);
}

// An entry without an expiry or a modification time has zero there: its cells
// stay empty, while the times it has are shown.
TEST_F(IECacheTest, ATimeAnEntryDoesNotHaveShowsAsAnEmptyCell) {
  const std::wstring page = Page(L"timeless.html");
  Add(page, NORMAL_CACHE_ENTRY, true);  // zero expiry and modification times
  FrmIECache& w = frmIECache();
  const int i = RowOf(w, page);
  ASSERT_GE(i, 0);
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColModified), L"");
  EXPECT_EQ(w.lstvCache.SubItem(i, FrmIECache::kColExpires), L"");
  EXPECT_NE(w.lstvCache.SubItem(i, FrmIECache::kColAccessed), L"");  // the cache sets it when the entry is added
}

TEST_F(IECacheTest, DeleteSelectedAndDeleteAllKeepTheRowsThatFail) {
  const std::wstring a = Page(L"a.html"), b = Page(L"b.html"), c = Page(L"c.html"), d = Page(L"d.html");
  for (const std::wstring& url : {a, b, c, d}) Add(url, NORMAL_CACHE_ENTRY, true);
  FrmIECache& w = frmIECache();
  KeepOwnRows(w);
  ASSERT_EQ(w.lstvCache.ListItems.Count(), 4);
  for (const std::wstring& url : {b, c, d}) w.lstvCache.Checked(RowOf(w, url), true);
  // c goes behind the window's back, so deleting it fails.
  ASSERT_TRUE(DeleteUrlCacheEntryW(c.c_str()));

  w.cmdDelete_Click();
  EXPECT_FALSE(InCache(b));
  EXPECT_FALSE(InCache(d));
  EXPECT_TRUE(InCache(a));  // not ticked, not touched
  EXPECT_EQ(OwnRows(w), (std::set<std::wstring>{a, c}));
  const int failed = RowOf(w, c);
  EXPECT_EQ(w.lstvCache.ForeColor(failed), kRed);
  EXPECT_FALSE(w.lstvCache.Checked(failed));
  EXPECT_NE(w.lstvCache.ForeColor(RowOf(w, a)), kRed);
  EXPECT_EQ(w.lblStatus.Caption(), L"2 entries");

  w.cmdClear_Click();
  EXPECT_FALSE(InCache(a));
  EXPECT_EQ(OwnRows(w), (std::set<std::wstring>{c}));
  EXPECT_EQ(w.lblStatus.Caption(), L"1 entries");
  EXPECT_TRUE(w.cmdClear.Enabled());
}

// The loop yields to the message loop once per row: what a user clicks then
// must neither change the rows being deleted nor close the window under it.
TEST_F(IECacheTest, ClicksDuringADeletionWaitForIt) {
  const std::wstring a = Page(L"a.html"), b = Page(L"b.html"), c = Page(L"c.html");
  const std::wstring cookie = Cookie(L"tester");
  for (const std::wstring& url : {a, b, c}) Add(url, NORMAL_CACHE_ENTRY, true);
  Add(cookie, COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY);
  FrmIECache& w = frmIECache();
  KeepOwnRows(w);
  w.lstvCache.Checked(RowOf(w, a), true);
  w.lstvCache.Checked(RowOf(w, c), true);

  bool closeMidway = false;
  int yields = 0;
  TestHost().onDoEvents = [&] {
    if (yields++ != 0) return;
    for (ui::Control* control : std::initializer_list<ui::Control*>{
             &w.optAll, &w.optCookies, &w.optHistory, &w.optURL, &w.cmdRefresh, &w.cmdClear, &w.cmdDelete,
             &w.cmdSelectAll, &w.cmdDeselectAll})
      EXPECT_FALSE(control->Enabled()) << Narrow(control->Name());
    for (ui::MenuItem* item : {&w.mnuDeleteAll, &w.mnuDeleteSelected, &w.mnuSelectAll, &w.mnuDeselectAll})
      EXPECT_FALSE(item->Enabled());
    // What clicks that got through would do: tick everything, show the cookies
    // only, sort, delete all.
    w.cmdSelectAll_Click();
    w.mnuSelectAll_Click();
    w.optCookies_Click();
    w.cmdRefresh_Click();
    w.lstvCache_ColumnClick(0);
    w.cmdClear_Click();
    if (closeMidway) PostMessageW(w.hwnd(), WM_CLOSE, 0, 0);
  };
  w.cmdDelete_Click();
  EXPECT_FALSE(InCache(a));
  EXPECT_FALSE(InCache(c));
  EXPECT_TRUE(InCache(b));
  EXPECT_TRUE(InCache(cookie));
  // Still the rows of "All", unsorted.
  EXPECT_FALSE(w.lstvCache.SortDescending());
  EXPECT_EQ(OwnRows(w), (std::set<std::wstring>{b, cookie}));
  EXPECT_FALSE(w.lstvCache.Checked(RowOf(w, b)));
  EXPECT_TRUE(w.optAll.Value());
  EXPECT_TRUE(w.cmdRefresh.Enabled());
  EXPECT_TRUE(w.mnuDeleteAll.Enabled());

  // Closing in the middle: the window stays until the deletion has ended.
  yields = 0;
  closeMidway = true;
  w.lstvCache.Checked(RowOf(w, b), true);
  w.cmdDelete_Click();
  EXPECT_FALSE(InCache(b));
  EXPECT_TRUE(InCache(cookie));
  EXPECT_FALSE(w.IsLoaded());
  EXPECT_EQ(BrowserCalls().back(), L"offline:0");
}

TEST_F(IECacheTest, PreviewShowsOnlyWebAddresses) {
  FrmIECache& w = frmIECache();
  EXPECT_EQ(BrowserCalls(), (std::vector<std::wstring>{L"offline:1", L"navigate:about:blank"}));
  EXPECT_EQ(w.lblDisplaying.Caption(), L"Displaying: None");
  w.lstvCache.ListItems.Clear();
  const std::wstring page = L"http://ietools.test/page.html";
  struct Case {
    std::wstring source;
    std::vector<std::wstring> calls;  // empty: not previewed
    std::wstring shown;
  } cases[] = {
      {page, {L"navigate:about:blank", L"refresh", L"navigate:" + page}, page},
      {L"HTTPS://ietools.test/", {L"navigate:about:blank", L"refresh", L"navigate:HTTPS://ietools.test/"},
       L"HTTPS://ietools.test/"},
      {L"ftp://ietools.test/file.zip", {L"navigate:about:blank", L"refresh", L"navigate:ftp://ietools.test/file.zip"},
       L"ftp://ietools.test/file.zip"},
      {L"Visited: tester@" + page, {L"navigate:about:blank", L"navigate:" + page}, page},
      {L"Visited: a@b@" + page, {}, L""},  // the part after the first "@" is no address
      {L"Cookie:tester@ietools.test/", {}, L""},
      {L"http://ietools.test/Cookie:x", {}, L""},  // "Cookie:" anywhere
      {L"file:///C:/windows/win.ini", {}, L""},
      {L"javascript:alert(1)", {}, L""},
      {L"res://shdocvw.dll/about.htm", {}, L""},
      {L"Visited: tester@file:///C:/windows/win.ini", {}, L""},
      {L" http://ietools.test/", {}, L""},
  };
  for (const Case& c : cases) {
    w.lstvCache.ListItems.Clear();
    w.lstvCache.ListItems.Add(L"http://ietools.test/other.html");
    const int row = w.lstvCache.ListItems.Add(c.source);
    w.lstvCache.Selected(row, true);
    BrowserCalls().clear();
    w.lblDisplaying.Caption(L"before");
    w.lstvCache_DblClick();
    EXPECT_EQ(BrowserCalls(), c.calls) << Narrow(c.source);
    EXPECT_EQ(w.lblDisplaying.Caption(), c.calls.empty() ? L"before" : L"Displaying: " + c.shown) << Narrow(c.source);
  }
  // Nothing selected: nothing shown.
  w.lstvCache.ListItems.Clear();
  w.lstvCache.ListItems.Add(page);
  BrowserCalls().clear();
  w.cmdView_Click();
  EXPECT_TRUE(BrowserCalls().empty());
}

}  // namespace

namespace {
// The system's browser control itself: it can be created here, though it
// renders nothing, and the window lives and closes with it.
class PreviewBrowserTest : public testing_support::SweeporaTest {};

TEST_F(PreviewBrowserTest, SystemBrowserSitsInTheViewer) {
  ietools::SetPreviewBrowserFactoryForTest(nullptr);
  FrmIECache& w = frmIECache();
  ASSERT_TRUE(w.wbCache);
  HWND browser = w.wbCache->Window();
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(IsChild(w.hwnd(), browser));
  // The browser's own window fills the preview area, also after the viewer grows.
  HWND inner = GetWindow(browser, GW_CHILD);
  ASSERT_NE(inner, nullptr);
  RECT frame{};
  GetWindowRect(w.hwnd(), &frame);
  SetWindowPos(w.hwnd(), nullptr, 0, 0, frame.right - frame.left + 120, frame.bottom - frame.top + 60,
               SWP_NOMOVE | SWP_NOZORDER);
  RECT area{}, shown{};
  GetClientRect(browser, &area);
  GetWindowRect(inner, &shown);
  EXPECT_EQ(shown.right - shown.left, area.right);
  EXPECT_EQ(shown.bottom - shown.top, area.bottom);
  w.lstvCache.ListItems.Clear();
  w.lstvCache.Selected(w.lstvCache.ListItems.Add(L"http://127.0.0.1:9/none.html"), true);
  w.cmdView_Click();
  EXPECT_EQ(w.lblDisplaying.Caption(), L"Displaying: http://127.0.0.1:9/none.html");
  w.cmdClose_Click();
  EXPECT_FALSE(w.IsLoaded());
  EXPECT_FALSE(IsWindow(browser));
  ui::FormInstance<FrmIECache>::Release();
}

// Where the browser renders nothing, the preview shows the text of the cache's
// own copy of the page (never fetched from the network), and says when the
// cache holds no copy.
TEST_F(PreviewBrowserTest, WithoutABrowserEngineThePreviewShowsTheCachedCopysText) {
  ietools::SetPreviewBrowserFactoryForTest(nullptr);
  const std::wstring url = L"http://ietools.test/plain-" + std::to_wstring(GetCurrentProcessId()) + L".html";
  wchar_t file[MAX_PATH] = {};
  ASSERT_TRUE(CreateUrlCacheEntryW(url.c_str(), 0, L"html", file, 0)) << GetLastError();
  testing_support::WriteBytes(file, "<h1>Cached page</h1><p>Kept <b>offline</b>.</p><script>steal()</script>");
  ASSERT_TRUE(CommitUrlCacheEntryW(url.c_str(), file, {}, {}, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr));
  FrmIECache& w = frmIECache();
  ASSERT_TRUE(w.wbCache);
  const std::wstring missing = L"http://127.0.0.1:9/none.html";
  struct Case {
    std::wstring source;
    std::vector<std::wstring> shown, notShown;
  } cases[] = {
      {url, {L"Cached page\r\n===========", L"Kept offline."}, {L"steal", L"<h1>"}},
      {L"Visited: tester@" + url, {L"Kept offline."}, {}},
      {missing, {L"The cache holds no copy of " + missing + L"."}, {L"Kept offline."}},
  };
  for (const Case& c : cases) {
    w.lstvCache.ListItems.Clear();
    w.lstvCache.Selected(w.lstvCache.ListItems.Add(c.source), true);
    w.cmdView_Click();
    const std::wstring text = w.wbCache->PlainText();
    EXPECT_EQ(text.rfind(ui::kPlainViewNotice, 0), 0u) << testing_support::Narrow(text);
    for (const std::wstring& t : c.shown) EXPECT_NE(text.find(t), std::wstring::npos) << testing_support::Narrow(t) << " in " << testing_support::Narrow(text);
    for (const std::wstring& t : c.notShown) EXPECT_EQ(text.find(t), std::wstring::npos) << testing_support::Narrow(t);
  }
  DeleteUrlCacheEntryW(url.c_str());
  ui::FormInstance<FrmIECache>::Release();
}
}  // namespace
