// The update check, the installer download and its launch, served by a
// loopback server that each test starts and stops itself.
#include <map>

#include "FakeBrowser.h"
#include "LoopbackServer.h"
#include "TestSupport.h"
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

constexpr DWORD kWaitMs = 20000;  // upper bound for anything on the loopback server

// ------------------------------------------------------------ comparison
struct Answer {
  const char* name;
  DWORD status;
  std::string body;
  const wchar_t* installed;
  UpdateOutcome outcome;
  const wchar_t* latest;  // label text, for a judged answer
};

TEST(VersionComparison, NumbersAreComparedOneByOne) {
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
      {"one number", 200, "7", L"6.0.1", UpdateOutcome::Failed, L""},
      {"empty field", 200, "6..1", L"6.0.1", UpdateOutcome::Failed, L""},
      {"words after", 200, "6.0.2 beta", L"6.0.1", UpdateOutcome::Failed, L""},
      {"two lines", 200, "6.0.2\r\n6.0.3", L"6.0.1", UpdateOutcome::Failed, L""},
      {"too many fields", 200, "6.0.1.2.3", L"6.0.1", UpdateOutcome::Failed, L""},
      {"overflowing number", 200, "6.0.99999999999", L"6.0.1", UpdateOutcome::Failed, L""},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateCheckResult r = JudgeVersionAnswer(c.status, c.body, c.installed);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.latest, c.latest);
    if (c.outcome == UpdateOutcome::Failed)
      EXPECT_FALSE(r.message.empty());
    else
      EXPECT_TRUE(r.message.empty());
  }
  EXPECT_NE(JudgeVersionAnswer(404, "", L"6.0.1").message.find(L"404"), std::wstring::npos);
}

