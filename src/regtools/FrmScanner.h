#pragma once
// The scanner window the five registry scanners share: a one-shot timer
// starts the scan once the window is on screen, Stop and Close set StopScan,
// Delete removes the ticked entries through each row's own record, and a row
// whose entry could not be deleted stays, red and unticked. Each scanner adds
// only its own search, its status text and its Edit.
#include <windows.h>

#include <string>
#include <vector>

#include "regtools/ScanList.h"
#include "regtools/ToolForm.h"
#include "ui/Controls.h"
#include "ui/ListView.h"

namespace regtools {

class FrmScanner : public ToolForm {
 public:
  struct Config {
    std::wstring caption, title, listName;
    std::vector<std::pair<std::wstring, int>> columns;  // header, width in twips
    bool hasEdit = false;
    bool hasDeleteFile = false;   // the "delete the file also" box
    bool hasProgress = false;
    bool yields = false;          // the scan yields to the message loop (Stop works)
    bool deleteLastFirst = true;  // order in which Delete visits the rows
    bool removeRows = true;       // a deleted entry's row goes; otherwise rows stay until the rescan
    bool rescanAfterDelete = false;
    bool orphansOnTop = true;     // otherwise rows are appended as found
    bool rescanWhenEmpty = true;  // Delete on an empty list still scans again
  };

  ui::Label lblHeading;
  ui::ListView lstvInvalid;  // "lstvOrphanedDLL" in the shared-DLL window
  ui::Label lblStatus;
  ui::ProgressBar pgKeys;
  ui::CheckBox chkDelete;
  ui::CommandButton cmdEdit, cmdStop, cmdDelete, cmdClose;
  ui::Image imgLine;
  ui::Timer tmrScan;
  bool StopScan = false;

  void tmrScan_Timer();
  void cmdStop_Click();
  void cmdDelete_Click();
  void cmdClose_Click();
  virtual void cmdEdit_Click() {}

  // True while a scan or a delete runs (the list must not change meanwhile).
  bool Busy() const { return busy_; }
  const ScanList& Model() const { return model_; }
  const Config& Settings() const { return config_; }

 protected:
  explicit FrmScanner(Config config) : config_(std::move(config)) {}

  // The scanner's own search: Add() each finding; between entries a yielding
  // scanner calls KeepScanning(), which answers false once it must stop.
  virtual void Scan() = 0;
  virtual std::wstring StatusAfterScan() = 0;
  // The status after a stop: a scanner that can be stopped says so, with what
  // it had found by then (StoppedStatus); the default is the empty text.
  virtual std::wstring StatusAfterStop() { return L""; }
  static std::wstring StoppedStatus(const std::wstring& soFar) { return L"Scan stopped: " + soFar; }
  virtual std::wstring StatusAfterDelete() { return StatusAfterScan(); }
  // Hooks around the scan (progress bar, sorting).
  virtual void BeforeScan() {}
  virtual void AfterScan(bool stopped) {}
  // Deletes the entry of one record; true when it is gone.
  virtual bool DeleteEntry(const Finding& finding);
  // Deletes the record's file when "delete the file also" is ticked.
  virtual void DeleteEntryFile(const Finding& finding);
  // Extra controls of a scanner, and their place when the window is resized.
  virtual void ExtraLayout(std::vector<ui::ControlDef>& defs) {}
  virtual void ArrangeExtra(int width, int listBottom, int& extraTop) {}
  virtual int ExtraHeight() { return 0; }

  size_t Add(Finding finding);
  bool KeepScanning();
  // Call when a delete or an edit should be followed by a new scan.
  void Rescan() { tmrScan.Enabled(true); }
  ScanList& MutableModel() { return model_; }
  bool Stopped() const { return stopped_; }

  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::Timer*> Timers() override { return {&tmrScan}; }
  void BindEvents() override;
  void Form_Load() override;
  void OnCloseBox() override { cmdClose_Click(); }
  void Arrange(int width, int height) override;
  SIZE MinimumSize() override;

 private:
  Config config_;
  ScanList model_;
  bool busy_ = false;
  bool stopped_ = false;
  bool closeRequested_ = false;
  size_t skippedNames_ = 0;  // names the last scan passed over (holding a NUL)
  std::wstring WithSkipped(const std::wstring& status) const;
};

// The list's two small icons: an orphaned entry and one whose target exists.
HIMAGELIST OrphanedImages();
constexpr int kOrphanIcon = 0;
constexpr int kPresentIcon = 1;

}  // namespace regtools
