#pragma once
// The update download window: fetches the installer off the user-interface
// thread with a progress bar and a byte count, then on Install asks to close
// the program, checks the installer's signature and publisher, starts exactly
// the file that was checked and ends the program.
#include <memory>
#include <mutex>
#include <string>

#include "app/BackgroundJob.h"
#include "app/HttpClient.h"
#include "app/UpdateInstaller.h"
#include "ui/Form.h"

class FrmOnlineUpdates2 final : public ui::Form {
 public:
  // The window goes first, while the controls it holds still exist.
  ~FrmOnlineUpdates2() override { Discard(); }
  const wchar_t* FormName() const override { return L"FrmOnlineUpdates2"; }

  ui::Label lblStatusCaption, lblStatus;      // "Status:" and the status text
  ui::ProgressBar pgDownload;                 // percentage of the download
  ui::Label lblCurrent;                       // progress text
  ui::Label lblSavedToCaption, lblSavedPath;  // hidden: "Saved to:" and the saved file's path
  ui::Label lblTotalBytes, lblBytesReceived;  // hidden: total bytes and bytes received
  ui::Label lblTotalSize;                     // hidden: the total as byte-size text
  ui::CommandButton cmdInstall, cmdClose;
  ui::Timer tmrStartDownload;                 // one-shot: starts the download once shown

  void tmrStartDownload_Timer();
  void cmdInstall_Click();
  void cmdClose_Click();
  void Download_Report();
  void Download_Finished();

  bool DownloadRunning() const { return job_.Running(); }
  bool DownloadSucceeded() const { return succeeded_; }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::Timer*> Timers() override { return {&tmrStartDownload}; }
  void BindEvents() override;
  void Form_Load() override;
  void Form_Unload() override;

 private:
  // What the download thread and this window share; the file lives here so a
  // thread still finishing after Cancel never writes into a closed window.
  struct Shared {
    std::mutex mutex;
    bool cancelled = false;
    long long total = 0, done = 0;
    bool finished = false, failed = false;
    std::wstring error;
    InstallerFile file;
    HttpGet http;
  };
  static void Download(const std::shared_ptr<Shared>& shared, const std::wstring& url, BackgroundJob::Context& ctx);
  void StopDownload();
  void ShowProgress(long long done, long long total);
  void ShowLaunchFailure(const std::wstring& cause);

  BackgroundJob job_;
  std::shared_ptr<Shared> shared_;
  bool succeeded_ = false;
};

// Opens the download window modally over its owner (the Download button).
void ShowOnlineUpdates(ui::Form* owner);

// Whole percent of a download: 100 / total * done, halves rounded to even.
int DownloadPercent(long long done, long long total);