TEST(DownloadPercentTest, WholePercentHalvesToEven) {
  struct Case {
    long long done, total;
    int percent;
  } cases[] = {{1024, 3000, 34}, {2048, 3000, 68}, {3000, 3000, 100}, {1, 200, 0},
               {3, 200, 2},      {5, 200, 2},      {0, 10, 0},         {5, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(DownloadPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// ------------------------------------------------------------ fixtures
class UpdateTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    ASSERT_TRUE(server.Started());
    FakeBrowser::Install();
    SetProgramVersionForTest(L"6.0.1");
    UseServer(server.Address());
    localAppData = Dir() + L"Local Settings\\Application Data";
    RegistrySandbox::SetString(HKEY_CURRENT_USER,
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                               L"Local AppData", localAppData);
    HttpGet::SetTimeouts(5000, 5000);
  }
  void TearDown() override {
    if (frmMainExists()) frmMain().updates.Cancel();
    ui::FormInstance<FrmMain>::Release();
    SetInstallerOperationsForTest(nullptr, nullptr);
    FakeBrowser::Uninstall();
    SetProgramVersionForTest(std::nullopt);
    HttpGet::SetTimeouts(15000, 30000);
    SweeporaTest::TearDown();
  }
  void UseServer(const std::wstring& address) {
    ASSERT_TRUE(WriteAnsiFile(AppFile(L"settings.ini"), L"[Updates]\r\nServer=" + address + L"\r\n"));
  }
  std::wstring Url(const wchar_t* path) const { return server.Address() + path; }
  std::wstring TempFolder() const { return localAppData + L"\\Temp\\"; }
  // Names of the files in the installer's folder.
  std::vector<std::wstring> SavedFiles() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((TempFolder() + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
  }
  // Opens the main window's Updates page, runs its check and waits for the answer.
  static UpdatesPanel& RunCheck() {
    FrmMain& m = frmMain();
    m.ShowPage(FrmMain::kPageUpdates);
    m.updates.tmrUpdateCheck_Timer();
    EXPECT_TRUE(PumpMessagesUntil([&] { return !m.updates.CheckRunning(); }, kWaitMs));
    return m.updates;
  }
  static std::string Installer(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('A' + i % 23);
    return s;
  }

  LoopbackServer server;
  RegistrySandbox registry{{HKEY_CURRENT_USER}};
  std::wstring localAppData;
};

// ------------------------------------------------------------ check
TEST_F(UpdateTest, CheckShowsThePageForEachAnswer) {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProgramVersionForTest(c.installed);
    server.Set("/updates/swpr/latest.txt", Route{200, c.body});
    FakeBrowser::Navigations().clear();
    UpdatesPanel& w = RunCheck();
    EXPECT_EQ(w.lblInstalled.Caption(), c.installed);
    EXPECT_EQ(w.lblLatest.Caption(), c.latest);
    ASSERT_EQ(FakeBrowser::Navigations().size(), 1u);
    EXPECT_EQ(FakeBrowser::Navigations()[0], Url(c.page));
    EXPECT_EQ(w.cmdDownload.Visible(), c.download);
    EXPECT_TRUE(TestHost().messages.empty());
  }
}

TEST_F(UpdateTest, FailedCheckShowsItsMessageAndChangesNothingElse) {
  // A first check that found an update leaves its page and button...
  server.Set("/updates/swpr/latest.txt", Route{200, "6.0.2"});
  RunCheck();
  struct Case {
    const char* name;
    Route route;
    bool unreachable;
    const wchar_t* part;  // a piece of the message; none: the message of a server that could not be used
  } cases[] = {
      {"not found", Route{404, "<html>Not Found</html>"}, false, L"404"},
      {"server error", Route{500, "6.0.3"}, false, L"500"},
      {"garbage", Route{200, "<html><body>oops</body></html>"}, false, L"did not send a version number"},
      {"far too long", Route{200, "6.0." + std::string(10000, '1')}, false, L"did not send a version number"},
      {"cut in the middle", Route{200, "6.0.3", true, 2}, false, nullptr},
      {"unreachable", Route{}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set("/updates/swpr/latest.txt", c.route);
    UseServer(c.unreachable ? L"http://127.0.0.1:" + std::to_wstring(LoopbackServer::ClosedPort())
                            : server.Address());
    FakeBrowser::Navigations().clear();
    TestHost().messages.clear();
    TestHost().msgBoxAnswers.push_back(IDOK);
    UpdatesPanel& w = RunCheck();
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const ShownMessage& m = TestHost().messages[0];
    EXPECT_EQ(m.title, L"Sweepora");
    EXPECT_EQ(m.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    if (c.part) {
      EXPECT_NE(m.text.find(c.part), std::wstring::npos) << Narrow(m.text);
    } else {
      EXPECT_EQ(m.text, L"Sweepora was unable to connect to the update server (Quorvent).\nPlease try again later.");
    }
    // ...which a failed check leaves as they were.
    EXPECT_EQ(w.lblInstalled.Caption(), L"6.0.1");
    EXPECT_EQ(w.lblLatest.Caption(), L"6.0.2");
    EXPECT_TRUE(FakeBrowser::Navigations().empty());
    EXPECT_TRUE(w.cmdDownload.Visible());
  }
}

TEST_F(UpdateTest, EveryOpeningChecksAgainWithoutBlockingTheWindow) {
  server.Set("/updates/swpr/latest.txt", Route{200, "6.0.1", true, std::string::npos, 1500});
  FrmMain& m = frmMain();
  UpdatesPanel& w = m.updates;
  m.ShowPage(FrmMain::kPageUpdates);
  w.tmrUpdateCheck_Timer();
  // The answer is held back; the window goes on answering messages meanwhile.
  EXPECT_TRUE(w.CheckRunning());
  EXPECT_EQ(SendMessageW(m.cmdExit.hwnd(), WM_GETTEXTLENGTH, 0, 0), 5);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !w.CheckRunning(); }, kWaitMs));
  EXPECT_EQ(server.Hits("/updates/swpr/latest.txt"), 1);
  // Opening the page again is another check.
  m.ShowPage(FrmMain::kPageUpdates);
  EXPECT_TRUE(w.tmrUpdateCheck.Enabled());
  w.tmrUpdateCheck_Timer();
  ASSERT_TRUE(PumpMessagesUntil([&] { return !w.CheckRunning(); }, kWaitMs));
  EXPECT_EQ(server.Hits("/updates/swpr/latest.txt"), 2);
}

TEST_F(UpdateTest, SettingsGiveTheServerAndPublisherWithDefaults) {
  ASSERT_TRUE(WriteAnsiFile(AppFile(L"settings.ini"), L"[General]\r\nX=1\r\n"));
  EXPECT_EQ(UpdateServer(), kDefaultUpdateServer);
  EXPECT_EQ(UpdatePublisher(), kDefaultUpdatePublisher);
  ASSERT_TRUE(WriteAnsiFile(AppFile(L"settings.ini"),
                            L"[Updates]\r\nServer= https://updates.example.test:8443/ \r\nPublisher=Example Signer\r\n"));
  EXPECT_EQ(UpdateServer(), L"https://updates.example.test:8443");
  EXPECT_EQ(UpdateUrl(kLatestVersionPath), L"https://updates.example.test:8443/updates/swpr/latest.txt");
  EXPECT_EQ(UpdatePublisher(), L"Example Signer");
}

// ------------------------------------------------------------ download
class DownloadTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    SetInstallerOperationsForTest(
        [this](HANDLE file, const std::wstring& path, const std::wstring& publisher) {
          verified.push_back(path);
          publishers.push_back(publisher);
          return signatureValid;
        },
        [this](const std::wstring& path) {
          started.push_back(path);
          StartedFileState s;
          s.content = ReadBytes(path);
          // Held against writing and deleting while it starts.
          HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
          s.writeRefused = w == INVALID_HANDLE_VALUE;
          if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
          HANDLE d = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
          s.deleteRefused = d == INVALID_HANDLE_VALUE;
          if (d != INVALID_HANDLE_VALUE) CloseHandle(d);
          startedState.push_back(s);
          return startSucceeds;
        });
  }
  // Opens the download window; step runs inside it once the download has ended.
  void Download(const std::function<void(FrmOnlineUpdates2&)>& step) {
    TestHost().modalScript.push_back([this, step](ui::Form& f) {
      auto& w = dynamic_cast<FrmOnlineUpdates2&>(f);
      EXPECT_EQ(w.lblStatus.Caption(), L"Downloading Update...");
      EXPECT_FALSE(w.cmdInstall.Enabled());
      EXPECT_EQ(w.cmdClose.Caption(), L"&Cancel");
      w.tmrStartDownload_Timer();
      EXPECT_TRUE(PumpMessagesUntil([&] { return !w.DownloadRunning(); }, kWaitMs));
      step(w);
    });
    ShowOnlineUpdates(nullptr);
  }

  struct StartedFileState {
    std::string content;
    bool writeRefused = false, deleteRefused = false;
  };
  bool signatureValid = false, startSucceeds = true;
  std::vector<std::wstring> verified, publishers, started;
  std::vector<StartedFileState> startedState;
};

