// formshot FORMNAME [PROGRAM_FOLDER [--check]]: shows one form with some sample content
// so that scripts/screenshot.sh can capture it. With --check it also prints a
// line per visible control ("control NAME KIND LEFT TOP WIDTH HEIGHT", pixels)
// and a "problem ..." line for each pair of controls that overlap (unless one
// is a background block, group frame or page area holding the other whole)
// and for each text that does not fit its control. PROGRAM_FOLDER holds the
// shipped data files (tips, lists), so a form shows what the program's would;
// without it a scratch folder in the temporary folder serves. Once the form has painted, prints
// "shown X Y WIDTH HEIGHT" (its screen rectangle) on standard output, keeps it
// on screen for about two seconds while pumping messages, then exits.
// Exit codes: 0 shown, 2 unknown form name or bad command line, 3 no window.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "app/FrmDeletetion.h"
#include "app/FrmLog.h"
#include "app/FrmLogDetails.h"
#include "app/FrmAbout.h"
#include "app/FrmHelp.h"
#include "app/FrmOnlineUpdates2.h"
#include "app/FrmShutdownNotice.h"
#include "app/ProgramVersion.h"
#include "app/FrmMain.h"
#include "plugins/FrmKeygen.h"
#include "plugins/FrmPlugin.h"
#include "plugins/FrmPluginManager.h"
#include "common/AppEnv.h"
#include "common/TextHelpers.h"
#include "ietools/FrmCookies.h"
#include "ietools/FrmFavorites.h"
#include "ietools/FrmIECache.h"
#include "regtools/FrmEditPath.h"
#include "regtools/FrmFileAssociation.h"
#include "regtools/FrmInvalidActivex.h"
#include "regtools/FrmInvalidAppPath.h"
#include "regtools/FrmInvalidFile.h"
#include "regtools/FrmInvalidHelp.h"
#include "regtools/FrmOrphanedDLL.h"
#include "regtools/FrmStartupPrograms.h"
#include "regtools/FrmUninstall.h"
#include "options/FrmOptions.h"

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
  summary.lblFilesDeleted.Caption(L"359");
  summary.lblSpaceGained.Caption(FormatByteSize(5546803.0, 2, true));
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

// The main window on its Tools or Updates page.
ui::Form& ShowFrmMainPage(int page) {
  FrmMain& main = frmMain();
  main.ShowPage(page);
  // The Updates page as a check that found a newer version leaves it; no check
  // runs here (its timer is stopped before it can fire).
  main.updates.tmrUpdateCheck.Enabled(false);
  if (page == FrmMain::kPageUpdates) {
    main.updates.lblInstalled.Caption(L"6.0.1");
    main.updates.lblLatest.Caption(L"6.0.2");
    main.updates.cmdDownload.Visible(true);
  }
  main.Show();
  return main;
}
ui::Form& ShowFrmMainTools() { return ShowFrmMainPage(FrmMain::kPageTools); }
ui::Form& ShowFrmMainUpdates() { return ShowFrmMainPage(FrmMain::kPageUpdates); }

