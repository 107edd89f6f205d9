// The three drive scans whose finds go to the review window: unnecessary files,
// empty files and dead shortcuts.
#include <cwctype>
#include <exception>

#include "app/CategoryStep.h"
#include "app/FrmDeletetion.h"
#include "app/FrmMain.h"
#include "common/AppEnv.h"
#include "common/FileScanner.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "ui/UiHost.h"

namespace {

enum class DriveScan { Unnecessary, Empty, Shortcuts };

struct DriveScanInfo {
  int16_t mode;
  const wchar_t* pattern;
  const wchar_t* stopText;      // when a stop is seen between drives
  const wchar_t* errorMessage;  // nullptr: the scan fails silently
};

const DriveScanInfo& Info(DriveScan scan) {
  static const DriveScanInfo unnecessary{1, L"*.*", L"Aborted by User",
                                         L"There was an error in cleaning Unnecessary Files. "};
  static const DriveScanInfo empty{2, L"*.*", L"Aborted by user", L"There was an error in cleaning Empty Files. "};
  static const DriveScanInfo shortcuts{3, L"*.lnk", L"Aborted by user", nullptr};
  switch (scan) {
    case DriveScan::Unnecessary: return unnecessary;
    case DriveScan::Empty: return empty;
    case DriveScan::Shortcuts: break;
  }
  return shortcuts;
}

// The drive-type texts the options window writes after each drive letter.
constexpr const wchar_t* kDriveTypeTexts[] = {
    L"Floppy drive", L"Removable drive", L"Hard drive", L"Remote (network) drive", L"CD-ROM drive", L"RAM disk",
    L"The drive type cannot be determined", L"The root directory does not exist"};

void RemoveAll(std::wstring& text, const std::wstring& part) {
  if (part.empty()) return;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at)) text.erase(at, part.size());
}

bool IsTicked(const ui::CheckBox& box) { return box.Value() == 1; }

// The review list belongs to one run: the first drive scan of a run starts it
// afresh, so rows left by an earlier run that ended early are never removed
// unseen by this one. A run calls only the ticked scans, in the order
// unnecessary, empty, shortcuts.
bool FirstScanOfRun(FrmMain& m, DriveScan scan, bool single) {
  if (single) return true;
  switch (scan) {
    case DriveScan::Unnecessary: return true;
    case DriveScan::Empty: return !IsTicked(m.chkUnNecessaryFiles);
    case DriveScan::Shortcuts: break;
  }
  return !IsTicked(m.chkUnNecessaryFiles) && !IsTicked(m.chkEmptyFiles);
}

// Only the last ticked scan of a full run shows or finishes the shared list;
// a scan run alone always finishes its own.
bool FinishesReview(FrmMain& m, DriveScan scan, bool single) {
  if (single) return true;
  switch (scan) {
    case DriveScan::Unnecessary: return !IsTicked(m.chkEmptyFiles) && !IsTicked(m.chkDeadShortcut);
    case DriveScan::Empty: return !IsTicked(m.chkDeadShortcut);
    case DriveScan::Shortcuts: break;
  }
  return true;
}

// Unattended: no confirmation wanted, or a hidden start. A single run of
// unnecessary or empty files always asks.
bool Unattended(FrmMain& m, DriveScan scan, bool single) {
  if (single && scan != DriveScan::Shortcuts) return false;
  return m.chkNoConfirmation.Value() == 1 || SameTextNoCase(CommandArgs(), L"-h");
}

std::wstring CountLabel(DriveScan scan, int rows) {
  if (scan == DriveScan::Unnecessary) return L"Files Found: " + std::to_wstring(rows);
  return L"Files " + std::to_wstring(rows);
}

struct ScanFailure {
  std::wstring description;
};