TEST_F(DownloadTest, DownloadShowsProgressAndKeepsExactlyTheBody) {
  const std::string body = Installer(3000);
  server.Set("/swora.exe", Route{200, body});
  std::wstring savedPath;
  Download([&](FrmOnlineUpdates2& w) {
    EXPECT_EQ(w.lblStatus.Caption(), L"Downloading Update...Done.");
    EXPECT_EQ(w.pgDownload.Value(), 100);
    EXPECT_EQ(w.lblCurrent.Caption(), L"100 % Completed (2.93 KB of 2.93 KB copied)");
    EXPECT_EQ(w.lblTotalBytes.Caption(), L"3000");
    EXPECT_EQ(w.lblBytesReceived.Caption(), L"3000");
    EXPECT_TRUE(w.cmdInstall.Enabled());
    EXPECT_EQ(w.cmdClose.Caption(), L"&Close");
    savedPath = w.lblSavedPath.Caption();
    EXPECT_EQ(ReadBytes(savedPath), body);
  });
  // A new name in the user's local Temp folder, never a fixed one.
  ASSERT_EQ(savedPath.rfind(TempFolder(), 0), 0u) << Narrow(savedPath);
  std::wstring name = savedPath.substr(TempFolder().size());
  EXPECT_NE(name, L"swora.exe");
  EXPECT_EQ(name.size(), std::wstring(L"swora-12345678.exe").size()) << Narrow(name);
  // Closed without installing: the unused download is gone.
  EXPECT_TRUE(SavedFiles().empty());
  EXPECT_TRUE(started.empty());
}

TEST_F(DownloadTest, EachDownloadGetsANewFileAndLeavesOthersAlone) {
  MakeDirs(TempFolder());
  WriteBytes(TempFolder() + L"swora.exe", std::string(9000, 'x'));  // an older, longer file of the old name
  server.Set("/swora.exe", Route{200, Installer(1024)});
  std::wstring first, second;
  Download([&](FrmOnlineUpdates2& w) { first = w.lblSavedPath.Caption(); });
  Download([&](FrmOnlineUpdates2& w) {
    second = w.lblSavedPath.Caption();
    EXPECT_EQ(ReadBytes(second), Installer(1024));
  });
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadBytes(TempFolder() + L"swora.exe"), std::string(9000, 'x'));
}