// The main window with a few boxes ticked, as during a run.
ui::Form& ShowFrmMain() {
  FrmMain& main = frmMain();
  for (ui::CheckBox* box : {&main.chkRecycleBin, &main.chkTemp, &main.chkClipBoard, &main.chkCookies, &main.chkCache})
    box->Value(1);
  main.lblStatus.Caption(L"Working...");
  // The step marker beside the category being cleaned.
  main.imgCurrent.Move(main.chkClipBoard.Left() - main.imgCurrent.Width() - 10, main.chkClipBoard.Top(),
                       main.imgCurrent.Width(), main.imgCurrent.Height());
  main.imgCurrent.Visible(true);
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

// The same, resized larger, as a user would to see more: the list takes the
// room, the texts and buttons keep to the bottom and the corners.
ui::Form& ShowFrmDeletetionLarge() {
  ui::Form& review = ShowFrmDeletetion();
  SetWindowPos(review.hwnd(), nullptr, 0, 0, 1000, 560, SWP_NOMOVE | SWP_NOZORDER);
  return review;
}

// Two sample cookie files in the user's cookie folder (one in a subfolder), so
// the Cookies tab fills its list as it does for a user, column widths included.
void MakeSampleCookies() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  wchar_t folder[MAX_PATH] = {};
  DWORD bytes = sizeof folder - sizeof(wchar_t);
  LONG read = RegQueryValueExW(key, L"Cookies", nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &bytes);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || !folder[0]) return;
  const std::wstring root = folder;
  const std::wstring low = root + L"\\Low";
  CreateDirectoryW(root.c_str(), nullptr);
  CreateDirectoryW(low.c_str(), nullptr);
  const char text[] = "visits\n12\nexample.com/\n0\n2563223552\n31117622\n2876539248\n30180000\n*\n";
  for (const std::wstring& file : {root + L"\\user@example[1].txt", low + L"\\user@news.example[2].txt"}) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    DWORD written = 0;
    WriteFile(h, text, sizeof text - 1, &written, nullptr);
    CloseHandle(h);
  }
}

// The options window on one of its tabs, with a few rows in its lists.
template <int Tab>
ui::Form& ShowFrmOptions() {
  static FrmOptions options;
  MakeSampleCookies();
  options.Load();
  options.lstIFI.AddItem(L"thumbs.db");
  options.lstIE.AddItem(L"tmp");
  options.lstUDIFO.AddItem(L"C:\\Windows\\Installer\\");
  options.lstUDFO.AddItem(L"[Invalid Path] C:\\Old\\Cache\\");
  options.lstUDFI.AddItem(L"C:\\Windows\\setupact.log");
  int row = options.lstvUnnecessaryFiles.ListItems.Add(L"*.tmp");
  options.lstvUnnecessaryFiles.SubItem(row, 1, L"Temporary files");
  options.lstvUnnecessaryFiles.Checked(row, true);
  row = options.lstvZip.ListItems.Add(L"3/14/2024 9:26:53 AM");
  options.lstvZip.SubItem(row, 1, L"C_1412200994512.zip");
  options.lstvZip.SubItem(row, 2, L"24576");
  options.tabOptions.Tab(Tab);
  options.Show();
  return options;
}

// The download window half way through a download (no request is made).
ui::Form& ShowFrmOnlineUpdates2() {
  static FrmOnlineUpdates2 w;
  w.Load();
  w.tmrStartDownload.Enabled(false);
  w.pgDownload.Value(45);
  w.lblCurrent.Caption(L"45 % Completed (1.35 MB of 3.00 MB copied)");
  w.Show();
  return w;
}

ui::Form& ShowFrmAbout() {
  SetProgramVersionForTest(L"6.0.1");
  static FrmAbout w;
  w.Load();
  w.Show();
  return w;
}

ui::Form& ShowFrmHelp() {
  FrmHelp& w = frmHelp();
  w.Show();
  return w;
}

// The notice before the computer is turned off at the end of a run.
ui::Form& ShowFrmShutdownNotice() {
  static FrmShutdownNotice w;
  w.Load();
  w.Show();
  return w;
}

// ------------------------------------------------------------------ registry tools
// Sample rows, without a scan: the timer is stopped before it ticks.
void SampleRows(ui::ListView& list, std::initializer_list<std::initializer_list<const wchar_t*>> rows, int ticked,
                int iconRows = -1) {
  for (const auto& r : rows) {
    int i = list.ListItems.Add(*r.begin());
    int c = 0;
    for (const wchar_t* t : r)
      if (c++ > 0) list.SubItem(i, c - 1, t);
    if (i < ticked) list.Checked(i, true);
    if (iconRows >= 0) list.Icon(i, i < iconRows ? regtools::kOrphanIcon : regtools::kPresentIcon);
  }
}

template <class F>
F& Scanner() {
  F& w = ui::FormInstance<F>::Get();
  w.tmrScan.Enabled(false);
  return w;
}

