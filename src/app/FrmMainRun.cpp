// The cleaning run of the main window and the step operations every cleaner
// reports through.
#include "app/CategoryStep.h"
#include "app/FrmDeletetion.h"
#include "app/FrmLog.h"
#include "app/FrmMain.h"
#include "app/FrmShutdownNotice.h"
#include "common/AppEnv.h"
#include "common/ExclusionLists.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/TextFile.h"
#include "common/ProgramState.h"
#include "common/TextHelpers.h"
#include "ui/UiHost.h"

namespace {
constexpr wchar_t kCrLf[] = L"\r\n";
// The status line and the bar of a removal are redrawn at most this often: a
// person cannot read faster, and a redraw per file would cost more than the
// removals themselves.
constexpr ULONGLONG kUiRefreshMs = 100;
constexpr wchar_t kDeletingFile[] = L"Deleting file: ";
}  // namespace

// Resets what every run starts from.
void FrmMain::ResetRunState() {
  auto& s = State();
  s.found.StopRequested = false;
  s.run.TotalSpaceGained = 0;
  s.removal.BackedUpCount = 0;
  s.run.TotalFilesDeleted = 0;
  s.run.CategoryFilesDeleted = 0;
  s.run.CategoryBytesDeleted = 0;
  s.removal.BackupDrive.clear();
  s.run.CleanupLog.clear();
  s.run.NotCleaned.clear();
  s.run.Messages.clear();
  s.run.ReviewOffered = 0;
  s.run.ReviewKept = 0;
  for (const std::wstring& list : UnreadableLists())
    s.run.Messages.push_back(L"The list " + list + L" could not be read, so nothing it may protect was cleaned.");
}

bool FrmMain::BeginRun() {
  auto& s = State();
  // One run at a time, whatever started it (button, menu, popup, timer, switches).
  if (s.run.RunInProgress) return false;
  s.run.RunInProgress = true;
  pgClean.Visible(true);
  s.removal.DeleteFailed = false;
  SetMenusEnabled(false);
  RunButtons(true);
  ResetRunState();
  // Rows left by an earlier run that never finished its review are dropped:
  // nothing may be deleted that its own run did not show.
  ReviewDiscard();
  lblStatus.Caption(L"Working...");
  CountCheckedItems();
  s.run.MozDeletedCount = 0;
  s.run.MozDeletedBytes = 0;
  return true;
}

std::wstring FrmMain::StoppedRunText(const std::wstring& stopped) {
  // What the run did before it was stopped stays done: say so.
  const auto& s = State();
  if (s.run.TotalFilesDeleted <= 0 && s.removal.BackedUpCount <= 0) return stopped;
  std::wstring text = stopped + L": " + std::to_wstring(s.run.TotalFilesDeleted) + L" file(s) (" +
                      FormatByteSize(s.run.TotalSpaceGained, 2, true) + L") already removed";
  if (s.removal.BackedUpCount > 0) text += L", " + std::to_wstring(s.removal.BackedUpCount) + L" of them backed up";
  return text + L".";
}

// Empty, as such a run ends when it stopped before anything was done; once
// files were removed or backed up it says so, after the stop text a step
// wrote (or "Aborted by user" when none did).
std::wstring FrmMain::StoppedSingleRunText() const {
  const auto& s = State();
  if (s.run.TotalFilesDeleted <= 0 && s.removal.BackedUpCount <= 0) return L"";
  std::wstring said = lblStatus.Caption();
  if (said != L"Aborted by User") said = L"Aborted by user";
  return StoppedRunText(said);
}

void FrmMain::RunButtons(bool running) {
  // Focus moves only in the window the user is at: a hidden or inactive main
  // window keeps whatever focus it has.
  const bool active = GetActiveWindow() == hwnd();
  const HWND focus = GetFocus();
  if (running) {
    const bool starting = !cmdStop.Enabled();
    cmdStop.Enabled(true);
    if (starting && active) {
      focusBeforeRun_ = focus && IsChild(hwnd(), focus) ? focus : nullptr;
      cmdStop.SetFocus();
    }
    cmdClean.Enabled(false);
    return;
  }
  cmdClean.Enabled(true);
  if (active && (!focus || focus == cmdStop.hwnd() || !IsChild(hwnd(), focus))) {
    HWND back = focusBeforeRun_;
    if (!back || !IsChild(hwnd(), back) || !IsWindowVisible(back) || !IsWindowEnabled(back)) back = cmdClean.hwnd();
    ::SetFocus(back);
  }
  focusBeforeRun_ = nullptr;
  cmdStop.Enabled(false);
}