TEST_F(DownloadTest, BrokenDownloadsFailAndLeaveNothing) {
  struct Case {
    const char* name;
    Route route;
  } cases[] = {
      {"no length", Route{200, Installer(3000), false}},
      {"cut in the middle", Route{200, Installer(5000), true, 2500}},
      {"not found", Route{404, "<html>Not Found</html>"}},
      {"empty body", Route{200, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set("/swora.exe", c.route);
    Download([&](FrmOnlineUpdates2& w) {
      EXPECT_EQ(w.lblStatus.Caption(), L"Downloading Update...Failed.");
      EXPECT_NE(w.lblCurrent.Caption().find(L"update"), std::wstring::npos) << Narrow(w.lblCurrent.Caption());
      EXPECT_FALSE(w.cmdInstall.Enabled());
      EXPECT_FALSE(w.DownloadSucceeded());
      EXPECT_EQ(w.cmdClose.Caption(), L"&Close");
      EXPECT_TRUE(SavedFiles().empty());
      // Install stays refused even when pressed from code.
      w.cmdInstall_Click();
    });
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(verified.empty());
  }
}

TEST_F(DownloadTest, UnreachableServerFails) {
  UseServer(L"http://127.0.0.1:" + std::to_wstring(LoopbackServer::ClosedPort()));
  Download([&](FrmOnlineUpdates2& w) {
    EXPECT_EQ(w.lblStatus.Caption(), L"Downloading Update...Failed.");
    EXPECT_NE(w.lblCurrent.Caption().find(L"could not be reached"), std::wstring::npos);
    EXPECT_FALSE(w.cmdInstall.Enabled());
  });
  EXPECT_TRUE(SavedFiles().empty());
}

TEST_F(DownloadTest, CancelEndsTheDownloadAndRemovesThePartialFile) {
  server.Set("/swora.exe", Route{200, Installer(4096), true, std::string::npos, 10000});
  bool wasRunning = false;
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& w = dynamic_cast<FrmOnlineUpdates2&>(f);
    w.tmrStartDownload_Timer();
    ASSERT_TRUE(PumpMessagesUntil([&] { return server.Hits("/swora.exe") == 1; }, kWaitMs));
    wasRunning = w.DownloadRunning();
    EXPECT_EQ(SavedFiles().size(), 1u);  // created, still empty
    w.cmdClose_Click();
    EXPECT_FALSE(w.IsLoaded());
  });
  ShowOnlineUpdates(nullptr);
  EXPECT_TRUE(wasRunning);
  EXPECT_TRUE(SavedFiles().empty());
  EXPECT_TRUE(started.empty());
}