ui::Form& ShowFrmOrphanedDLL() {
  auto& w = Scanner<regtools::FrmOrphanedDLL>();
  SampleRows(w.lstvInvalid,
             {{L"1", L"C:\\Program Files\\Old Tool\\oldtool.dll"},
              {L"3", L"C:\\Windows\\system32\\gone32.ocx"},
              {L"0", L"C:\\Windows\\system32\\msvcr71.dll"},
              {L"12", L"C:\\Program Files\\Common Files\\Shared\\vendor.dll"}},
             2, 2);
  w.lblStatus.Caption(L"4 entries, 2 with missing files, 1 with zero usage count");
  w.cmdDelete.Enabled(true);
  w.Show();
  return w;
}

ui::Form& ShowFrmInvalidFile() {
  auto& w = Scanner<regtools::FrmInvalidFile>();
  SampleRows(w.lstvInvalid,
             {{L"HKEY_CURRENT_USER:Software\\Vendor\\App\\", L"LastFile", L"C:\\Users\\me\\Documents\\old.doc"},
              {L"HKEY_LOCAL_MACHINE:Software\\Vendor\\Tool\\", L"Path", L"C:\\Program Files\\Tool\\tool.exe /s"}},
             0);
  w.txtKey.Text(L"HKEY_CURRENT_USER:Software\\Vendor\\App\\");
  w.txtValue.Text(L"LastFile");
  w.txtPath.Text(L"C:\\Users\\me\\Documents\\old.doc");
  w.lblStatus.Caption(L"2 invalid references");
  w.Show();
  return w;
}

ui::Form& ShowFrmInvalidAppPath() {
  auto& w = Scanner<regtools::FrmInvalidAppPath>();
  SampleRows(w.lstvInvalid,
             {{L"gone.exe", L"C:\\Program Files\\Gone\\gone.exe"}, {L"wordpad.exe", L"C:\\Windows\\write.exe"}}, 1, 1);
  w.lblStatus.Caption(L"2 entries, 1 orphaned");
  w.Show();
  return w;
}

ui::Form& ShowFrmInvalidHelp() {
  auto& w = Scanner<regtools::FrmInvalidHelp>();
  SampleRows(w.lstvInvalid,
             {{L"oldtool.chm", L"C:\\Program Files\\Old Tool\\", L"Software\\Microsoft\\Windows\\HTML Help\\"},
              {L"notepad.hlp", L"C:\\Windows\\Help\\", L"Software\\Microsoft\\Windows\\Help\\"}},
             1, 1);
  w.lblStatus.Caption(L"2 entries, 1 orphaned");
  w.Show();
  return w;
}

ui::Form& ShowFrmInvalidActivex() {
  auto& w = Scanner<regtools::FrmInvalidActivex>();
  SampleRows(w.lstvInvalid,
             {{L"Old Player", L"False", L"", L"{2C7339CF-2B09-4501-B3F3-F3508C9228ED}"},
              {L"Web Platform", L"True", L"rundll32.exe setup.dll,Install", L"{89820200-ECBD-11cf-8B85-00AA005B4383}"}},
             1, 1);
  w.lblStatus.Caption(L"2 entries, 1 orphaned");
  w.Show();
  return w;
}

ui::Form& ShowFrmStartupPrograms() {
  auto& w = ui::FormInstance<regtools::FrmStartupPrograms>::Get();
  w.lstvStartup.ListItems.Clear();
  SampleRows(w.lstvStartup,
             {{L"Updater", L"HKLM:Run", L"\"C:\\Program Files\\Vendor\\update.exe\" /background"},
              {L"Helper", L"HKLM:Run (32-bit)", L"C:\\Program Files (x86)\\Helper\\helper.exe"},
              {L"Notes.lnk", L"Startup User", L"C:\\users\\me\\Start Menu\\Programs\\Startup\\Notes.lnk"}},
             1);
  w.lblStatus.Caption(L"3 program(s) found");
  w.Show();
  return w;
}

