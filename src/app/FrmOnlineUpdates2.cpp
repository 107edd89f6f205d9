/*
 * A modal window downloads the update installer on a background job and can then start it. The
 * timer creates a Shared block holding the file, the HTTP connection, counters, flags and a mutex;
 * both the window and the job keep it alive. Download runs on the job's thread, writing each chunk
 * and updating the counters under the mutex, then calling Report, while Download_Report and
 * Download_Finished copy those fields under the same mutex. StopDownload marks the block cancelled
 * and discards the file under that lock, so no chunk is written after a cancel. Install is enabled
 * only after a sealed download of exactly the announced length, and it checks the installer's
 * signature on the held file before starting it and closing the program.
 */
#include "app/FrmOnlineUpdates2.h"

#include <cmath>
#include <vector>

#include "app/FrmMain.h"
#include "app/UpdateCheck.h"
#include "common/TextHelpers.h"
#include "ui/UiHost.h"

namespace {
// Bytes asked for per read; the last read asks only for what is left.
constexpr DWORD kChunk = 1024;

// Trailing CR, LF, spaces and periods are stripped so the text fits inside parentheses; when the
// system has no text for the code, "error N" is returned instead.
std::wstring LastErrorMessage(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out = n ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == L'\r' || out.back() == L'\n' || out.back() == L' ' || out.back() == L'.'))
    out.pop_back();
  return out;
}
}  // namespace

// Example: 512 of 2048 bytes gives 100 / 2048 * 512 = 25. A total of zero or less gives 0 rather
// than dividing by zero.
int DownloadPercent(long long done, long long total) {
  if (total <= 0) return 0;
  return static_cast<int>(std::nearbyint(100.0 / static_cast<double>(total) * static_cast<double>(done)));
}

// Without an owner the window loads with no parent handle; the call returns only once the window
// is closed.
void ShowOnlineUpdates(ui::Form* owner) {
  FrmOnlineUpdates2 window;
  window.Load(owner ? owner->hwnd() : nullptr);
  window.ShowModal(owner);
}

// A caption and system menu but no sizing border and no minimize or maximize buttons.
ui::FormSpec FrmOnlineUpdates2::Spec() {
  return {L"Online Updates", 6240, 2520, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU};
}

// The three unnamed labels are hidden holders of raw progress values; ShowProgress reads
// lblTotalSize back. The two "Saved to" labels start hidden and are shown only when starting the
// installer fails.
std::vector<ui::ControlDef> FrmOnlineUpdates2::Layout() {
  return {
      {&lblStatusCaption, L"lblStatusCaption", L"Status:", 240, 240, 720, 255},
      {&lblStatus, L"lblStatus", L"Downloading Update...", 1020, 240, 4980, 255},
      {&pgDownload, L"pgDownload", L"", 240, 600, 5760, 300},
      {&lblCurrent, L"lblCurrent", L"0.00 KB of 0 MB copied", 240, 1020, 5760, 255},
      {&lblSavedToCaption, L"lblSavedToCaption", L"Saved to:", 240, 1380, 900, 255, 0, false},
      {&lblSavedPath, L"lblSavedPath", L"Location", 1200, 1380, 4800, 255, 0, false},
      {&lblTotalBytes, L"lblTotalBytes", L"", 0, 0, 100, 100, 0, false},
      {&lblBytesReceived, L"lblBytesReceived", L"", 0, 0, 100, 100, 0, false},
      {&lblTotalSize, L"lblTotalSize", L"", 0, 0, 100, 100, 0, false},
      {&cmdInstall, L"cmdInstall", L"&Install", 3240, 1920, 1320, 375},
      {&cmdClose, L"cmdClose", L"&Cancel", 4680, 1920, 1320, 375},
  };
}

void FrmOnlineUpdates2::BindEvents() {
  tmrStartDownload.onTimer.Bind<&FrmOnlineUpdates2::tmrStartDownload_Timer>(this);
  cmdInstall.onClick.Bind<&FrmOnlineUpdates2::cmdInstall_Click>(this);
  cmdClose.onClick.Bind<&FrmOnlineUpdates2::cmdClose_Click>(this);
  job_.onReport.Bind<&FrmOnlineUpdates2::Download_Report>(this);
  job_.onFinished.Bind<&FrmOnlineUpdates2::Download_Finished>(this);
}

// Install stays disabled until Download_Finished reports a complete file; the one-millisecond
// timer starts the download from the message loop, after loading returns.
void FrmOnlineUpdates2::Form_Load() {
  cmdInstall.Enabled(false);
  tmrStartDownload.Interval(1);
  tmrStartDownload.Enabled(true);
}

// Stopping first guarantees nothing is written once the window is gone.
void FrmOnlineUpdates2::Form_Unload() {
  StopDownload();
  tmrStartDownload.Enabled(false);
}

