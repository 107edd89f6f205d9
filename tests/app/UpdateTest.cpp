// The update check, the installer download and its launch, served by a
// loopback server that each test starts and stops itself.
#include <windows.h>
#include <wincrypt.h>

#include <map>

#include "FakeBrowser.h"
#include "LoopbackServer.h"
#include "TestSupport.h"
#include "WineUnix.h"
#include "app/BackgroundJob.h"
#include "app/FrmOnlineUpdates2.h"
#include "app/FrmMain.h"
#include "app/ProgramVersion.h"
#include "common/Settings.h"
#include "app/UpdateCheck.h"
#include "app/UpdateInstaller.h"
#include "common/AppEnv.h"
#include "common/TextFile.h"
#include "ui/BrowserView.h"

namespace app_tests {
namespace {
using namespace testing_support;

// Used as the PumpMessagesUntil limit throughout, so a wait that never comes true fails its EXPECT
// or ASSERT after 20 s instead of hanging the run.
constexpr DWORD kWaitMs = 20000;  // upper bound for anything on the loopback server

// ------------------------------------------------------------ comparison
struct Answer {
  // Names the row in SCOPED_TRACE, so a failing row can be found in the output.
  const char* name;
  // HTTP status of the answer. Any status but 200 makes the row Failed even when the body holds a
  // valid version, as the 500 row shows.
  DWORD status;
  // Raw bytes as the server sent them. They may carry a UTF-8 byte-order mark, blanks or a line
  // break around the number.
  std::string body;
  // The running program's version that the answer is compared against.
  const wchar_t* installed;
  UpdateOutcome outcome;
  // Failed rows expect an empty string here.
  const wchar_t* latest;  // label text, for a judged answer
};

TEST(VersionComparison, NumbersAreComparedOneByOne) {
  // Accepted: one to four dot-separated fields, blanks around them, one trailing line break and a
  // leading byte-order mark. Refused: empty fields, a trailing dot, five fields, trailing words, a
  // second line, HTML, and a field too large to hold.
  const Answer cases[] = {
      {"equal", 200, "6.0.1", L"6.0.1", UpdateOutcome::Same, L"6.0.1"},
      {"newer", 200, "6.0.2", L"6.0.1", UpdateOutcome::Newer, L"6.0.2"},
      {"older", 200, "6.0.0", L"6.0.1", UpdateOutcome::Older, L"6.0.0"},
      {"ten after nine", 200, "6.0.10", L"6.0.9", UpdateOutcome::Newer, L"6.0.10"},
      {"nine before ten", 200, "6.0.9", L"6.0.10", UpdateOutcome::Older, L"6.0.9"},
      {"major wins", 200, "7.0.0", L"6.9.9", UpdateOutcome::Newer, L"7.0.0"},
      {"trailing line break", 200, "6.0.1\r\n", L"6.0.1", UpdateOutcome::Same, L"6.0.1"},
      {"blanks around", 200, "  6.0.2 \n", L"6.0.1", UpdateOutcome::Newer, L"6.0.2"},
      {"byte-order mark", 200, "\xEF\xBB\xBF" "6.0.2\r\n", L"6.0.1", UpdateOutcome::Newer, L"6.0.2"},
      {"mark alone", 200, "\xEF\xBB\xBF", L"6.0.1", UpdateOutcome::Failed, L""},
      {"more fields, newer", 200, "6.0.1.1", L"6.0.1", UpdateOutcome::Newer, L"6.0.1.1"},
      {"more fields, equal", 200, "6.0.1.0", L"6.0.1", UpdateOutcome::Same, L"6.0.1.0"},
      {"fewer fields", 200, "6.0", L"6.0.1", UpdateOutcome::Older, L"6.0"},
      {"fewer fields, newer", 200, "6.1", L"6.0.1", UpdateOutcome::Newer, L"6.1"},
      {"error page 404", 404, "<html><body>Not Found</body></html>", L"6.0.1", UpdateOutcome::Failed, L""},
      {"error page 500", 500, "6.0.2", L"6.0.1", UpdateOutcome::Failed, L""},
      {"html with status 200", 200, "<html><body>6.0.2</body></html>", L"6.0.1", UpdateOutcome::Failed, L""},
      {"garbage", 200, "\x89PNG\r\n\x1a\n", L"6.0.1", UpdateOutcome::Failed, L""},
      {"empty", 200, "", L"6.0.1", UpdateOutcome::Failed, L""},
      {"one number", 200, "7", L"6.0.1", UpdateOutcome::Newer, L"7"},
      {"one number, same", 200, "6\r\n", L"6.0.0", UpdateOutcome::Same, L"6"},
      {"one number, older", 200, "5", L"6.0.1", UpdateOutcome::Older, L"5"},
      {"dot alone", 200, ".", L"6.0.1", UpdateOutcome::Failed, L""},
      {"trailing dot", 200, "7.", L"6.0.1", UpdateOutcome::Failed, L""},
      {"empty field", 200, "6..1", L"6.0.1", UpdateOutcome::Failed, L""},
      {"words after", 200, "6.0.2 beta", L"6.0.1", UpdateOutcome::Failed, L""},
      {"two lines", 200, "6.0.2\r\n6.0.3", L"6.0.1", UpdateOutcome::Failed, L""},
      {"too many fields", 200, "6.0.1.2.3", L"6.0.1", UpdateOutcome::Failed, L""},
      {"overflowing number", 200, "6.0.99999999999", L"6.0.1", UpdateOutcome::Failed, L""},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.name);
    // JudgeVersionAnswer gets only the status, the body bytes and the installed version, and
    // returns the outcome, the label text and a message.
    UpdateCheckResult r = JudgeVersionAnswer(c.status, c.body, c.installed);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.latest, c.latest);
    // A message comes with Failed only. Same, Newer and Older leave it empty.
    if (c.outcome == UpdateOutcome::Failed)
      EXPECT_FALSE(r.message.empty());
    else
      EXPECT_TRUE(r.message.empty());
  }
  // A failing status names its code in the message even when the body is empty, so the user sees
  // 404.
  EXPECT_NE(JudgeVersionAnswer(404, "", L"6.0.1").message.find(L"404"), std::wstring::npos);
}

// Where a redirect may lead: the configured server's own scheme, host and port only.
TEST(RedirectRule, OnlyTheSameSchemeHostAndPort) {
  // One row per redirect target, with whether SameServer counts it as the configured server's own.
  struct Case {
    const wchar_t* to;
    bool same;
  } cases[] = {
      {L"http://updates.example.test/other/path.txt", true},
      {L"http://UPDATES.Example.Test:80/x", true},  // letter case and the scheme's own port
      {L"https://updates.example.test/swora.exe", false},
      {L"http://updates.example.test:8080/swora.exe", false},
      {L"http://mirror.example.test/swora.exe", false},
      {L"http://updates.example.test.mirror.example/swora.exe", false},
      {L"http://updates.example.test@evil.example/swora.exe", false},
      {L"ftp://updates.example.test/swora.exe", false},
      {L"not an address", false},
  };
  // The configured address has no port, so a target must use the scheme's default port. Host names
  // compare without regard to letter case. A host that only begins with the configured one, or
  // hides it before an '@', is refused.
  for (const Case& c : cases)
    EXPECT_EQ(SameServer(L"http://updates.example.test/updates/swpr/latest.txt", c.to), c.same) << Narrow(c.to);
}