ui::Form& ShowFrmUninstall() {
  auto& w = ui::FormInstance<regtools::FrmUninstall>::Get();
  w.lstvUninstall.ListItems.Clear();
  SampleRows(w.lstvUninstall,
             {{L"Sample Editor", L"4.2", L"\"C:\\Program Files\\Sample\\uninst.exe\" /S", L"SampleEditor",
               L"C:\\Program Files\\Sample\\"},
              {L"Viewer", L"1.0", L"MsiExec.exe /X{11111111-2222-3333-4444-555555555555}",
               L"{11111111-2222-3333-4444-555555555555}", L""}},
             0);
  w.lstvUninstall.Selected(0, true);
  w.lblStatus.Caption(L"2 program(s) found");
  w.Show();
  return w;
}

ui::Form& ShowFrmFileAssociation() {
  auto& w = ui::FormInstance<regtools::FrmFileAssociation>::Get();
  w.tmrLoad.Enabled(false);
  SampleRows(w.lstvFileAssociation, {{L".bmp", L"Bitmap Image"}, {L".txt", L"Text Document"}, {L".xyz", L"xyzfile"}},
             0);
  w.lblStatus.Caption(L"3 registered file extensions");
  w.Show();
  return w;
}

template <class F>
F& Dialog() {
  static F dialog;
  dialog.Load();
  return dialog;
}

ui::Form& ShowFrmEditAppPath() {
  auto& d = Dialog<regtools::FrmEditAppPath>();
  d.lblAppPath.Caption(L"gone.exe");
  d.txtPath.Text(L"C:\\Program Files\\Gone\\gone.exe");
  d.Show();
  return d;
}

ui::Form& ShowFrmEditHelp() {
  auto& d = Dialog<regtools::FrmEditHelp>();
  d.lblHelpFile.Caption(L"oldtool.chm");
  d.txtPath.Text(L"C:\\Program Files\\Old Tool\\");
  d.Show();
  return d;
}

ui::Form& ShowFrmEditUnInstall() {
  auto& d = Dialog<regtools::FrmEditUnInstall>();
  d.lblAppName.Caption(L"Sample Editor");
  d.txtUnInstall.Text(L"\"C:\\Program Files\\Sample\\uninst.exe\" /S");
  d.Show();
  return d;
}

ui::Form& ShowFrmEditFileAssociation() {
  auto& d = Dialog<regtools::FrmEditFileAssociation>();
  d.lblFileExtension.Caption(L".txt");
  d.lblFileDesc.Caption(L"Text Document");
  d.txtFileAssociation.Text(L"%SystemRoot%\\system32\\NOTEPAD.EXE %1");
  d.Show();
  return d;
}

// The cache viewer over a few sample entries of the screenshot prefix's own
// cache, one of them as a failed deletion leaves it.
ui::Form& ShowFrmIECache() {
  frmMain().Hide();
  const wchar_t* pages[] = {L"http://www.example.com/", L"http://www.example.com/style.css",
                            L"http://www.example.com/images/logo.png", L"http://news.example.org/today.html"};
  FILETIME none{};
  for (const wchar_t* url : pages) {
    wchar_t file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryW(url, 0, L"htm", file, 0)) continue;
    HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(h, "<html></html>", 13, &written, nullptr);
      CloseHandle(h);
    }
    CommitUrlCacheEntryW(url, file, none, none, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr);
  }
  CommitUrlCacheEntryW(L"Cookie:user@example.com/", nullptr, none, none, COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY,
                       nullptr, 0, nullptr, nullptr);
  FrmIECache& viewer = frmIECache();
  viewer.cmdRefresh_Click();
  if (viewer.lstvCache.ListItems.Count() > 1) {
    viewer.lstvCache.Checked(0, true);
    viewer.lstvCache.ForeColor(1, RGB(255, 0, 0));
    viewer.lstvCache.Selected(0, true);
  }
  viewer.lblDisplaying.Caption(L"Displaying: http://www.example.com/");
  viewer.Show();
  return viewer;
}

