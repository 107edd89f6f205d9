// The program itself: a restore through the options window's Backups page, then
// File > Exit. The program must end whatever ran before the exit.
#include "AppTestSupport.h"

#include <commctrl.h>

#include <algorithm>

#include "common/ZipArchive.h"

namespace {
using namespace testing_support;
using app_tests::BuiltExe;
using app_tests::MainWindowTest;

std::wstring ClassOf(HWND h) {
  wchar_t b[128] = {};
  GetClassNameW(h, b, 128);
  return b;
}
std::wstring TextOf(HWND h) {
  wchar_t b[256] = {};
  GetWindowTextW(h, b, 256);
  return b;
}

// The visible top-level windows of a process.
std::vector<HWND> WindowsOf(DWORD pid) {
  struct Found {
    DWORD pid;
    std::vector<HWND> windows;
  } found{pid, {}};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Found*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == f->pid && IsWindowVisible(h)) f->windows.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.windows;
}

// The first window of the process for which `pick` holds, waited for up to 30 s.
template <class Pick>
HWND WaitForWindow(DWORD pid, Pick pick) {
  for (int i = 0; i < 600; ++i) {
    for (HWND h : WindowsOf(pid))
      if (pick(h)) return h;
    Sleep(50);
  }
  return nullptr;
}

// A child window of `parent` for which `pick` holds.
template <class Pick>
HWND ChildWindow(HWND parent, Pick pick) {
  struct Found {
    Pick* pick;
    HWND hwnd;
  } found{&pick, nullptr};
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Found*>(lp);
        if ((*f->pick)(h)) {
          f->hwnd = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.hwnd;
}

using RestoreThenExitTest = MainWindowTest;

// Three rounds, each a fresh start: Options, the one backup restored, the
// message answered, Options closed, File > Exit. Each start ends by itself
// with exit code 0, after its restore put the file back.
TEST_F(RestoreThenExitTest, ExitAfterARestoreEndsTheProgram) {
  // The menu commands' numbers, from the main window's own table.
  FrmMain& here = StartMain();
  const UINT options = here.mnuOptions.Id(), exitCommand = here.mnuExit.Id();
  ASSERT_NE(options, 0u);
  ASSERT_NE(exitCommand, 0u);

  const std::wstring prog = Dir() + L"prog\\";
  MakeDirs(prog + L"Backup\\");
  ASSERT_TRUE(CopyFileW(BuiltExe().c_str(), (prog + L"sweepora.exe").c_str(), FALSE)) << Narrow(BuiltExe());
  const std::wstring restored = Dir() + L"restored\\";
  const std::wstring source = Dir() + L"source.txt";
  WriteBytes(source, "backed up");
  std::wstring entry = restored.substr(3) + L"kept.txt";  // below the drive root, "/" between folders
  std::replace(entry.begin(), entry.end(), L'\\', L'/');
  ASSERT_TRUE(ZipArchive::AddFile(prog + L"Backup\\C_15122026123456.zip", source, entry));

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RemoveTree(restored);
    std::wstring cmd = L"\"" + prog + L"sweepora.exe\"";
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, prog.c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    const DWORD pid = pi.dwProcessId;
    auto stop = [&] {
      TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hProcess);
    };
    HWND main = WaitForWindow(pid, [](HWND h) { return TextOf(h) == L"Sweepora"; });
    if (!main) {
      stop();
      FAIL() << "no main window";
    }
    PostMessageW(main, WM_COMMAND, options, 0);
    HWND optionsWindow =
        WaitForWindow(pid, [&](HWND h) { return h != main && ClassOf(h) == ClassOf(main); });
    HWND list = nullptr, restore = nullptr;
    for (int i = 0; optionsWindow && i < 200 && !(list && restore); ++i) {
      list = ChildWindow(optionsWindow, [](HWND h) {
        if (ClassOf(h) != WC_LISTVIEWW || SendMessageW(h, LVM_GETITEMCOUNT, 0, 0) != 1) return false;
        HWND header = reinterpret_cast<HWND>(SendMessageW(h, LVM_GETHEADER, 0, 0));
        return SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) == 3;  // Date, File Name, Bytes
      });
      restore = ChildWindow(optionsWindow, [](HWND h) { return ClassOf(h) == WC_BUTTONW && TextOf(h) == L"Restore"; });
      if (!(list && restore)) Sleep(50);
    }
    if (!list || !restore) {
      stop();
      FAIL() << "no backups page";
    }
    PostMessageW(list, WM_KEYDOWN, VK_HOME, 0);
    PostMessageW(list, WM_KEYUP, VK_HOME, 0);
    PostMessageW(restore, BM_CLICK, 0, 0);
    HWND box = WaitForWindow(pid, [](HWND h) { return ClassOf(h) == L"#32770"; });
    if (!box) {
      stop();
      FAIL() << "the restore showed no message";
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(50);
    PostMessageW(optionsWindow, WM_CLOSE, 0, 0);
    for (int i = 0; i < 200 && IsWindow(optionsWindow); ++i) Sleep(50);
    PostMessageW(main, WM_COMMAND, exitCommand, 0);
    const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
    DWORD code = 999;
    if (ended) GetExitCodeProcess(pi.hProcess, &code);
    else TerminateProcess(pi.hProcess, 998);
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(ended) << "the program did not end after File > Exit";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ReadBytes(restored + L"kept.txt"), "backed up");
  }
}

}  // namespace