void FrmMain::cmdClean_Click() {
  auto& s = State();
  if (!BeginRun()) return;

  for (int row = 0; row < kCategoryCount; ++row) {
    // The drive scans are told they are not alone: they share one review.
    if (rowBoxes_[row]->Value() == 1) RunCategory(row, false);
    if (!IsLoaded()) {  // the program was closed during the step
      FinishBackupArchive();
      s.run.RunInProgress = false;
      return;
    }
    if (s.found.StopRequested) {
      FinishBackupArchive();  // a stopped run's archive is as complete as a finished one's
      stopOperation(StoppedRunText(row == 21 ? L"Aborted by User" : L"Aborted by user"));
      SetMenusEnabled(true);
      s.run.RunInProgress = false;
      return;
    }
  }

  // The backup archive gets its directory before anything else can happen (the
  // computer may be turned off next).
  FinishBackupArchive();
  RunButtons(false);
  SetMenusEnabled(true);

  // The run reached its end: a ticked "shut down when done" turns the computer
  // off now, after a notice that can still be cancelled (a stopped run never does).
  if (chkShutDownWhenDone.Value() == 1) ShutDownAfterRun(this);

  bool hidden = SameTextNoCase(CommandArgs(), L"-h");
  // From here a person may be present again (the summary of a hidden run with
  // the box ticked).
  if (hidden && chkNoConfirmation.Value() == 1) ui::SetUnattendedSink(nullptr);
  if (!hidden || chkNoConfirmation.Value() == 1) {
    ShowRunSummary();
  } else {
    s.run.RunInProgress = false;
    Unload();  // saves the check-box states and ends the program
    return;
  }
  s.run.RunInProgress = false;
  if (!IsLoaded()) return;
  lblStatus.Caption(L"");
  pgClean.Value(0);
  pgClean.Visible(false);
}

void FrmMain::ShowRunSummary() {
  auto& s = State();
  std::wstring& log = s.run.CleanupLog;
  log += kCrLf;
  log += std::wstring(67, L'-');
  log += kCrLf;
  log += L"Files Deleted:  " + std::to_wstring(s.run.TotalFilesDeleted) + L"   " + L"Space Gained:  " +
         FormatByteSize(s.run.TotalSpaceGained, 2, true);
  FrmLog& summary = frmLog();
  summary.lblFilesDeleted.Caption(std::to_wstring(s.run.TotalFilesDeleted));
  summary.lblSpaceGained.Caption(FormatByteSize(s.run.TotalSpaceGained, 2, true));
  if (s.removal.BackedUpCount > 0)
    log += std::wstring(kCrLf) + L"Backed Up " + std::to_wstring(s.removal.BackedUpCount) + L" file(s)";
  if (s.removal.DeleteFailed)
    log += std::wstring(kCrLf) + kCrLf + L"Some files were not deleted because they were locked or in use.";
  // Then, in lines of their own, what stayed and why.
  for (const auto& [path, why] : s.run.NotCleaned) log += std::wstring(kCrLf) + L"Not deleted: " + path + L" (" + why + L")";
  for (const auto& text : s.run.Messages) log += std::wstring(kCrLf) + L"Message: " + text;
  summary.txtLog.Text(log);
  summary.ShowModal(this);
}

void FrmMain::CountCheckedItems() {
  pgClean.Visible(true);
  int count = 0;
  for (ui::CheckBox* b : rowBoxes_) count += b->Value() == 1;
  for (ui::CheckBox* b : {&chkShutDownWhenDone, &chkNoConfirmation, &chkSelectAllFolderFiles, &FoFiValue, &MiscValue, &IEValue, &FFValue, &PLGValue})
    count += b->Value() == 1;
  if (count != 0) pgClean.Max(count);
  pgClean.Visible(false);
}

void FrmMain::BeginCategoryStep(int left, int top) {
  pgClean.Visible(true);
  lblStatus.Caption(L"Working...");
  pgClean.Min(0);
  RunButtons(true);
  imgCurrent.Top(top);
  imgCurrent.Left(left);
  imgCurrent.Visible(true);
  pgClean.Value(pgClean.Value() + 1);  // above the maximum: skipped
}