std::wstring Widen(const char* text) {
  std::wstring out;
  for (const char* p = text; p && *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

void RunDriveScan(FrmMain& m, DriveScan scan, bool single, ui::CheckBox& box) {
  const DriveScanInfo& info = Info(scan);
  auto& found = State().found;
  CategoryStep step(m, box, CategoryStep::kKeepCounters);
  if (scan == DriveScan::Shortcuts) InitShortcutShell(true);
  std::wstring failure;
  try {
    if (FirstScanOfRun(m, scan, single)) ReviewDiscard();
    // Rows nobody will see are kept lean: each found path once, no column texts.
    State().found.ReviewUnshown = Unattended(m, scan, single);
    std::vector<std::wstring> roots;
    bool fromFile = false;
    if (!ReviewScanRoots(roots, fromFile)) throw ScanFailure{L"The search options file could not be read."};
    ClearFoundLists();
    bool ended = false;
    for (const std::wstring& root : roots) {
      if (fromFile) {
        ui::DoEvents();
        ui::DoEvents();
        if (found.StopRequested) {
          ReviewDiscard();
          step.Stop(info.stopText);
          ended = true;
          break;
        }
      }
      ScanFolder(root, info.pattern, info.mode);
    }
    if (!ended) {
      if (found.StopRequested) {
        ReviewDiscard();  // its rows go, and no log line is written
      } else if (FinishesReview(m, scan, single)) {
        const int rows = ReviewRowCount();
        if (rows == 0) {
          ReviewDiscard();
        } else if (Unattended(m, scan, single)) {
          FrmDeletetion& review = frmDeletetion();
          review.mnuDeleteAll_Click();
          review.Unload();  // writes the category lines for the run's summary
        } else {
          m.lblStatus.Caption(L"");  // the scan has ended: its last folder is no news
          // Made ready with a yield after every batch of rows: the main window
          // answers meanwhile, and its Stop ends the scan here as it would
          // between two drives.
          if (ReviewPrepareToShow(CountLabel(scan, rows))) {
            frmDeletetion().ShowModal(&m);
          } else {
            ReviewDiscard();
            step.Stop(info.stopText);
            ended = true;
          }
        }
      }
      if (!ended) step.Done();  // the review window writes the category's lines
    }
  } catch (const ScanFailure& e) {
    failure = e.description;
  } catch (const std::exception& e) {
    failure = Widen(e.what());
  }
  State().found.ReviewUnshown = false;
  if (!failure.empty() && info.errorMessage) step.Fail(info.errorMessage, failure);
  if (scan == DriveScan::Shortcuts) InitShortcutShell(false);
}

}  // namespace

std::vector<std::wstring> DriveRootsFromSearchLine(const std::wstring& line) {
  std::wstring text = line;
  for (const wchar_t* type : kDriveTypeTexts) RemoveAll(text, type);
  RemoveAll(text, L" ");
  std::vector<std::wstring> roots;
  if (text.find(L':') == std::wstring::npos) return roots;
  // Every part before a ":" names one drive; what follows the last ":" does not.
  size_t start = 0;
  for (size_t colon = text.find(L':'); colon != std::wstring::npos; colon = text.find(L':', start)) {
    std::wstring letter = text.substr(start, colon - start);
    start = colon + 1;
    // Only a drive letter makes a root: anything else (an empty part, a
    // damaged line) would give a relative or foreign path.
    if (letter.size() == 1 && ((letter[0] >= L'A' && letter[0] <= L'Z') || (letter[0] >= L'a' && letter[0] <= L'z')))
      roots.push_back(letter + L":\\");
  }
  return roots;
}

bool ReviewScanRoots(std::vector<std::wstring>& roots, bool& fromFile) {
  roots.clear();
  const std::wstring path = AppFile(L"srch.txt");
  fromFile = PathExists(path);
  if (!fromFile) {
    const std::wstring windows = GetWindowsDir();
    const size_t slash = windows.find(L'\\');
    if (slash != std::wstring::npos) roots.push_back(windows.substr(0, slash + 1));
    return true;
  }
  std::vector<std::wstring> lines;
  if (!ReadAnsiLines(path, lines)) return false;
  roots = DriveRootsFromSearchLine(lines.empty() ? std::wstring() : lines.front());
  return true;
}

void FrmMain::CleanUnnecessaryFiles(bool single) {
  RunDriveScan(*this, DriveScan::Unnecessary, single, chkUnNecessaryFiles);
}

void FrmMain::CleanEmptyFiles(bool single) { RunDriveScan(*this, DriveScan::Empty, single, chkEmptyFiles); }

void FrmMain::CleanShortcuts(bool single) { RunDriveScan(*this, DriveScan::Shortcuts, single, chkDeadShortcut); }