// The cache viewer as a user leaves it after dragging its corner: shown and
// drawn at its designed size first, then made larger (and drawn again).
ui::Form& ShowFrmIECacheResized() {
  ui::Form& viewer = ShowFrmIECache();
  SetWindowPos(viewer.hwnd(), HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(viewer.hwnd());
  Pump(500);
  RECT r{};
  GetWindowRect(viewer.hwnd(), &r);
  SetWindowPos(viewer.hwnd(), nullptr, 0, 0, r.right - r.left + 240, r.bottom - r.top + 160,
               SWP_NOMOVE | SWP_NOZORDER);
  return viewer;
}

// The cookie viewer over a sample cookie file of two records.
ui::Form& ShowFrmCookies() {
  frmMain().Hide();
  const std::wstring file = AppPath() + L"\\user@example[1].txt";
  const char text[] =
      "visits\n12\nexample.com/\n0\n2563223552\n31117622\n2876539248\n30180000\n*\n"
      "session\na1b2c3*d4\nwww.example.com/shop/\n1\n2563223552\n31117622\n2876539248\n30180000\n*\n";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(h, text, sizeof text - 1, &written, nullptr);
    CloseHandle(h);
  }
  static FrmCookies viewer;
  viewer.CookieFile = file;
  viewer.Load();
  viewer.Show();
  return viewer;
}