void FrmMain::stopOperation(const std::wstring& message) {
  if (!message.empty()) {
    lblStatus.Caption(message);
  } else {
    SaveLastCleaned();
    lblStatus.Caption(L"");
  }
  if (State().found.StopRequested) {
    pgClean.Value(0);
    pgClean.Visible(false);
  }
  RunButtons(false);
  imgCurrent.Visible(false);
  pgClean.Visible(false);
}

void FrmMain::deleteFiles() {
  auto& s = State();
  auto& files = s.found.FoundFiles;
  if (!files.empty()) {
    const int count = static_cast<int>(files.size());
    pgClean.Max(count + 1);
    // The status text is built in one buffer kept for the whole list, and only
    // when it is shown: the first file at once, then at most every
    // kUiRefreshMs. Files in between touch no window at all.
    std::wstring status;
    ULONGLONG lastShown = 0;
    bool first = true, stopped = false;
    auto poll = [&](size_t next) {
      ui::DoEvents();
      ui::DoEvents();
      if (s.found.StopRequested) {
        stopped = true;
        return false;
      }
      const ULONGLONG now = GetTickCount64();
      if (first || now - lastShown >= kUiRefreshMs) {
        status.assign(kDeletingFile).append(files[next]);
        lblStatus.Caption(status);
        pgClean.Value(static_cast<int>(next) + 1);
        lastShown = now;
        first = false;
      }
      return true;
    };
    const auto& seen = s.found.FoundSeen;
    const auto results = RemoveFiles(
        files.size(), [&](size_t i) { return RemovalItem{&files[i], i < seen.size() ? &seen[i] : nullptr}; }, poll);
    // Whatever was removed counts, a stopped list too: the stop tells it.
    for (size_t i = 0; i < results.size(); ++i) {
      const BatchRemoval& r = results[i];
      if (!r.done) continue;
      if (r.removed) {
        const double length = static_cast<double>(r.outcome.bytes);
        s.run.TotalFilesDeleted += 1;
        s.run.TotalSpaceGained += length;
        s.run.CategoryFilesDeleted += 1;
        s.run.CategoryBytesDeleted += length;
      } else if (r.outcome.why != files::Refusal::None && r.outcome.why != files::Refusal::Missing) {
        NoteNotCleaned(files[i], files::RefusalText(r.outcome.why));
      }
    }
    if (stopped) {
      stopOperation(L"Aborted by user");
      return;
    }
  }
  pgClean.Value(0);
  lblStatus.Caption(L"");
}

void FrmMain::deleteFolders() {
  auto& folders = State().found.FoundFolders;
  if (folders.empty()) return;
  SortArray(folders);
  // Deepest first: a folder sorts before everything inside it, so going from
  // the end removes each emptied child before its parent, and the whole
  // emptied chain goes in one run. Through the file layer: a folder link loses
  // only its own name, and a path that leads through a link never reaches the
  // folder behind it.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) files::RemoveEmptyFolder(*it);
}

// ------------------------------------------------------------ category step
CategoryStep::CategoryStep(FrmMain& main, ui::CheckBox& box, Counters counters) : main_(main) {
  main_.BeginCategoryStep(box.Left() - main_.imgCurrent.Width() - 10, box.Top());
  if (counters == kResetCounters) {
    State().run.CategoryFilesDeleted = 0;
    State().run.CategoryBytesDeleted = 0;
  }
}

void CategoryStep::Done() { main_.stopOperation(L""); }

void CategoryStep::DoneWithCounts(const std::wstring& label) {
  DoneWithCounts(label, State().run.CategoryFilesDeleted, State().run.CategoryBytesDeleted);
}

void CategoryStep::DoneWithCounts(const std::wstring& label, long long files, double bytes) {
  Done();
  State().run.CleanupLog += label + L"Files Deleted: " + std::to_wstring(files) + L" Space Gained: " +
                            FormatByteSize(bytes, 2, true) + kCrLf;
}

void CategoryStep::DoneCountOnly(const std::wstring& label, long long files) {
  Done();
  State().run.CleanupLog += label + L"Files Deleted: " + std::to_wstring(files) + kCrLf;
}

void CategoryStep::DoneLabelOnly(const std::wstring& label) {
  Done();
  State().run.CleanupLog += label + kCrLf;
}

void CategoryStep::Fail(const std::wstring& message, const std::wstring& description) {
  ui::Host().MsgBox(main_.hwnd(), message + description, ui::kAppTitle, MB_OK | MB_ICONERROR);
}

void CategoryStep::Stop(const std::wstring& text) { main_.stopOperation(text); }