// Whole percent of done over total, with an exact half going to the even neighbour. 1024/3000 is
// 34.13, giving 34. 1/200 is 0.5, giving 0. 3/200 is 1.5 and 5/200 is 2.5, both giving 2.
TEST(DownloadPercentTest, WholePercentHalvesToEven) {
  struct Case {
    long long done, total;
    int percent;
  } cases[] = {{1024, 3000, 34}, {2048, 3000, 68}, {3000, 3000, 100}, {1, 200, 0},
               {3, 200, 2},      {5, 200, 2},      {0, 10, 0},         {5, 0, 0}};
  // The row with a total of 0 expects 0, so an unknown size never divides by zero.
  for (const Case& c : cases) EXPECT_EQ(DownloadPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// ------------------------------------------------------------ fixtures
class UpdateTest : public SweeporaTest {
 protected:
  // The base fixture runs first because it provides Dir() and the test host. The server must be
  // listening before its address goes into settings.ini.
  void SetUp() override {
    SweeporaTest::SetUp();
    // Every test here talks to the loopback server; without it the fixture stops before anything
    // else is set up.
    ASSERT_TRUE(server.Started());
    // Records navigations instead of rendering pages; the check tests read them back through
    // FakeBrowser::Navigations().
    FakeBrowser::Install();
    // Pins the installed version, so the expected labels and pages do not depend on the build's
    // own version.
    SetProgramVersionForTest(L"6.0.1");
    UseServer(server.Address());
    // The installer's folder is derived from this value: TempFolder() is its Temp subfolder,
    // inside the test's own directory.
    localAppData = Dir() + L"Local Settings\\Application Data";
    // Written inside the sandbox that the registry member sets up for HKEY_CURRENT_USER, so it
    // does not outlive the test.
    RegistrySandbox::SetString(HKEY_CURRENT_USER,
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                               L"Local AppData", localAppData);
    // The check and the download each get a 15 s total limit. Tests that need other limits set
    // their own after SetUp.
    SetUpdateLimitsForTest(Limits(15000), Limits(15000));
  }
  // Short limits for the loopback server; a silent server is given up on within totalMs.
  static HttpLimits Limits(DWORD totalMs, DWORD receiveMs = 5000) {
    // Connect and send are fixed at 5 s; only receive and total vary between tests.
    HttpLimits l;
    l.connectMs = 5000;
    l.sendMs = 5000;
    // The per-request receive limit: a body the server stops sending ends after this long, for
    // example 1 s in the download case "silent inside the body".
    l.receiveMs = receiveMs;
    l.totalMs = totalMs;
    return l;
  }
  // Undoes SetUp in reverse. A running check is cancelled before the main window that owns it is
  // released, and the test hooks are cleared before the base teardown.
  void TearDown() override {
    if (frmMainExists()) frmMain().updates.Cancel();
    ui::FormInstance<FrmMain>::Release();
    // nullptr puts back the real signature check and the real start, which the download tests
    // replace.
    SetInstallerOperationsForTest(nullptr, nullptr);
    FakeBrowser::Uninstall();
    // std::nullopt removes the pinned version, and the calls below remove the pinned limits.
    SetProgramVersionForTest(std::nullopt);
    SetUpdateLimitsForTest(std::nullopt, std::nullopt);
    SweeporaTest::TearDown();
  }
  // Rewrites settings.ini whole, so a Publisher line written earlier is dropped. Tests call this
  // between rows to point the next check or download at another server.
  void UseServer(const std::wstring& address) {
    ASSERT_TRUE(WriteAnsiFile(AppFile(L"settings.ini"), L"[Updates]\r\nServer=" + address + L"\r\n"));
  }
  std::wstring Url(const wchar_t* path) const { return server.Address() + path; }
  // Ends in a backslash, so file names can be appended and rfind(TempFolder(), 0) works as a
  // prefix test.
  std::wstring TempFolder() const { return localAppData + L"\\Temp\\"; }
  // Names of the files in the installer's folder.
  std::vector<std::wstring> SavedFiles() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((TempFolder() + L"*").c_str(), &fd);
    // A folder that does not exist yet counts as holding no files.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      // Only files count, not subfolders, so the tests can assert that no download was left
      // behind.
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
  }
  // Opens the main window's Updates page, runs its check and waits for the answer.
  static UpdatesPanel& RunCheck() {
    // Calls the timer handler by hand instead of waiting for the timer. The check runs in the
    // background while messages are pumped until it ends or kWaitMs passes.
    FrmMain& m = frmMain();
    m.ShowPage(FrmMain::kPageUpdates);
    m.updates.tmrUpdateCheck_Timer();
    // EXPECT rather than ASSERT because this returns a value: a timeout is recorded, and the panel
    // comes back in whatever state it reached.
    EXPECT_TRUE(PumpMessagesUntil([&] { return !m.updates.CheckRunning(); }, kWaitMs));
    return m.updates;
  }
  // Fixed filler bytes cycling through 23 letters. Size 25 gives A to W, then A and B, so a cut or
  // shifted body differs from the expected one.
  static std::string Installer(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('A' + i % 23);
    return s;
  }

  // Constructed with the fixture, so SetUp only has to check that it started.
  LoopbackServer server;
  // Covers HKEY_CURRENT_USER, where SetUp writes the Local AppData value.
  RegistrySandbox registry{{HKEY_CURRENT_USER}};
  std::wstring localAppData;
};

// ------------------------------------------------------------ check
TEST_F(UpdateTest, CheckShowsThePageForEachAnswer) {
  // One check per row: the installed version, the served body, and the expected label, result page
  // and Download button.
  struct Case {
    const char* name;
    const wchar_t* installed;
    std::string body;
    const wchar_t* latest;
    const wchar_t* page;
    bool download;
  } cases[] = {
      {"same", L"6.0.1", "6.0.1", L"6.0.1", kNoUpdatePagePath, false},
      {"newer", L"6.0.1", "6.0.2", L"6.0.2", kNewerPagePath, true},
      {"same with line break", L"6.0.1", "6.0.1\r\n", L"6.0.1", kNoUpdatePagePath, false},
      {"ten after nine", L"6.0.9", "6.0.10", L"6.0.10", kNewerPagePath, true},
      {"installed is newer", L"6.0.10", "6.0.9", L"6.0.9", kBetaPagePath, false},
  };
  // All rows share one fixture and one main window. Navigations are cleared before each check, so
  // exactly one page load per check can be asserted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changed per row, so each check compares against that row's installed version.
    SetProgramVersionForTest(c.installed);
    // Replaces the route's answer, so each check of the loop sees only its row's body.
    server.Set("/updates/swpr/latest.txt", Route{200, c.body});
    FakeBrowser::Navigations().clear();
    UpdatesPanel& w = RunCheck();
    EXPECT_EQ(w.lblInstalled.Caption(), c.installed);
    EXPECT_EQ(w.lblLatest.Caption(), c.latest);
    // Each check loads exactly one page: the no-update page, the newer page, or the beta page when
    // the installed version is the newer one.
    ASSERT_EQ(FakeBrowser::Navigations().size(), 1u);
    EXPECT_EQ(FakeBrowser::Navigations()[0], Url(c.page));
    // The Download button shows only when the server's version is newer.
    EXPECT_EQ(w.cmdDownload.Visible(), c.download);
    // A successful check shows no message box.
    EXPECT_TRUE(TestHost().messages.empty());
  }
}

// Where the browser renders nothing (the test prefix has no HTML engine), the
// result page is fetched with the check and its text shown; nothing in it runs.
TEST_F(UpdateTest, WithoutABrowserEngineThePagesTextIsShown) {
  // With the fake removed, the real view is used. It must have no HTML engine, as the assert below
  // checks.
  FakeBrowser::Uninstall();
  server.Set("/updates/swpr/latest.txt", Route{200, "6.0.2"});
  // The page carries a script and a link, to show how each becomes plain text.
  server.Set("/updates/swpr/update_v6.htm",
             Route{200, "<html><body><h1>Version 6.0.2</h1><script>alert('x')</script>"
                        "<p>Faster scans. <a href=\"notes.htm\">All notes</a></p></body></html>"});
  UpdatesPanel& w = RunCheck();
  ASSERT_FALSE(w.webUpdatePage.RendersPages()) << "this test needs a prefix without an HTML engine";
  const std::wstring shown = w.webUpdatePage.PlainText();
  SCOPED_TRACE(Narrow(shown));
  // A heading becomes its text underlined with one '=' per character. 'Version 6.0.2' is 13
  // characters, so there are 13 '=' signs.
  EXPECT_NE(shown.find(L"Version 6.0.2\r\n============="), std::wstring::npos);
  // A link keeps its text, followed by its target in square brackets.
  EXPECT_NE(shown.find(L"Faster scans. All notes [notes.htm]"), std::wstring::npos);
  // Script content is dropped, not shown as text.
  EXPECT_EQ(shown.find(L"alert"), std::wstring::npos);
  // The view still records the page it was asked for, although it shows only text.
  EXPECT_EQ(w.webUpdatePage.LocationRequested(), Url(kNewerPagePath));
  EXPECT_TRUE(w.cmdDownload.Visible());
  EXPECT_TRUE(TestHost().messages.empty());

  // A page the server does not have: the view says so instead of staying blank.
  server.Set("/updates/swpr/latest.txt", Route{200, "6.0.1"});
  // The second check's version is the same as the installed one, so the no-update page is asked
  // for, and the server answers 404.
  server.Set("/updates/swpr/noupdate_v6.htm", Route{404, "gone"});
  RunCheck();
  EXPECT_NE(w.webUpdatePage.PlainText().find(L"The page could not be fetched from the update server. The server "
                                             L"answered with status 404."),
            std::wstring::npos)
      << Narrow(w.webUpdatePage.PlainText());
  // A page that cannot be fetched is reported inside the view, not in a message box.
  EXPECT_TRUE(TestHost().messages.empty());
}

