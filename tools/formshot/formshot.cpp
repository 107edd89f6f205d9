// formshot FORMNAME: shows one form with some sample content so that
// scripts/screenshot.sh can capture it. Once the form has painted, prints
// "shown X Y WIDTH HEIGHT" (its screen rectangle) on standard output, keeps it
// on screen for about two seconds while pumping messages, then exits.
// Exit codes: 0 shown, 2 unknown form name or bad command line, 3 no window.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "app/FrmDeletetion.h"
#include "app/FrmLog.h"
#include "app/FrmLogDetails.h"
#include "app/FrmMain.h"
#include "plugins/FrmKeygen.h"
#include "plugins/FrmPlugin.h"
#include "plugins/FrmPluginManager.h"
#include "common/AppEnv.h"
#include "common/TextHelpers.h"

namespace {

void Write(DWORD which, const std::wstring& text) {
  HANDLE h = GetStdHandle(which);
  if (!h || h == INVALID_HANDLE_VALUE) return;
  std::string bytes(text.begin(), text.end());  // the texts here are ASCII
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  FlushFileBuffers(h);
}

void Pump(DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
}

// ------------------------------------------------------------------ samples
const wchar_t kSampleLog[] =
    L"Recycle bin... Files Deleted: 14 Space Gained: 3.72 MB\r\n"
    L"Temporary files... Files Deleted: 212 Space Gained: 1.18 MB\r\n"
    L"Windows clipboard...\r\n"
    L"Cookies... Files Deleted: 37\r\n"
    L"Temporary Internet files... Files Deleted: 96 Space Gained: 412.50 KB\r\n"
    L"\r\n"
    L"-------------------------------------------------------------------\r\n"
    L"Files Deleted:  359   Space Gained:  5.29 MB\r\n"
    L"Backed Up 14 file(s)\r\n"
    L"\r\n"
    L"Some files were not deleted because they were locked or in use.";

// A summary as a full run with a few ticked boxes leaves it.
FrmLog& FillSummary() {
  FrmMain& main = frmMain();
  main.Hide();
  for (ui::CheckBox* box : {&main.chkRecycleBin, &main.chkTemp, &main.chkClipBoard, &main.chkCookies, &main.chkCache})
    box->Value(1);
  FrmLog& summary = frmLog();
  summary.Label3.Caption(L"359");
  summary.Label4.Caption(FormatByteSize(5546803.0, 2, true));
  summary.txtLog.Text(kSampleLog);
  return summary;
}

ui::Form& ShowFrmLog() {
  FrmLog& summary = FillSummary();
  summary.Show();
  return summary;
}

ui::Form& ShowFrmLogDetails() {
  FrmLog& summary = FillSummary();
  static FrmLogDetails details;
  details.Load(summary.hwnd());
  details.Show();
  return details;
}

// The main window with a few boxes ticked, as during a run.
ui::Form& ShowFrmMain() {
  FrmMain& main = frmMain();
  for (ui::CheckBox* box : {&main.chkRecycleBin, &main.chkTemp, &main.chkClipBoard, &main.chkCookies, &main.chkCache})
    box->Value(1);
  main.lblStatus.Caption(L"Working...");
  main.pgClean.Visible(true);
  main.pgClean.Max(6);
  main.pgClean.Value(2);
  main.Show();
  return main;
}

// The review window as a drive scan shows it, with one row that could not be
// removed. The rows' files are made in the scratch folder so they get icons.
ui::Form& ShowFrmDeletetion() {
  FrmMain& main = frmMain();
  main.Hide();
  const std::wstring dir = AppPath() + L"\\sample\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  const struct {
    const wchar_t* name;
    const wchar_t* bytes;
    const wchar_t* type;
    const wchar_t* category;
  } rows[] = {
      {L"~WRL0003.tmp", L"24576", L"TMP", L"Unnecessary Files"},
      {L"setup.log", L"181044", L"LOG", L"Unnecessary Files"},
      {L"thumbs.db", L"7168", L"DB", L"Unnecessary Files"},
      {L"install.bak", L"1048576", L"BAK", L"Unnecessary Files"},
      {L"empty.txt", L"0", L"TXT", L"Empty Files"},
      {L"lock", L"0", L"", L"Empty Files"},
      {L"Old Game.lnk", L"1372", L"LNK", L"Dead Shortcuts"},
  };
  for (const auto& r : rows) {
    HANDLE h = CreateFileW((dir + r.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    ReviewAddRow({r.name, r.bytes, L"3/14/2024 9:26:53 AM", L"A", dir, r.type, r.category});
  }
  FrmDeletetion& review = frmDeletetion();
  review.lblTotalFiles.Caption(L"Files 7");
  review.addIcons();
  // As after "Delete all" with a file in use: its row stays, red and unticked.
  review.lstvDeletion.ForeColor(1, RGB(255, 0, 0));
  review.lstvDeletion.Checked(1, false);
  review.lblRed.Visible(true);
  review.EndHiddenFill();
  review.Show();
  return review;
}

// The plug-ins manager with three plug-ins listed.
ui::Form& ShowFrmPluginManager() {
  frmMain().Hide();
  FrmPluginManager& m = frmPluginManager();
  m.AddPluginRow(L"Office temp.spg", true, L"Temporary files of the office programs");
  m.AddPluginRow(L"Player history.spg", false, L"Recent lists of the media player");
  m.AddPluginRow(L"Build logs.spg", true, L"Logs of the build tools");
  m.lstvPlugin.Selected(1, true);
  m.ShowCount(L"plugin(s) listed");
  m.Show();
  return m;
}

// The plug-in editor on one of its pages (0 files, 1 registry, 2 INI files).
ui::Form& ShowFrmPluginPage(int page) {
  frmMain().Hide();
  FrmPlugin& e = frmPlugin();
  e.AppendModel({L"Temporary files of the office programs",
                 {{L"Yes", L"Yes", L"%WINDIR%\\Temp\\*.*"}, {L"No", L"No", L"C:\\Office\\Logs\\*.log"}},
                 {{L"Yes", L"No", L"HKEY_CURRENT_USER\\Software\\Office\\MRU", L""},
                  {L"No", L"No", L"HKEY_CURRENT_USER\\Software\\Office", L"LastFile"}},
                 {{L"office.ini", L"Recent", L"No", L"File1", L"C:\\Office\\"}}});
  e.ShowPage(page);
  e.Show();
  return e;
}
ui::Form& ShowFrmPlugin() { return ShowFrmPluginPage(0); }
ui::Form& ShowFrmPluginRegistry() { return ShowFrmPluginPage(1); }
ui::Form& ShowFrmPluginIni() { return ShowFrmPluginPage(2); }

ui::Form& ShowFrmKeygen() {
  frmMain().Hide();
  FrmKeygen& k = frmKeygen();
  k.lblKeyValue.Caption(L"Software\\MyProg\\OpenFile");
  k.Show();
  return k;
}

struct Entry {
  const wchar_t* name;
  ui::Form& (*show)();
};

// Add a row per form: name as given on the command line, and a function that
// loads the form with sample content and shows it.
const Entry kForms[] = {
    {L"FrmMain", &ShowFrmMain},
    {L"FrmLog", &ShowFrmLog},
    {L"FrmLogDetails", &ShowFrmLogDetails},
    {L"FrmDeletetion", &ShowFrmDeletetion},
    {L"FrmPluginManager", &ShowFrmPluginManager},
    {L"FrmPlugin", &ShowFrmPlugin},
    {L"FrmPluginRegistry", &ShowFrmPluginRegistry},
    {L"FrmPluginIni", &ShowFrmPluginIni},
    {L"FrmKeygen", &ShowFrmKeygen},
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring wanted = argv && argc >= 2 ? argv[1] : L"";
  if (argv) LocalFree(argv);

  const Entry* entry = nullptr;
  for (const Entry& e : kForms)
    if (_wcsicmp(e.name, wanted.c_str()) == 0) entry = &e;
  if (!entry) {
    std::wstring names;
    for (const Entry& e : kForms) names += std::wstring(L" ") + e.name;
    Write(STD_ERROR_HANDLE, L"usage: formshot FORMNAME\nforms:" + names + L"\n");
    return 2;
  }

  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  // The forms read the program folder and the command line: give them a
  // scratch folder and no switches, so showing a form changes nothing else.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring scratch = std::wstring(temp) + L"formshot";
  CreateDirectoryW(scratch.c_str(), nullptr);
  SetAppPathForTest(scratch);
  SetCommandArgsForTest(std::wstring());

  ui::Form& form = entry->show();
  if (!form.IsLoaded()) {
    Write(STD_ERROR_HANDLE, L"formshot: the form has no window\n");
    return 3;
  }
  SetWindowPos(form.hwnd(), HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(form.hwnd());
  Pump(700);
  RECT r{};
  GetWindowRect(form.hwnd(), &r);
  Write(STD_OUTPUT_HANDLE, L"shown " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
                               std::to_wstring(r.right - r.left) + L" " + std::to_wstring(r.bottom - r.top) + L"\n");
  Pump(1500);
  ExitProcess(0);  // no unload handlers: nothing of a form's closing work runs
}