TEST_F(DownloadTest, InstallStartsOnlyACheckedFileFromThePublisher) {
  ASSERT_TRUE(WriteAnsiFile(AppFile(L"settings.ini"), L"[Updates]\r\nServer=" + server.Address() +
                                                          L"\r\nPublisher=Quorvent Test Signer\r\n"));
  const std::string body = Installer(2500);
  server.Set("/swora.exe", Route{200, body});
  const std::wstring failure =
      L"There was an error while trying to automatically launch the update file. Please download the update from "
      L"our website at:\r\n" +
      Url(kUpdateInfoPagePath);

  // "No": nothing is checked or started and the window stays as it was.
  Download([&](FrmOnlineUpdates2& w) {
    TestHost().msgBoxAnswers.push_back(IDNO);
    w.cmdInstall_Click();
    ASSERT_EQ(TestHost().messages.size(), 1u);
    EXPECT_EQ(TestHost().messages[0].title, L"Online Updates");
    EXPECT_EQ(TestHost().messages[0].text,
              L"Before installing this update, Sweepora must be closed.\r\nDo you want to close Sweepora and continue?");
    EXPECT_EQ(TestHost().messages[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_TRUE(verified.empty());
    EXPECT_TRUE(w.IsLoaded());
    EXPECT_TRUE(w.cmdInstall.Enabled());
  });

  // A refused signature (unsigned or from someone else): never started, the message shows, windows stay.
  TestHost().messages.clear();
  Download([&](FrmOnlineUpdates2& w) {
    TestHost().msgBoxAnswers.push_back(IDYES);
    TestHost().msgBoxAnswers.push_back(IDOK);
    w.cmdInstall_Click();
    ASSERT_EQ(TestHost().messages.size(), 2u);
    EXPECT_EQ(TestHost().messages[1].text, failure);
    EXPECT_EQ(TestHost().messages[1].title, L"Sweepora");
    EXPECT_EQ(TestHost().messages[1].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_TRUE(w.IsLoaded());
  });
  ASSERT_EQ(publishers.size(), 1u);
  EXPECT_EQ(publishers[0], L"Quorvent Test Signer");
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(TestHost().programEnded);

  // A valid signature: exactly the checked file starts, still held, and the program ends.
  signatureValid = true;
  verified.clear();
  Download([&](FrmOnlineUpdates2& w) {
    TestHost().msgBoxAnswers.push_back(IDYES);
    w.cmdInstall_Click();
    EXPECT_FALSE(w.IsLoaded());
  });
  ASSERT_EQ(started.size(), 1u);
  ASSERT_EQ(verified.size(), 1u);
  EXPECT_EQ(started[0], verified[0]);
  EXPECT_EQ(startedState[0].content, body);
  EXPECT_TRUE(startedState[0].writeRefused);
  EXPECT_TRUE(startedState[0].deleteRefused);
  EXPECT_TRUE(TestHost().programEnded);
  EXPECT_EQ(ReadBytes(started[0]), body);  // the started installer stays
}

TEST_F(DownloadTest, FailedStartShowsTheMessage) {
  signatureValid = true;
  startSucceeds = false;
  server.Set("/swora.exe", Route{200, Installer(100)});
  Download([&](FrmOnlineUpdates2& w) {
    TestHost().msgBoxAnswers.push_back(IDYES);
    TestHost().msgBoxAnswers.push_back(IDOK);
    w.cmdInstall_Click();
    ASSERT_EQ(TestHost().messages.size(), 2u);
    EXPECT_EQ(TestHost().messages[1].text.rfind(L"There was an error while trying to automatically launch", 0), 0u);
    EXPECT_TRUE(w.IsLoaded());
  });
  EXPECT_FALSE(TestHost().programEnded);
  EXPECT_TRUE(SavedFiles().empty());
}

// The real check: this platform trusts no signature on a file made here.
TEST_F(DownloadTest, RealSignatureCheckRefusesAnUnsignedFile) {
  SetInstallerOperationsForTest(nullptr, nullptr);
  InstallerFile file;
  std::wstring error;
  ASSERT_TRUE(file.Create(TempFolder(), error)) << Narrow(error);
  std::string pe = "MZ" + std::string(510, '\0');
  ASSERT_TRUE(file.Write(pe.data(), static_cast<DWORD>(pe.size())));
  ASSERT_TRUE(file.Seal());
  EXPECT_FALSE(VerifyInstallerSignature(file.Handle(), file.Path(), L"Quorvent"));
  std::wstring path = file.Path();
  file.Discard();
  EXPECT_FALSE(Exists(path));
}

TEST_F(DownloadTest, NoUsableFolderIsAFailureNotTheCurrentFolder) {
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             L"Local AppData", L"x");
  // The system's own folder stands in for a damaged value.
  std::wstring folder = InstallerFolder();
  EXPECT_FALSE(folder.empty());
  EXPECT_NE(folder, L"x\\Temp\\");
  EXPECT_EQ(folder.substr(folder.size() - 6), L"\\Temp\\");
  InstallerFile file;
  std::wstring error;
  EXPECT_FALSE(file.Create(L"relative\\Temp\\", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace app_tests

namespace app_tests {
namespace {
// The file held by the sealed handle can still be started: the handle only
// reads and denies writing and deleting, which the loader's own open allows.
// A small program of the build tree (it prints its usage and ends) stands in
// for an installer.
TEST_F(UpdateTest, HeldInstallerCanBeStarted) {
  wchar_t bin[4096];
  DWORD n = GetEnvironmentVariableW(L"SWEEPORA_BIN", bin, 4096);
  if (!n || n >= 4096) GTEST_SKIP() << "SWEEPORA_BIN is not set";
  std::wstring tool = L"\\\\?\\unix" + std::wstring(bin, n) + L"/tools/formshot.exe";
  for (auto& c : tool)
    if (c == L'/') c = L'\\';
  std::string program = ReadBytes(tool);
  if (program.empty()) GTEST_SKIP() << "no formshot.exe in the build tree";
  InstallerFile file;
  std::wstring error;
  ASSERT_TRUE(file.Create(TempFolder(), error)) << Narrow(error);
  ASSERT_TRUE(file.Write(program.data(), static_cast<DWORD>(program.size())));
  ASSERT_TRUE(file.Seal());
  // Others can neither write nor delete it now.
  HANDLE other = CreateFileW(file.Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  EXPECT_TRUE(StartInstaller(file.Path()));
  file.Keep();
}
}  // namespace
}  // namespace app_tests