// A check that fails before any version was fetched shows no version at all,
// not the label's placeholder.
TEST_F(UpdateTest, AFailedFirstCheckShowsNoVersion) {
  // The very first check fails, so no latest version was ever known.
  server.Set("/updates/swpr/latest.txt", Route{404, "<html>Not Found</html>"});
  // Answers the one message box the failure shows. Queued answers are used in the order they were
  // pushed.
  TestHost().msgBoxAnswers.push_back(IDOK);
  UpdatesPanel& w = RunCheck();
  EXPECT_EQ(TestHost().messages.size(), 1u);
  // The installed version is shown even when the check fails.
  EXPECT_EQ(w.lblInstalled.Caption(), L"6.0.1");
  // Empty, not the label's placeholder text.
  EXPECT_EQ(w.lblLatest.Caption(), L"");
}

TEST_F(UpdateTest, FailedCheckShowsItsMessageAndChangesNothingElse) {
  // A first check that found an update leaves its page and button...
  server.Set("/updates/swpr/latest.txt", Route{200, "6.0.2"});
  // Sets the state that every failing row below must leave untouched: latest 6.0.2, the newer
  // page, and a visible Download button.
  RunCheck();
  // A second loopback server on another port, used only as a redirect target. Its hit count at the
  // end shows that no redirect to it was followed.
  LoopbackServer elsewhere;
  ASSERT_TRUE(elsewhere.Started());
  elsewhere.Set("/updates/swpr/latest.txt", Route{200, "6.0.9"});
  // Fixed start of the message for a server that could not be used. The cause follows it.
  const std::wstring unableText =
      L"Sweepora was unable to connect to the update server (Quorvent).\nPlease try again later.\n";
  struct Case {
    const char* name;
    Route route;
    // When true, settings point at a closed port instead of the server.
    bool unreachable;
    bool unable;           // the message of a server that could not be used, then the cause
    const wchar_t* part;   // a piece of the message (of the cause, for those)
  } cases[] = {
      {"not found", Route{404, "<html>Not Found</html>"}, false, false, L"404"},
      {"server error", Route{500, "6.0.3"}, false, false, L"500"},
      {"garbage", Route{200, "<html><body>oops</body></html>"}, false, false, L"did not send a version number"},
      {"far too long", Route{200, "6.0." + std::string(10000, '1')}, false, false, L"did not send a version number"},
      {"cut in the middle", Route{200, "6.0.3", true, 2}, false, true, L"."},
      {"shorter than announced", Route{.status = 200, .body = "6.0.3", .announce = 9}, false, true,
       L"size differs from the announced one (9 bytes announced, 5 arrived)"},
      {"redirected to another server",
       Route{.status = 302, .location = Narrow(elsewhere.Address()) + "/updates/swpr/latest.txt"}, false, true,
       L"redirected elsewhere (to \"http://127.0.0.1:"},
      {"redirected to another host name",
       Route{.status = 301, .location = "http://localhost:" + std::to_string(server.Port()) + "/x.txt"}, false, true,
       L"redirected elsewhere (to \"http://localhost:"},
      {"redirected to https", Route{.status = 307, .location = "https://127.0.0.1/updates/swpr/latest.txt"}, false,
       true, L"redirected elsewhere"},
      {"unreachable", Route{}, true, true, L"could not be reached"},
      // Last: the server is busy with it until the check gives up.
      {"silent", Route{.status = 200, .body = "6.0.3", .silentMs = 60000}, false, true,
       L"No answer from the server within 1.5 s."},
  };
  // The receive limit is longer than the check's own deadline, which must end it.
  SetUpdateLimitsForTest(Limits(1500, 20000), std::nullopt);
  // Each row writes the server address again, because the unreachable row points it elsewhere.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set("/updates/swpr/latest.txt", c.route);
    UseServer(c.unreachable ? L"http://127.0.0.1:" + std::to_wstring(LoopbackServer::ClosedPort())
                            : server.Address());
    FakeBrowser::Navigations().clear();
    TestHost().messages.clear();
    // One OK answer per row, for the single message box each failed check shows.
    TestHost().msgBoxAnswers.push_back(IDOK);
    const ULONGLONG started = GetTickCount64();
    UpdatesPanel& w = RunCheck();
    // The limits set above give the check 1.5 s in total. The extra 3 s allows for a slow machine,
    // and the silent row shows that the deadline, not the 20 s receive limit, ends it.
    EXPECT_LT(GetTickCount64() - started, 1500u + 3000u);  // within the deadline, with room for a slow machine
    // Exactly one message per failed check.
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const ShownMessage& m = TestHost().messages[0];
    EXPECT_EQ(m.title, L"Sweepora");
    EXPECT_EQ(m.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    // For transport failures the message must start with the fixed text, and the cause is searched
    // only after it, so a match inside the fixed text does not count. This is why the row "cut in
    // the middle" can look for a mere ".".
    if (c.unable) {
      ASSERT_EQ(m.text.rfind(unableText, 0), 0u) << Narrow(m.text);
      EXPECT_NE(m.text.find(c.part, unableText.size()), std::wstring::npos) << Narrow(m.text);
    } else {
      // Failures of the answer itself (a bad status, or no version number) are matched anywhere in
      // the message.
      EXPECT_NE(m.text.find(c.part), std::wstring::npos) << Narrow(m.text);
    }
    // ...which a failed check leaves as they were.
    EXPECT_EQ(w.lblInstalled.Caption(), L"6.0.1");
    EXPECT_EQ(w.lblLatest.Caption(), L"6.0.2");
    // No navigation: the page loaded by the first check stays as it was.
    EXPECT_TRUE(FakeBrowser::Navigations().empty());
    EXPECT_TRUE(w.cmdDownload.Visible());
  }
  // The other server was never asked, so every redirect to it was refused before it was followed.
  EXPECT_EQ(elsewhere.Hits("/updates/swpr/latest.txt"), 0);
}

TEST_F(UpdateTest, RedirectsWithinTheServerAreFollowed) {
  // A relative location, resolved against the configured server.
  server.Set("/updates/swpr/latest.txt", Route{.status = 302, .location = "/moved/latest.txt"});
  // An absolute location on the same scheme, host and port, which SameServer accepts.
  server.Set("/moved/latest.txt",
             Route{.status = 301, .location = Narrow(server.Address()) + "/moved/again/latest.txt"});
  server.Set("/moved/again/latest.txt", Route{200, "6.0.2"});
  UpdatesPanel& w = RunCheck();
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_EQ(w.lblLatest.Caption(), L"6.0.2");
  EXPECT_TRUE(w.cmdDownload.Visible());
  // The final target was fetched once, after two redirects.
  EXPECT_EQ(server.Hits("/moved/again/latest.txt"), 1);

  // A server that sends the request round in circles is given up on.
  server.Set("/updates/swpr/latest.txt", Route{.status = 302, .location = "/updates/swpr/latest.txt"});
  // Answer for the message box of the failing second check.
  TestHost().msgBoxAnswers.push_back(IDOK);
  RunCheck();
  ASSERT_EQ(TestHost().messages.size(), 1u);
  // The route sends the request back to itself. After five redirects the check stops, and the
  // message says so.
  EXPECT_NE(TestHost().messages[0].text.find(L"redirected more than 5 times"), std::wstring::npos);
}