// The favorites window over a sample folder with a subfolder and a shortcut
// that could not be deleted.
ui::Form& ShowFrmFavorites() {
  frmMain().Hide();
  const std::wstring dir = AppPath() + L"\\Favorites\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  CreateDirectoryW((dir + L"Links").c_str(), nullptr);
  const struct {
    const wchar_t* name;
    const char* url;
  } shortcuts[] = {
      {L"Example.url", "http://www.example.com/"},
      {L"News.url", "http://news.example.org/"},
      {L"Links\\Free Hotmail.url", "http://www.example.net/mail/"},
      {L"Links\\Windows Update.url", "http://update.example.com/"},
  };
  for (const auto& s : shortcuts) {
    HANDLE h = CreateFileW((dir + s.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    std::string text = std::string("[InternetShortcut]\r\nURL=") + s.url + "\r\n";
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
  }
  FrmFavorites& window = frmFavorites();
  window.lstvFavorites.ListItems.Clear();
  window.FavoritesFolder = dir;
  window.FindURL(dir);
  window.lblTotalFiles.Caption(L"Total number of Favorites: " +
                               std::to_wstring(window.lstvFavorites.ListItems.Count()));
  if (window.lstvFavorites.ListItems.Count() > 2) {
    window.lstvFavorites.Checked(0, true);
    window.lstvFavorites.ForeColor(2, RGB(255, 0, 0));
  }
  window.Show();
  return window;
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

// ------------------------------------------------------------------ layout check
enum class Kind { Text, Check, Button, Picture, Block, Frame, Other };

const wchar_t* KindName(Kind k) {
  switch (k) {
    case Kind::Text: return L"text";
    case Kind::Check: return L"check";
    case Kind::Button: return L"button";
    case Kind::Picture: return L"picture";
    case Kind::Block: return L"block";
    case Kind::Frame: return L"frame";
    case Kind::Other: break;
  }
  return L"other";
}

Kind KindOf(HWND w) {
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  if (_wcsicmp(cls, WC_STATICW) == 0) {
    if ((style & SS_TYPEMASK) == SS_ICON) return Kind::Picture;
    return GetWindowTextLengthW(w) == 0 ? Kind::Block : Kind::Text;
  }
  if (_wcsicmp(cls, WC_BUTTONW) == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_GROUPBOX: return Kind::Frame;
      case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE:
      case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON:
        return Kind::Check;
      default: return Kind::Button;
    }
  }
  if (_wcsicmp(cls, WC_TABCONTROLW) == 0) return Kind::Frame;
  return Kind::Other;
}

bool HoldsOthers(Kind k) { return k == Kind::Block || k == Kind::Frame; }

bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The size a control's text needs, in pixels, drawn as the control draws it.
SIZE TextNeeds(HWND w, Kind kind, int width) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(GetWindowTextW(w, text.data(), static_cast<int>(text.size())));
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
  RECT r{0, 0, width, 0};
  UINT flags = DT_CALCRECT | DT_EXPANDTABS;
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  if (kind == Kind::Text) {
    flags |= DT_WORDBREAK;
    if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
  } else {
    flags |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  }
  DrawTextW(dc, text.c_str(), -1, &r, flags);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return {r.right - r.left, r.bottom - r.top};
}

// Prints the visible controls and what is wrong with them; returns the count of problems.
int CheckLayout(ui::Form& form) {
  struct Item {
    std::wstring name;
    Kind kind;
    RECT rect;  // in the form's client area
  };
  std::vector<Item> items;
  int problems = 0;
  for (ui::Control* c : form.ControlList()) {
    HWND w = c->hwnd();
    if (!w || !IsWindowVisible(w)) continue;
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, form.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    Item item{c->Name(), KindOf(w), r};
    items.push_back(item);
    Write(STD_OUTPUT_HANDLE, L"control " + item.name + L" " + KindName(item.kind) + L" " + std::to_wstring(r.left) +
                                 L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L" " +
                                 std::to_wstring(r.bottom - r.top) + L"\n");
    RECT client{};
    GetClientRect(w, &client);
    // A box that shows only its square draws no text to fit.
    const auto* box = dynamic_cast<const ui::CheckBox*>(c);
    const bool drawsText = !(box && box->BoxOnly());
    if (drawsText && (item.kind == Kind::Text || item.kind == Kind::Check || item.kind == Kind::Button)) {
      // Room the control's own drawing takes besides the text.
      int extra = 0;
      if (item.kind == Kind::Check) extra = GetSystemMetrics(SM_CXMENUCHECK) + 4;
      if (item.kind == Kind::Button) extra = 8;
      const int room = client.right - extra;
      SIZE need = TextNeeds(w, item.kind, room > 0 ? room : 1);
      if (need.cx > room || need.cy > client.bottom)
        ++problems, Write(STD_OUTPUT_HANDLE, L"problem clipped " + item.name + L" needs " + std::to_wstring(need.cx) +
                                                 L"x" + std::to_wstring(need.cy) + L" has " + std::to_wstring(room) +
                                                 L"x" + std::to_wstring(client.bottom) + L"\n");
    }
    if (r.left < 0 || r.top < 0) {
      ++problems;
      Write(STD_OUTPUT_HANDLE, L"problem outside " + item.name + L"\n");
    }
    RECT formClient{};
    GetClientRect(form.hwnd(), &formClient);
    if (r.right > formClient.right || r.bottom > formClient.bottom) {
      ++problems;
      Write(STD_OUTPUT_HANDLE, L"problem outside " + item.name + L"\n");
    }
  }
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      const Item& a = items[i];
      const Item& b = items[j];
      RECT both{};
      if (!IntersectRect(&both, &a.rect, &b.rect)) continue;
      if ((HoldsOthers(a.kind) && Contains(a.rect, b.rect)) || (HoldsOthers(b.kind) && Contains(b.rect, a.rect)))
        continue;
      ++problems;
      Write(STD_OUTPUT_HANDLE, L"problem overlap " + a.name + L" " + b.name + L"\n");
    }
  return problems;
}

struct Entry {
  const wchar_t* name;
  ui::Form& (*show)();
};