// Nothing more is written once this returns, and the partial (or unused) file is gone.
void FrmOnlineUpdates2::StopDownload() {
  if (!shared_) return;
  // The local copy keeps the block alive until this function returns, even though shared_ is reset
  // at the end.
  std::shared_ptr<Shared> shared = shared_;
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    // The download thread checks this flag under the same lock before every write and before
    // sealing, so setting it together with the discard leaves no window for a late write.
    shared->cancelled = true;
    shared->file.Discard();
  }
  // Cancelling the job runs the abort callback given to Start, which aborts the HTTP request and
  // ends a blocking read.
  job_.Cancel();
  shared_.reset();
}

void FrmOnlineUpdates2::tmrStartDownload_Timer() {
  tmrStartDownload.Enabled(false);
  if (shared_) return;  // one download per opening
  auto shared = std::make_shared<Shared>();
  std::wstring folder = InstallerFolder();
  std::wstring error;
  // On any failure here shared_ stays empty, so the report and finish handlers do nothing and a
  // later tick cannot start a second download.
  if (folder.empty())
    error = L"No folder for the update was found.";
  else
    shared->file.Create(folder, error);
  if (!error.empty()) {
    lblStatus.Caption(L"Downloading Update...Failed.");
    lblCurrent.Caption(error);
    cmdClose.Caption(L"&Close");
    return;
  }
  shared_ = shared;
  std::wstring url = UpdateUrl(kInstallerPath);
  // Blanks around the address are trimmed; an all-blank address becomes empty.
  size_t a = url.find_first_not_of(L' '), b = url.find_last_not_of(L' ');
  url = a == std::wstring::npos ? std::wstring() : url.substr(a, b - a + 1);
  pgDownload.Max(100);
  // Both lambdas capture the block by value, so it outlives a reset of shared_ while the thread
  // still runs.
  if (!job_.Start([shared, url](BackgroundJob::Context& ctx) { Download(shared, url, ctx); },
                  [shared] { shared->http.Abort(); })) {
    shared_.reset();
    lblStatus.Caption(L"Downloading Update...Failed.");
    cmdClose.Caption(L"&Close");
  }
}

// Runs on the download thread. Every failure ends the download with its cause;
// only a body of exactly the announced length is kept.
void FrmOnlineUpdates2::Download(const std::shared_ptr<Shared>& shared, const std::wstring& url,
                                 BackgroundJob::Context& ctx) {
  auto fail = [&](const std::wstring& why) {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->failed = true;
    shared->error = why;
    shared->file.Discard();
  };
  auto sizeDiffers = [](long long announced, const std::wstring& arrived) {
    return L"The update's size differs from the announced one (" + std::to_wstring(announced) +
           L" bytes announced, " + arrived + L" arrived).";
  };
  std::wstring error;
  if (!shared->http.Open(url, UpdateDownloadLimits(), error)) {
    // An open broken by a cancel is no failure: StopDownload has already discarded the file.
    if (ctx.Cancelled()) return;
    return fail(L"The update could not be downloaded. " + error);
  }
  if (shared->http.Status() != 200)
    return fail(L"The update server answered with HTTP status " + std::to_wstring(shared->http.Status()) + L".");
  std::optional<long long> length = shared->http.ContentLength();
  // The length must be announced, positive and at most 0x7FFFFFFF; a response without a length is
  // refused.
  if (!length || *length <= 0 || *length > 0x7FFFFFFFLL)
    return fail(L"The update server did not say how large the update is.");
  const long long total = *length;
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->total = total;
  }
  // The first report lets the window show 0 % with the total before any data arrives.
  ctx.Report();
  std::vector<char> chunk(kChunk);
  long long done = 0;
  while (done < total) {
    // Example: an announced 2500 bytes is read as 1024, 1024 and 452.
    DWORD want = static_cast<DWORD>(std::min<long long>(kChunk, total - done));
    long got = shared->http.Read(chunk.data(), want);
    // A cancel is checked before the result is used, so an aborted read is not reported as an
    // error.
    if (ctx.Cancelled()) return;
    if (got < 0) return fail(L"The update could not be downloaded. " + shared->http.Error());
    // A connection that ends early, say at 1800 of 2500 bytes, fails with the count that arrived.
    if (got == 0) return fail(sizeDiffers(total, std::to_wstring(done)));
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->cancelled) return;
    if (!shared->file.Write(chunk.data(), static_cast<DWORD>(got))) {
      shared->failed = true;
      shared->error = L"The update could not be written to \"" + shared->file.Path() + L"\".";
      shared->file.Discard();
      return;
    }
    done += got;
    shared->done = done;
    ctx.Report();
  }
  // Bytes after the announced end mean the server sent another size than it
  // announced. WinINet hands them over only when they came in with the rest
  // (it stops reading the connection at the announced length); a later excess
  // is never read, and the file then holds exactly what was announced.
  char extra = 0;
  // One more byte is tried: anything there means the body was longer than announced.
  long more = shared->http.Read(&extra, 1);
  if (ctx.Cancelled()) return;
  if (more > 0) return fail(sizeDiffers(total, L"more than that"));
  shared->http.Abort();  // the request is over; its deadline no longer applies
  std::lock_guard<std::mutex> lock(shared->mutex);
  if (shared->cancelled) return;
  // Sealing holds the finished file against changes; Install later relies on that.
  if (!shared->file.Seal()) {
    shared->failed = true;
    shared->error = L"The saved update could not be held against changes.";
    shared->file.Discard();
    return;
  }
  // Set under the lock: Download_Finished accepts only finished and not failed.
  shared->finished = true;
}