// Cancel ends a check at any moment: while the server says nothing, and while it holds the body back.
TEST_F(UpdateTest, CancelEndsACheckThatWaits) {
  // Both routes keep the request open for a minute, far beyond anything waited for below, so only
  // Cancel can end it in time.
  const Route routes[] = {Route{.status = 200, .body = "6.0.2", .silentMs = 60000},
                          Route{.status = 200, .body = "6.0.2", .holdMs = 60000}};
  // 60 s total and receive limits, so no limit ends the check before Cancel does.
  SetUpdateLimitsForTest(Limits(60000, 60000), std::nullopt);
  for (const Route& r : routes) {
    server.Set("/updates/swpr/latest.txt", r);
    FrmMain& m = frmMain();
    m.ShowPage(FrmMain::kPageUpdates);
    // Hit count before the check, so the wait below knows when the server has this request in
    // hand.
    int before = server.Hits("/updates/swpr/latest.txt");
    m.updates.tmrUpdateCheck_Timer();
    ASSERT_TRUE(PumpMessagesUntil([&] { return server.Hits("/updates/swpr/latest.txt") == before + 1; }, kWaitMs));
    // Still running once the server has received the request: Cancel below meets a live check.
    EXPECT_TRUE(m.updates.CheckRunning());
    const ULONGLONG started = GetTickCount64();
    // Cancel stops the check before it returns: CheckRunning is false right after, and the call
    // takes under 3 s.
    m.updates.Cancel();
    EXPECT_FALSE(m.updates.CheckRunning());
    EXPECT_LT(GetTickCount64() - started, 3000u);
    // Pumps for 100 ms, so a late completion message from the cancelled check would be delivered
    // and caught by the check below.
    PumpMessagesUntil([] { return false; }, 100);
    EXPECT_TRUE(TestHost().messages.empty());  // a cancelled check says nothing
  }
}

TEST_F(UpdateTest, EveryOpeningChecksAgainWithoutBlockingTheWindow) {
  server.Set("/updates/swpr/latest.txt", Route{200, "6.0.1", true, std::string::npos, 1500});
  FrmMain& m = frmMain();
  UpdatesPanel& w = m.updates;
  m.ShowPage(FrmMain::kPageUpdates);
  // The check starts here; the assertions below run while its answer is still held back.
  w.tmrUpdateCheck_Timer();
  // The answer is held back; the window goes on answering messages meanwhile.
  EXPECT_TRUE(w.CheckRunning());
  // A synchronous message to the Exit button is answered while the check runs, and returns its
  // caption length, 5.
  EXPECT_EQ(SendMessageW(m.cmdExit.hwnd(), WM_GETTEXTLENGTH, 0, 0), 5);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !w.CheckRunning(); }, kWaitMs));
  // One request for one opening of the page.
  EXPECT_EQ(server.Hits("/updates/swpr/latest.txt"), 1);
  // Opening the page again is another check.
  m.ShowPage(FrmMain::kPageUpdates);
  // Showing the page again enables the check timer again; the test then fires it by hand.
  EXPECT_TRUE(w.tmrUpdateCheck.Enabled());
  w.tmrUpdateCheck_Timer();
  ASSERT_TRUE(PumpMessagesUntil([&] { return !w.CheckRunning(); }, kWaitMs));
  // The second opening made its own request.
  EXPECT_EQ(server.Hits("/updates/swpr/latest.txt"), 2);
}

TEST_F(UpdateTest, SettingsGiveTheServerAndPublisherWithDefaults) {
  // A settings file without an Updates section gives both defaults.
  ASSERT_TRUE(WriteAnsiFile(AppFile(L"settings.ini"), L"[General]\r\nX=1\r\n"));
  EXPECT_EQ(UpdateServer(), kDefaultUpdateServer);
  EXPECT_EQ(UpdatePublisher(), kDefaultUpdatePublisher);
  // The server value has blanks around it and a trailing slash.
  ASSERT_TRUE(WriteAnsiFile(AppFile(L"settings.ini"),
                            L"[Updates]\r\nServer= https://updates.example.test:8443/ \r\nPublisher=Example Signer\r\n"));
  // Trimmed, and without the trailing slash, so paths join to it with a single '/'.
  EXPECT_EQ(UpdateServer(), L"https://updates.example.test:8443");
  // UpdateUrl appends the path to the trimmed server.
  EXPECT_EQ(UpdateUrl(kLatestVersionPath), L"https://updates.example.test:8443/updates/swpr/latest.txt");
  EXPECT_EQ(UpdatePublisher(), L"Example Signer");
}

// ------------------------------------------------------------ download
class DownloadTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    // Both installer operations are replaced by recorders. The check logs path and publisher and
    // answers with signatureValid; the start records the file's state and answers with
    // startSucceeds.
    SetInstallerOperationsForTest(
        [this](HANDLE file, const std::wstring& path, const std::wstring& publisher, std::wstring& cause) {
          verified.push_back(path);
          publishers.push_back(publisher);
          // A cause is set only when the signature is refused. It reaches the failure message as
          // shown in InstallStartsOnlyACheckedFileFromThePublisher.
          if (!signatureValid) cause = L"Refused by the test.";
          return signatureValid;
        },
        [this](const std::wstring& path) {
          started.push_back(path);
          StartedFileState s;
          // The content at start time, to compare with the downloaded body.
          s.content = ReadBytes(path);
          // Held against writing and deleting while it starts.
          HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
          // An open for writing that shares everything still fails if another handle denies write
          // sharing, so a failure here means the program holds the file.
          s.writeRefused = w == INVALID_HANDLE_VALUE;
          if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
          HANDLE d = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
          // The same test for deletion: a refused DELETE open means some handle denies delete
          // sharing.
          s.deleteRefused = d == INVALID_HANDLE_VALUE;
          if (d != INVALID_HANDLE_VALUE) CloseHandle(d);
          startedState.push_back(s);
          // Its result tells the program whether the start succeeded; false leads to the launch
          // failure message.
          return startSucceeds;
        });
  }
  // Opens the download window; step runs inside it once the download has ended.
  void Download(const std::function<void(FrmOnlineUpdates2&)>& step) {
    // Queued before the window opens. The test host runs it when ShowOnlineUpdates shows the
    // window modally, so the whole download happens inside that call.
    TestHost().modalScript.push_back([this, step](ui::Form& f) {
      auto& w = dynamic_cast<FrmOnlineUpdates2&>(f);
      // Before the start timer fires, the window shows its starting state: Install disabled, and
      // the close button reading Cancel.
      EXPECT_EQ(w.lblStatus.Caption(), L"Downloading Update...");
      EXPECT_FALSE(w.cmdInstall.Enabled());
      EXPECT_EQ(w.cmdClose.Caption(), L"&Cancel");
      // Fires the start timer by hand, then pumps until the download ends or kWaitMs passes.
      w.tmrStartDownload_Timer();
      EXPECT_TRUE(PumpMessagesUntil([&] { return !w.DownloadRunning(); }, kWaitMs));
      step(w);
    });
    // Returns only after the window has closed, so code after Download() sees the state the window
    // left behind.
    ShowOnlineUpdates(nullptr);
  }

  // What the start recorder found at the moment the file was started.
  struct StartedFileState {
    std::string content;
    bool writeRefused = false, deleteRefused = false;
  };
  // signatureValid starts false, so Install is refused unless a test sets it; startSucceeds starts
  // true.
  bool signatureValid = false, startSucceeds = true;
  std::vector<std::wstring> verified, publishers, started;
  // One entry per start, in step with started.
  std::vector<StartedFileState> startedState;
};