// Add a row per form: name as given on the command line, and a function that
// loads the form with sample content and shows it.
const Entry kForms[] = {
    {L"FrmMain", &ShowFrmMain},
    {L"FrmMain.Tools", &ShowFrmMainTools},
    {L"FrmMain.Updates", &ShowFrmMainUpdates},
    {L"FrmLog", &ShowFrmLog},
    {L"FrmLogDetails", &ShowFrmLogDetails},
    {L"FrmDeletetion", &ShowFrmDeletetion},
    {L"FrmDeletetionLarge", &ShowFrmDeletetionLarge},
    {L"FrmOptions", &ShowFrmOptions<0>},
    {L"FrmOptions.Search", &ShowFrmOptions<1>},
    {L"FrmOptions.IgnoreFolders", &ShowFrmOptions<2>},
    {L"FrmOptions.IgnoreFiles", &ShowFrmOptions<3>},
    {L"FrmOptions.Unnecessary", &ShowFrmOptions<4>},
    {L"FrmOptions.UserFolders", &ShowFrmOptions<5>},
    {L"FrmOptions.UserFiles", &ShowFrmOptions<6>},
    {L"FrmOptions.Cookies", &ShowFrmOptions<7>},
    {L"FrmOptions.Backups", &ShowFrmOptions<8>},
    {L"FrmOnlineUpdates2", &ShowFrmOnlineUpdates2},
    {L"FrmAbout", &ShowFrmAbout},
    {L"FrmHelp", &ShowFrmHelp},
    {L"FrmShutdownNotice", &ShowFrmShutdownNotice},
    {L"FrmOrphanedDLL", &ShowFrmOrphanedDLL},
    {L"FrmInvalidFile", &ShowFrmInvalidFile},
    {L"FrmInvalidAppPath", &ShowFrmInvalidAppPath},
    {L"FrmInvalidHelp", &ShowFrmInvalidHelp},
    {L"FrmInvalidActivex", &ShowFrmInvalidActivex},
    {L"FrmStartupPrograms", &ShowFrmStartupPrograms},
    {L"FrmUninstall", &ShowFrmUninstall},
    {L"FrmFileAssociation", &ShowFrmFileAssociation},
    {L"FrmEditAppPath", &ShowFrmEditAppPath},
    {L"FrmEditHelp", &ShowFrmEditHelp},
    {L"FrmEditUnInstall", &ShowFrmEditUnInstall},
    {L"FrmEditFileAssociation", &ShowFrmEditFileAssociation},
    {L"FrmIECache", &ShowFrmIECache},
    {L"FrmIECache.Resized", &ShowFrmIECacheResized},
    {L"FrmCookies", &ShowFrmCookies},
    {L"FrmFavorites", &ShowFrmFavorites},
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
  std::wstring programFolder = argv && argc >= 3 ? argv[2] : L"";
  const bool check = argv && argc >= 4 && wcscmp(argv[3], L"--check") == 0;
  if (argv) LocalFree(argv);

  const Entry* entry = nullptr;
  for (const Entry& e : kForms)
    if (_wcsicmp(e.name, wanted.c_str()) == 0) entry = &e;
  if (!entry) {
    std::wstring names;
    for (const Entry& e : kForms) names += std::wstring(L" ") + e.name;
    Write(STD_ERROR_HANDLE, L"usage: formshot FORMNAME [PROGRAM_FOLDER [--check]]\nforms:" + names + L"\n");
    return 2;
  }

  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  // The forms read the program folder and the command line: give them the
  // folder the script prepared (or a scratch one) and no switches, so showing
  // a form changes nothing else.
  if (programFolder.empty()) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    programFolder = std::wstring(temp) + L"formshot";
    CreateDirectoryW(programFolder.c_str(), nullptr);
  }
  while (programFolder.size() > 3 && programFolder.back() == L'\\') programFolder.pop_back();
  SetAppPathForTest(programFolder);
  SetCommandArgsForTest(std::wstring());

  ui::Form& form = entry->show();
  if (!form.IsLoaded()) {
    Write(STD_ERROR_HANDLE, L"formshot: the form has no window\n");
    return 3;
  }
  SetWindowPos(form.hwnd(), HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(form.hwnd());
  Pump(700);
  if (check) Write(STD_OUTPUT_HANDLE, L"problems " + std::to_wstring(CheckLayout(form)) + L"\n");
  RECT r{};
  GetWindowRect(form.hwnd(), &r);
  Write(STD_OUTPUT_HANDLE, L"shown " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
                               std::to_wstring(r.right - r.left) + L" " + std::to_wstring(r.bottom - r.top) + L"\n");
  Pump(1500);
  ExitProcess(0);  // no unload handlers: nothing of a form's closing work runs
}