void FrmOnlineUpdates2::ShowProgress(long long done, long long total) {
  lblTotalBytes.Caption(std::to_wstring(total));
  lblTotalSize.Caption(FormatByteSize(static_cast<double>(total), 2, true));
  lblBytesReceived.Caption(std::to_wstring(done));
  int percent = DownloadPercent(done, total);
  pgDownload.Value(percent);
  lblCurrent.Caption(std::to_wstring(percent) + L" % Completed (" + FormatByteSize(static_cast<double>(done), 2, true) +
                     L" of " + lblTotalSize.Caption() + L" copied)");
}

void FrmOnlineUpdates2::Download_Report() {
  if (!shared_) return;
  long long done, total;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    done = shared_->done;
    total = shared_->total;
  }
  // The total stays zero until the length is known, and nothing is shown before then.
  if (total > 0) ShowProgress(done, total);
}

void FrmOnlineUpdates2::Download_Finished() {
  if (!shared_) return;
  bool finished, failed;
  std::wstring error, path;
  long long done, total;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    finished = shared_->finished;
    failed = shared_->failed;
    error = shared_->error;
    done = shared_->done;
    total = shared_->total;
    path = shared_->file.Path();
  }
  cmdClose.Caption(L"&Close");
  // A cancelled or failed download, or a job that ended without setting finished, lands here;
  // without a stored cause a generic text is shown.
  if (!finished || failed) {
    lblStatus.Caption(L"Downloading Update...Failed.");
    lblCurrent.Caption(error.empty() ? std::wstring(L"The download did not finish.") : error);
    cmdInstall.Enabled(false);
    return;
  }
  ShowProgress(done, total);
  lblStatus.Caption(L"Downloading Update...Done.");
  lblSavedPath.Caption(path);
  succeeded_ = true;
  cmdInstall.Enabled(true);
}

void FrmOnlineUpdates2::ShowLaunchFailure(const std::wstring& cause) {
  std::wstring text =
      L"There was an error while trying to automatically launch the update file. Please download the update from our "
      L"website at:\r\n" +
      UpdateUrl(kUpdateInfoPagePath);
  if (!cause.empty()) text += L"\r\n\r\n" + cause;
  ui::Host().MsgBox(hwnd(), text, ui::kAppTitle, MB_OK | MB_ICONEXCLAMATION);
}

void FrmOnlineUpdates2::cmdInstall_Click() {
  // Guards against a click before a successful download or after a failed launch.
  if (!succeeded_ || !shared_) return;
  int answer = ui::Host().MsgBox(hwnd(),
                                 L"Before installing this update, Sweepora must be closed.\r\nDo you want to close "
                                 L"Sweepora and continue?",
                                 L"Online Updates", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer != IDYES) return;
  std::shared_ptr<Shared> shared = shared_;
  InstallerFile& file = shared->file;
  // The file is still held against writing and deleting: what is checked is what starts.
  std::wstring cause;
  bool started = false;
  // The signature is checked on the held handle, so the file checked is the file started.
  if (!file.Sealed())
    cause = L"The downloaded file is no longer held unchanged.";
  else if (VerifyInstallerSignature(file.Handle(), file.Path(), UpdatePublisher(), cause)) {
    started = StartInstaller(file.Path());
    if (!started) cause = L"The file could not be started (" + LastErrorMessage(GetLastError()) + L").";
  }
  if (!started) {
    // The file stays where the window shows it, no longer held: it cannot be
    // installed from here any more, but the user can look at it.
    std::wstring path = file.Path();
    // After a failed launch the file is kept and Install is disabled for good in this window.
    file.Keep();
    succeeded_ = false;
    cmdInstall.Enabled(false);
    lblSavedPath.Caption(path);
    lblSavedToCaption.Visible(true);
    lblSavedPath.Visible(true);
    ShowLaunchFailure(cause + L"\r\nThe downloaded file was left at: " + path);
    return;
  }
  // The file is kept and shared_ is cleared before Unload, so StopDownload in Form_Unload returns
  // at once instead of discarding the installer just started.
  file.Keep();
  shared_.reset();
  ui::DoEvents();
  Unload();
  if (frmMainExists()) frmMain().Unload();  // its closing work saves the check boxes and the tip
  ui::Host().EndProgram(0);
}

void FrmOnlineUpdates2::cmdClose_Click() { Unload(); }