TEST_F(DownloadTest, DownloadShowsProgressAndKeepsExactlyTheBody) {
  const std::string body = Installer(3000);
  server.Set("/swora.exe", Route{200, body});
  std::wstring savedPath;
  Download([&](FrmOnlineUpdates2& w) {
    EXPECT_EQ(w.lblStatus.Caption(), L"Downloading Update...Done.");
    EXPECT_EQ(w.pgDownload.Value(), 100);
    // The bytes are shown in KB: 3000/1024 is 2.9297, which gives 2.93 with two decimals.
    EXPECT_EQ(w.lblCurrent.Caption(), L"100 % Completed (2.93 KB of 2.93 KB copied)");
    // The raw byte counts, with no unit.
    EXPECT_EQ(w.lblTotalBytes.Caption(), L"3000");
    EXPECT_EQ(w.lblBytesReceived.Caption(), L"3000");
    EXPECT_TRUE(w.cmdInstall.Enabled());
    // After the download the same button reads Close.
    EXPECT_EQ(w.cmdClose.Caption(), L"&Close");
    savedPath = w.lblSavedPath.Caption();
    // The saved file holds exactly the body, no more and no less.
    EXPECT_EQ(ReadBytes(savedPath), body);
  });
  // A new name in the user's local Temp folder, never a fixed one.
  ASSERT_EQ(savedPath.rfind(TempFolder(), 0), 0u) << Narrow(savedPath);
  std::wstring name = savedPath.substr(TempFolder().size());
  EXPECT_NE(name, L"swora.exe");
  // The same length as the sample name, 18 characters, so the name is not the fixed one.
  EXPECT_EQ(name.size(), std::wstring(L"swora-12345678.exe").size()) << Narrow(name);
  // Closed without installing: the unused download is gone.
  EXPECT_TRUE(SavedFiles().empty());
  EXPECT_TRUE(started.empty());
}

TEST_F(DownloadTest, EachDownloadGetsANewFileAndLeavesOthersAlone) {
  MakeDirs(TempFolder());
  // It must survive the two downloads below unchanged.
  WriteBytes(TempFolder() + L"swora.exe", std::string(9000, 'x'));  // an older, longer file of the old name
  server.Set("/swora.exe", Route{200, Installer(1024)});
  std::wstring first, second;
  Download([&](FrmOnlineUpdates2& w) { first = w.lblSavedPath.Caption(); });
  Download([&](FrmOnlineUpdates2& w) {
    second = w.lblSavedPath.Caption();
    EXPECT_EQ(ReadBytes(second), Installer(1024));
  });
  // Two downloads of the same body get different files.
  EXPECT_NE(first, second);
  // The older file of the fixed name keeps all 9000 bytes.
  EXPECT_EQ(ReadBytes(TempFolder() + L"swora.exe"), std::string(9000, 'x'));
}

