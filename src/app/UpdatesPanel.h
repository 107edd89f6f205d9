#pragma once
// The controls and handlers of the Updates page: the installed and the latest
// version, the result page in the embedded browser and the Download button.
// The page's form places cmdDownload itself, adds Controls() to its window
// (then calls PageMade()), lists tmrUpdateCheck among its timers, calls Bind()
// when it binds its events and Open() each time the page is shown.
// The check runs off the user-interface thread; the window keeps answering.
#include <memory>
#include <vector>

#include "app/BackgroundJob.h"
#include "app/UpdateCheck.h"
#include "ui/BrowserView.h"
#include "ui/Form.h"

class UpdatesPanel {
 public:
  ui::Label lblUpdatesHeading;                 // heading "Updates"
  ui::Label lblInstallerVer, lblInstalled;     // "Installed Version:" and its value
  ui::Label lblLatestVersion, lblLatest;       // "Latest Version:" and its value
  ui::BrowserView webUpdatePage;
  ui::CommandButton cmdDownload;
  ui::Timer tmrUpdateCheck;                    // one-shot: starts one check

  // The page's rows, placed with their top-left corner at (left, top), twips.
  std::vector<ui::ControlDef> Controls(int left, int top);
  // The rows' windows exist: gives them their looks.
  void PageMade();
  // Binds the handlers; host owns the download window.
  void Bind(ui::Form& host);
  // The page was opened: one check follows (every opening checks again).
  void Open();
  // Ends a check in progress (the page's window is closing).
  void Cancel();
  bool CheckRunning() const { return job_.Running(); }

  void tmrUpdateCheck_Timer();
  void cmdDownload_Click();
  void Check_Finished();

 private:
  struct Shared {
    UpdateCheckResult result;
    // Where the browser renders nothing: the result page's body, fetched with the check.
    bool pageFetched = false;
    std::string pageBody;
    std::wstring pageError;
  };
  BackgroundJob job_;
  std::shared_ptr<Shared> shared_;
  ui::Form* host_ = nullptr;
  bool latestShown_ = false;  // a check has shown a fetched version
};