TEST_F(DownloadTest, BrokenDownloadsFailWithTheirCauseAndLeaveNothing) {
  LoopbackServer elsewhere;
  ASSERT_TRUE(elsewhere.Started());
  elsewhere.Set("/swora.exe", Route{200, Installer(3000)});
  struct Case {
    const char* name;
    Route route;
    const wchar_t* cause;  // a piece of the status text
    // Download limits for this row. The last two rows show which limit ends which kind of silence.
    HttpLimits limits;
  } cases[] = {
      {"no length", Route{200, Installer(3000), false}, L"did not say how large", Limits(15000)},
      {"cut in the middle", Route{200, Installer(5000), true, 2500}, L"update", Limits(15000)},
      {"not found", Route{404, "<html>Not Found</html>"}, L"HTTP status 404", Limits(15000)},
      {"empty body", Route{200, ""}, L"did not say how large", Limits(15000)},
      {"shorter than announced", Route{.status = 200, .body = Installer(3000), .announce = 5000},
       L"size differs from the announced one (5000 bytes announced, 3000 arrived)", Limits(15000)},
      {"longer than announced", Route{.status = 200, .body = Installer(3000), .announce = 2000},
       L"size differs from the announced one (2000 bytes announced", Limits(15000)},
      {"redirected to another server",
       Route{.status = 302, .location = Narrow(elsewhere.Address()) + "/swora.exe"},
       L"redirected elsewhere (to \"http://127.0.0.1:", Limits(15000)},
      {"redirected to another scheme", Route{.status = 301, .location = "ftp://127.0.0.1/swora.exe"},
       L"redirected elsewhere (to \"ftp://", Limits(15000)},
      // The per-request receive limit ends a body the server stops sending...
      {"silent inside the body", Route{.status = 200, .body = Installer(3000), .holdMs = 60000},
       L"No answer from the server within 1 s.", Limits(30000, 1000)},
      // ...and the download's own deadline a server that never answers at all.
      {"silent server", Route{.status = 200, .body = Installer(3000), .silentMs = 60000},
       L"No answer from the server within 1.5 s.", Limits(1500, 20000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set("/swora.exe", c.route);
    // Only the download's limits are set here; the first argument is left as std::nullopt.
    SetUpdateLimitsForTest(std::nullopt, c.limits);
    const ULONGLONG began = GetTickCount64();
    Download([&](FrmOnlineUpdates2& w) {
      // 1.5 s is the longest limit among the rows; the extra 3 s allows for a slow machine.
      EXPECT_LT(GetTickCount64() - began, 1500u + 3000u);  // within the limit, with room for a slow machine
      EXPECT_EQ(w.lblStatus.Caption(), L"Downloading Update...Failed.");
      EXPECT_NE(w.lblCurrent.Caption().find(c.cause), std::wstring::npos) << Narrow(w.lblCurrent.Caption());
      EXPECT_FALSE(w.cmdInstall.Enabled());
      // DownloadSucceeded is false on every failure, whatever the cause.
      EXPECT_FALSE(w.DownloadSucceeded());
      EXPECT_EQ(w.cmdClose.Caption(), L"&Close");
      // A failed download removes its file at once, while the window is still open.
      EXPECT_TRUE(SavedFiles().empty());
      // Install stays refused even when pressed from code.
      w.cmdInstall_Click();
    });
    // Neither the check nor the start ran, even though Install was pressed from code.
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(verified.empty());
  }
  // The other server was never asked for the file.
  EXPECT_EQ(elsewhere.Hits("/swora.exe"), 0);
}

TEST_F(DownloadTest, DownloadFollowsRedirectsWithinTheServer) {
  // A relative redirect, resolved against the configured server.
  server.Set("/swora.exe", Route{.status = 302, .location = "/files/swora.exe"});
  server.Set("/files/swora.exe", Route{200, Installer(1500)});
  Download([&](FrmOnlineUpdates2& w) {
    EXPECT_EQ(w.lblStatus.Caption(), L"Downloading Update...Done.");
    // The body of the redirect target was saved exactly.
    EXPECT_EQ(ReadBytes(w.lblSavedPath.Caption()), Installer(1500));
  });
}

TEST_F(DownloadTest, UnreachableServerFails) {
  // A closed loopback port, so the connection itself fails.
  UseServer(L"http://127.0.0.1:" + std::to_wstring(LoopbackServer::ClosedPort()));
  Download([&](FrmOnlineUpdates2& w) {
    EXPECT_EQ(w.lblStatus.Caption(), L"Downloading Update...Failed.");
    EXPECT_NE(w.lblCurrent.Caption().find(L"could not be reached"), std::wstring::npos);
    EXPECT_FALSE(w.cmdInstall.Enabled());
  });
  // Nothing is left in the installer's folder after the window closes.
  EXPECT_TRUE(SavedFiles().empty());
}

// Cancel works at any moment: before the server answers and while it holds the body back.
TEST_F(DownloadTest, CancelEndsTheDownloadAndRemovesThePartialFile) {
  // 60 s limits, so only Cancel can end the download in time.
  SetUpdateLimitsForTest(std::nullopt, Limits(60000, 60000));
  const Route routes[] = {Route{.status = 200, .body = Installer(4096), .silentMs = 60000},
                          Route{.status = 200, .body = Installer(4096), .holdMs = 60000}};
  for (const Route& r : routes) {
    server.Set("/swora.exe", r);
    bool wasRunning = false;
    ULONGLONG took = 0;
    // Hit count before the download starts, so the wait inside knows when the request has arrived.
    int before = server.Hits("/swora.exe");
    // Captures the locals by reference. This is sound because they outlive ShowOnlineUpdates,
    // which runs the script before returning.
    TestHost().modalScript.push_back([&](ui::Form& f) {
      auto& w = dynamic_cast<FrmOnlineUpdates2&>(f);
      w.tmrStartDownload_Timer();
      // The file already exists at this point, before any body bytes arrived.
      ASSERT_TRUE(PumpMessagesUntil([&] { return server.Hits("/swora.exe") == before + 1; }, kWaitMs));
      wasRunning = w.DownloadRunning();
      EXPECT_EQ(SavedFiles().size(), 1u);  // created, still empty
      const ULONGLONG began = GetTickCount64();
      // While downloading, the button reads Cancel. Pressing it stops the download and unloads the
      // window.
      w.cmdClose_Click();
      took = GetTickCount64() - began;
      EXPECT_FALSE(w.IsLoaded());
    });
    ShowOnlineUpdates(nullptr);
    // Read inside the script: the download was still running when Cancel was pressed.
    EXPECT_TRUE(wasRunning);
    // Cancel returned within 3 s, although the server would have waited a minute.
    EXPECT_LT(took, 3000u);
    // The partial file was removed.
    EXPECT_TRUE(SavedFiles().empty());
    EXPECT_TRUE(started.empty());
  }
}

TEST_F(DownloadTest, InstallStartsOnlyACheckedFileFromThePublisher) {
  // The publisher the signature check must see, passed on from settings.ini.
  ASSERT_TRUE(WriteAnsiFile(AppFile(L"settings.ini"), L"[Updates]\r\nServer=" + server.Address() +
                                                          L"\r\nPublisher=Quorvent Test Signer\r\n"));
  const std::string body = Installer(2500);
  server.Set("/swora.exe", Route{200, body});
  // The start of both failure messages, ending with the address of the update information page.
  const std::wstring failure =
      L"There was an error while trying to automatically launch the update file. Please download the update from "
      L"our website at:\r\n" +
      Url(kUpdateInfoPagePath);

  // "No": nothing is checked or started and the window stays as it was.
  Download([&](FrmOnlineUpdates2& w) {
    // Answers the question about closing the program.
    TestHost().msgBoxAnswers.push_back(IDNO);
    w.cmdInstall_Click();
    ASSERT_EQ(TestHost().messages.size(), 1u);
    EXPECT_EQ(TestHost().messages[0].title, L"Online Updates");
    EXPECT_EQ(TestHost().messages[0].text,
              L"Before installing this update, Sweepora must be closed.\r\nDo you want to close Sweepora and continue?");
    // The default button is No, the second button.
    EXPECT_EQ(TestHost().messages[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_TRUE(verified.empty());
    EXPECT_TRUE(w.IsLoaded());
    // Install stays enabled, so the user can still answer Yes later.
    EXPECT_TRUE(w.cmdInstall.Enabled());
  });

  // A refused signature: never started, the message gives the cause and where the file
  // was left (shown in the window too), Install can no longer be pressed, windows stay.
  TestHost().messages.clear();
  std::wstring refusedPath;
  Download([&](FrmOnlineUpdates2& w) {
    // Two answers: Yes to the question, then OK to the failure message.
    TestHost().msgBoxAnswers.push_back(IDYES);
    TestHost().msgBoxAnswers.push_back(IDOK);
    // Read before the click, so the message text can be compared with the path the window showed.
    refusedPath = w.lblSavedPath.Caption();
    w.cmdInstall_Click();
    ASSERT_EQ(TestHost().messages.size(), 2u);
    // The failure text, a blank line, the cause given by the signature check, then where the file
    // was left.
    EXPECT_EQ(TestHost().messages[1].text,
              failure + L"\r\n\r\nRefused by the test.\r\nThe downloaded file was left at: " + refusedPath);
    EXPECT_EQ(TestHost().messages[1].title, L"Sweepora");
    EXPECT_EQ(TestHost().messages[1].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_TRUE(w.IsLoaded());
    // After a refused signature, Install is disabled.
    EXPECT_FALSE(w.cmdInstall.Enabled());
    EXPECT_TRUE(w.lblSavedPath.Visible());
    EXPECT_EQ(w.lblSavedPath.Caption(), refusedPath);
    w.cmdInstall_Click();  // pressed from code all the same: nothing more is asked
    EXPECT_EQ(TestHost().messages.size(), 2u);
  });
  EXPECT_EQ(ReadBytes(refusedPath), body);  // left where the window said, after it closed
  // The check ran once, with the publisher named in settings.ini.
  ASSERT_EQ(publishers.size(), 1u);
  EXPECT_EQ(publishers[0], L"Quorvent Test Signer");
  // A refused file never starts.
  EXPECT_TRUE(started.empty());
  // The program goes on running.
  EXPECT_FALSE(TestHost().programEnded);

  // A valid signature: exactly the checked file starts, still held, and the program ends.
  signatureValid = true;
  // Cleared, so only this download's check is compared with its start.
  verified.clear();
  Download([&](FrmOnlineUpdates2& w) {
    TestHost().msgBoxAnswers.push_back(IDYES);
    w.cmdInstall_Click();
    // After a successful start, the window unloads.
    EXPECT_FALSE(w.IsLoaded());
  });
  ASSERT_EQ(started.size(), 1u);
  ASSERT_EQ(verified.size(), 1u);
  // The file started is the very file that was checked, not another copy.
  EXPECT_EQ(started[0], verified[0]);
  // Its content at start time is still the downloaded body.
  EXPECT_EQ(startedState[0].content, body);
  // While it starts, the file is held against writing and deleting, so it cannot change between
  // the check and the start.
  EXPECT_TRUE(startedState[0].writeRefused);
  EXPECT_TRUE(startedState[0].deleteRefused);
  // A successful start ends the program.
  EXPECT_TRUE(TestHost().programEnded);
  EXPECT_EQ(ReadBytes(started[0]), body);  // the started installer stays
}

TEST_F(DownloadTest, FailedStartShowsTheMessage) {
  signatureValid = true;
  // The signature is accepted but the start fails, so only the start's failure path runs.
  startSucceeds = false;
  server.Set("/swora.exe", Route{200, Installer(100)});
  Download([&](FrmOnlineUpdates2& w) {
    TestHost().msgBoxAnswers.push_back(IDYES);
    TestHost().msgBoxAnswers.push_back(IDOK);
    w.cmdInstall_Click();
    ASSERT_EQ(TestHost().messages.size(), 2u);
    // The same message start as for a refused signature, followed by the start's own cause.
    EXPECT_EQ(TestHost().messages[1].text.rfind(L"There was an error while trying to automatically launch", 0), 0u);
    EXPECT_NE(TestHost().messages[1].text.find(L"could not be started"), std::wstring::npos);
    // The window stays open after the failed start.
    EXPECT_TRUE(w.IsLoaded());
  });
  // The program keeps running after a failed start.
  EXPECT_FALSE(TestHost().programEnded);
  // The file stays in the folder, for the user to start by hand.
  EXPECT_EQ(SavedFiles().size(), 1u);  // left for the user to start by hand
}

TEST_F(DownloadTest, RealSignatureCheckRefusesAnUnsignedFile) {
  // The real signature check, on a file made below without any download.
  SetInstallerOperationsForTest(nullptr, nullptr);
  // Create makes a new file in the folder, Write fills it, Seal holds it, and Discard removes it.
  // The test follows this order.
  InstallerFile file;
  std::wstring error;
  ASSERT_TRUE(file.Create(TempFolder(), error)) << Narrow(error);
  // 512 bytes that begin with "MZ" and then hold only zeros, so the file carries no signature.
  std::string pe = "MZ" + std::string(510, '\0');
  ASSERT_TRUE(file.Write(pe.data(), static_cast<DWORD>(pe.size())));
  ASSERT_TRUE(file.Seal());
  std::wstring cause;
  // The check gets both the sealed handle and the path, and names the publisher to expect.
  EXPECT_FALSE(VerifyInstallerSignature(file.Handle(), file.Path(), L"Quorvent", cause));
  EXPECT_EQ(cause, L"The file carries no digital signature.");
  std::wstring path = file.Path();
  file.Discard();
  // Discard removes the file from disk.
  EXPECT_FALSE(Exists(path));
}

TEST_F(DownloadTest, NoUsableFolderIsAFailureNotTheCurrentFolder) {
  // A relative value, where a full path is expected.
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             L"Local AppData", L"x");
  // The system's own folder stands in for a damaged value.
  std::wstring folder = InstallerFolder();
  // The system's Temp folder is used instead, so the result is not empty.
  EXPECT_FALSE(folder.empty());
  // Not a folder built from the relative value.
  EXPECT_NE(folder, L"x\\Temp\\");
  // The last 6 characters are "\Temp\".
  EXPECT_EQ(folder.substr(folder.size() - 6), L"\\Temp\\");
  InstallerFile file;
  std::wstring error;
  // Create refuses a relative folder and says why in the error text.
  EXPECT_FALSE(file.Create(L"relative\\Temp\\", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace app_tests

namespace app_tests {
namespace {
// The file held by the sealed handle can still be started: the handle only
// reads and denies writing and deleting, which the loader's own open allows.
// The harmless marker program of the build tree stands in for an installer.
TEST_F(UpdateTest, HeldInstallerCanBeStarted) {
  wchar_t bin[4096];
  DWORD n = GetEnvironmentVariableW(L"SWEEPORA_BIN", bin, 4096);
  ASSERT_TRUE(n && n < 4096) << "SWEEPORA_BIN is not set";
  std::wstring tool = L"\\\\?\\unix" + std::wstring(bin, n) + L"/tests/update_marker.exe";
  for (auto& c : tool)
    if (c == L'/') c = L'\\';
  std::string program = ReadBytes(tool);
  // Without the marker program in the build tree, nothing can be started, so the test stops.
  ASSERT_FALSE(program.empty()) << "no update_marker.exe in the build tree";
  // The marker program writes into the file named by this variable, which shows that it really
  // ran.
  const std::wstring marker = Dir() + L"held-ran.txt";
  SetEnvironmentVariableW(L"SWEEPORA_UPDATE_MARKER", marker.c_str());
  InstallerFile file;
  std::wstring error;
  ASSERT_TRUE(file.Create(TempFolder(), error)) << Narrow(error);
  ASSERT_TRUE(file.Write(program.data(), static_cast<DWORD>(program.size())));
  // From Seal on, the file is held against writing and deleting.
  ASSERT_TRUE(file.Seal());
  // Others can neither write nor delete it now.
  HANDLE other = CreateFileW(file.Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  // Opening for writing while sharing everything is refused because the sealed handle denies write
  // sharing.
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  // Starting the file succeeds while the sealed handle is still open.
  EXPECT_TRUE(StartInstaller(file.Path()));
  // The marker file becomes non-empty only once the started program has run.
  EXPECT_TRUE(PumpMessagesUntil([&] { return !ReadBytes(marker).empty(); }, kWaitMs));
  // Clears the variable, so later tests do not pass it on.
  SetEnvironmentVariableW(L"SWEEPORA_UPDATE_MARKER", nullptr);
  // Keep rather than Discard leaves the started file in place.
  file.Keep();
}
}  // namespace
}  // namespace app_tests

namespace app_tests {
namespace {
// Which chain trust states let an installer start: none with an error, except
// that revocation may be unknown (nothing asks revocation servers).
TEST(ChainTrust, OnlyAnUnknownRevocationStateIsForgiven) {
  struct Case {
    const char* name;
    DWORD status;
    // An empty cause means the status is accepted; otherwise it is a piece of the expected
    // message.
    const wchar_t* cause;  // empty: accepted
  } cases[] = {
      {"no error", 0, L""},
      {"revocation unknown", CERT_TRUST_REVOCATION_STATUS_UNKNOWN, L""},
      {"revocation offline", CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION, L""},
      {"untrusted root", CERT_TRUST_IS_UNTRUSTED_ROOT, L"does not lead to a trusted root"},
      {"untrusted root, revocation unknown", CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_REVOCATION_STATUS_UNKNOWN,
       L"does not lead to a trusted root"},
      {"partial chain", CERT_TRUST_IS_PARTIAL_CHAIN, L"does not lead to a trusted root"},
      {"revoked", CERT_TRUST_IS_REVOKED, L"was revoked"},
      {"expired", CERT_TRUST_IS_NOT_TIME_VALID, L"expired"},
      {"bad signature in the chain", CERT_TRUST_IS_NOT_SIGNATURE_VALID, L"chain has errors (0x00000008)"},
      {"not for code signing", CERT_TRUST_IS_NOT_VALID_FOR_USAGE, L"chain has errors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ChainTrustFailure turns a chain's error bits into a message, or an empty string when the
    // start may go ahead.
    std::wstring cause = ChainTrustFailure(c.status);
    // Unknown or offline revocation is forgiven only alone: combined with an untrusted root, the
    // root's cause is still reported. Errors without a message of their own show the status as
    // eight hex digits.
    if (!*c.cause)
      EXPECT_EQ(cause, L"");
    else
      EXPECT_NE(cause.find(c.cause), std::wstring::npos) << Narrow(cause);
  }
}

// Installers signed for real at test time with the host's openssl and
// osslsigncode: a test root (put into this prefix's root store only, and taken
// out again), a signer chained to it under the publisher's name and one under
// another name, and a self-signed certificate under the publisher's name.
constexpr char kSignScript[] = R"(set -e
cd "$1"
trap '[ -f done ] || echo failed > failed' EXIT
pub="$2"
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 3 -subj "/CN=Sweepora Test Root" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > signer.ext
for who in publisher other; do
  name="$pub"; [ "$who" = other ] && name="Someone Else"
  openssl req -newkey rsa:2048 -nodes -keyout $who.key -out $who.csr -subj "/CN=$name" 2>/dev/null
  openssl x509 -req -in $who.csr -CA root.pem -CAkey root.key -CAcreateserial -out $who.pem -days 2 \
    -extfile signer.ext 2>/dev/null
done
openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 2 -subj "/CN=$pub" \
  -addext extendedKeyUsage=codeSigning 2>/dev/null
osslsigncode sign -certs publisher.pem -key publisher.key -in marker.exe -out trusted.exe >/dev/null
osslsigncode sign -certs other.pem -key other.key -in marker.exe -out other.exe >/dev/null
osslsigncode sign -certs self.pem -key self.key -in marker.exe -out self.exe >/dev/null
openssl x509 -in root.pem -outform DER -out root.cer
touch done
)";

std::wstring HostPath(const std::string& unixPath) {
  std::wstring p = L"\\\\?\\unix" + std::wstring(unixPath.begin(), unixPath.end());
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  return p;
}

class SignedInstallerTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    // Replaces the recorders DownloadTest set up.
    SetInstallerOperationsForTest(nullptr, nullptr);  // the real check and the real start
  }
  // The added root is deleted, and the store committed before it closes, so the current user's
  // root store is left as before.
  void TearDown() override {
    if (rootAdded) CertDeleteCertificateFromStore(rootAdded);
    if (rootStore) {
      CertControlStore(rootStore, 0, CERT_STORE_CTRL_COMMIT, nullptr);
      CertCloseStore(rootStore, 0);
    }
    // Clears the marker variable in case a test stopped before doing so.
    SetEnvironmentVariableW(L"SWEEPORA_UPDATE_MARKER", nullptr);
    DownloadTest::TearDown();
  }
  // Signs the marker program every way; false with the reason when that could not be done.
  ::testing::AssertionResult MakeSignedFiles(const std::wstring& publisher) {
    // Each tool must exist on the host, or the signing cannot run.
    for (const char* tool : {"/bin/bash", "/usr/bin/openssl", "/usr/bin/osslsigncode"})
      if (!Exists(HostPath(tool)))
        return ::testing::AssertionFailure() << tool << " is missing (scripts/test.sh installs it)";
    wchar_t bin[4096];
    DWORD n = GetEnvironmentVariableW(L"SWEEPORA_BIN", bin, 4096);
    if (!n || n >= 4096) return ::testing::AssertionFailure() << "SWEEPORA_BIN is not set";
    std::wstring binDir(bin, n);
    // Also used as the "unsigned" row in the test below.
    unsigned_ = ReadBytes(HostPath(Narrow(binDir) + "/tests/update_marker.exe"));
    if (unsigned_.empty()) return ::testing::AssertionFailure() << "no update_marker.exe in the build tree";
    // The folder ends in a backslash, so the script's output files can be named by appending.
    work = Dir() + L"signing\\";
    MakeDirs(work);
    WriteBytes(work + L"marker.exe", unsigned_);
    WriteBytes(work + L"sign.sh", kSignScript);
    // bash needs the Unix name of the folder, both for the script and for its first argument.
    const std::string dir = wine_unix::UnixName(work);
    if (dir.empty()) return ::testing::AssertionFailure() << "no Unix name for " << Narrow(work);
    // The script gets the folder and the publisher name, each in double quotes, so names with
    // blanks stay one argument.
    if (!wine_unix::RunHostProgram(HostPath("/bin/bash"),
                                   "\"" + dir + "/sign.sh\" \"" + dir + "\" \"" + Narrow(publisher) + "\""))
      return ::testing::AssertionFailure() << "bash did not start";
    // Polls up to 6000 times 10 ms, which is one minute. The script's EXIT trap writes "failed"
    // when it stops before touching "done", so a failure ends the wait early.
    for (int i = 0; i < 6000 && !Exists(work + L"done") && !Exists(work + L"failed"); ++i) Sleep(10);
    // Only "done" counts as success; "failed" and a timeout both end up here.
    if (!Exists(work + L"done")) return ::testing::AssertionFailure() << "signing failed or took over a minute";
    return ::testing::AssertionSuccess();
  }
  // The test root goes into this prefix's own root store of the current user.
  ::testing::AssertionResult TrustTestRoot() {
    // The root in DER form, which the script wrote with its last openssl call.
    std::string der = ReadBytes(work + L"root.cer");
    rootStore = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!rootStore) return ::testing::AssertionFailure() << "the root store did not open";
    // REPLACE_EXISTING lets a root left by an earlier run be overwritten. rootAdded receives the
    // added context, so TearDown can delete it.
    if (!CertAddEncodedCertificateToStore(rootStore, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                          static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                          &rootAdded))
      return ::testing::AssertionFailure() << "the test root was not added: " << GetLastError();
    // Written through now: the chain engine reads the store afresh, not this handle.
    if (!CertControlStore(rootStore, 0, CERT_STORE_CTRL_COMMIT, nullptr))
      return ::testing::AssertionFailure() << "the test root was not written: " << GetLastError();
    // Both steps succeeded: the root is in the store, and the store is written through.
    return ::testing::AssertionSuccess();
  }

  // The signing folder, which holds the signed files and root.cer.
  std::wstring work;
  // The marker program as built, without a signature.
  std::string unsigned_;
  HCERTSTORE rootStore = nullptr;
  // Non-null only once the root was added; TearDown deletes exactly this certificate.
  PCCERT_CONTEXT rootAdded = nullptr;
};

TEST_F(SignedInstallerTest, OnlyAnInstallerChainedToATrustedRootFromThePublisherStarts) {
  const std::wstring publisher = L"Quorvent Test Signer";
  ASSERT_TRUE(WriteAnsiFile(AppFile(L"settings.ini"),
                            L"[Updates]\r\nServer=" + server.Address() + L"\r\nPublisher=" + publisher + L"\r\n"));
  // Signs the marker program three ways, all under the publisher name from settings.ini.
  ASSERT_TRUE(MakeSignedFiles(publisher));
  // Without the trusted root, even the file chained to it would be refused.
  ASSERT_TRUE(TrustTestRoot());
  const std::wstring marker = Dir() + L"installer-ran.txt";
  // The marker program writes its own path into this file, but only when it is started.
  SetEnvironmentVariableW(L"SWEEPORA_UPDATE_MARKER", marker.c_str());
  std::string tampered = ReadBytes(work + L"trusted.exe");
  // The file must be longer than 0x600 bytes, so that the byte at 0x500 lies inside it.
  ASSERT_GT(tampered.size(), 0x600u);
  // Flips bits of that byte, so the content no longer matches what was signed.
  tampered[0x500] = static_cast<char>(tampered[0x500] ^ 0x5A);

  struct Case {
    const char* name;
    std::string installer;
    // nullptr means the file must start.
    const wchar_t* cause;  // nullptr: it starts
  } cases[] = {
      {"self-signed under the publisher's name", ReadBytes(work + L"self.exe"),
       L"The certificate is not trusted: it does not lead to a trusted root."},
      {"chained to the trusted root under another name", ReadBytes(work + L"other.exe"),
       L"The publisher differs: the file is signed by \"Someone Else\", not by \"Quorvent Test Signer\"."},
      {"unsigned", unsigned_, L"The file carries no digital signature."},
      {"changed after signing", tampered, L"The file was changed after it was signed."},
      {"chained to the trusted root under the publisher's name", ReadBytes(work + L"trusted.exe"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty installer means a signing step produced no file.
    ASSERT_FALSE(c.installer.empty());
    server.Set("/swora.exe", Route{200, c.installer});
    TestHost().messages.clear();
    std::wstring path;
    // installEnabled is read only when the window stayed open, so its starting value does not
    // matter for a started file.
    bool stillOpen = false, installEnabled = true;
    Download([&](FrmOnlineUpdates2& w) {
      // Every row downloads cleanly; only the signature check differs.
      ASSERT_TRUE(w.DownloadSucceeded());
      path = w.lblSavedPath.Caption();
      TestHost().msgBoxAnswers.push_back(IDYES);
      // A refused file also needs an OK for the failure message.
      if (c.cause) TestHost().msgBoxAnswers.push_back(IDOK);
      w.cmdInstall_Click();
      // Read inside the script, while the window still exists.
      stillOpen = w.IsLoaded();
      if (stillOpen) installEnabled = w.cmdInstall.Enabled();
    });
    if (c.cause) {
      ASSERT_EQ(TestHost().messages.size(), 2u);
      const std::wstring& text = TestHost().messages[1].text;
      EXPECT_EQ(text.rfind(L"There was an error while trying to automatically launch the update file.", 0), 0u);
      // The cause follows a blank line.
      EXPECT_NE(text.find(std::wstring(L"\r\n\r\n") + c.cause), std::wstring::npos) << Narrow(text);
      // The message also gives the path the window showed.
      EXPECT_NE(text.find(L"The downloaded file was left at: " + path), std::wstring::npos) << Narrow(text);
      EXPECT_TRUE(stillOpen);
      EXPECT_FALSE(installEnabled);
      EXPECT_FALSE(TestHost().programEnded);
      // The refused file stays on disk, byte for byte.
      EXPECT_EQ(ReadBytes(path), c.installer);  // left for the user to see
    } else {
      // Only the question about closing the program was shown.
      ASSERT_EQ(TestHost().messages.size(), 1u);  // only the question
      EXPECT_FALSE(stillOpen);
      EXPECT_TRUE(TestHost().programEnded);
      // The installer really ran: it wrote its own path into the marker.
      ASSERT_TRUE(PumpMessagesUntil([&] { return Exists(marker); }, kWaitMs));
      std::string ran;
      ASSERT_TRUE(PumpMessagesUntil([&] { return !(ran = ReadBytes(marker)).empty(); }, kWaitMs));
      // The content is read as UTF-16, two bytes per character.
      std::wstring ranPath(reinterpret_cast<const wchar_t*>(ran.data()), ran.size() / sizeof(wchar_t));
      // The compare ignores letter case, since the started program may report its path in another
      // case.
      EXPECT_EQ(_wcsicmp(ranPath.c_str(), path.c_str()), 0) << Narrow(ranPath) << " / " << Narrow(path);
    }
    // The started row comes last, so the marker does not exist yet for any refused row, and a
    // marker seen here could only come from a refused file.
    if (c.cause) {
      EXPECT_FALSE(Exists(marker)) << "a refused installer ran";
    }
  }
}
}  // namespace
}  // namespace app_tests
