#include "options/BackupArchives.h"

#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/RestoreWriter.h"
#include "common/TextHelpers.h"
#include "options/CUnZip.h"
#include "options/FrmOverwrite.h"
#include "options/FrmRestoreFailures.h"
#include "options/FrmRestoreProgress.h"
#include "options/FrmUnzip.h"
#include "ui/Form.h"
#include "ui/UiHost.h"

namespace {

HWND OwnerWindow(ui::Form* owner) { return owner ? owner->hwnd() : nullptr; }

// The backup folder (with its "\\" added when missing) and a file name.
std::wstring InFolder(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') return folder + L"\\" + name;
  return folder + name;
}

std::wstring SelectedName(ui::ListView& lstvZip) {
  int row = lstvZip.SelectedIndex();
  return row < 0 ? std::wstring() : lstvZip.SubItem(row, 1);
}

// The failures a closing message lists itself; more are shown in a details list.
constexpr size_t kFailuresInMessage = 10;

std::wstring CountsSoFar(const RestoreCounts& c) {
  return L"Restored " + std::to_wstring(c.restored) + L", kept " + std::to_wstring(c.skipped) + L", failed " +
         std::to_wstring(c.failed);
}

// Handles the unzip object's overwrite question and its progress for one
// restore: the progress window shows each entry before it is restored, and its
// Cancel ends the restore before the next one.
class RestoreSession {
 public:
  RestoreSession(ui::Form* owner, const cUnZip& unzip) : owner_(owner), unzip_(unzip) {}
  void m_cUnzip_OverWritePrompt(const std::wstring& file, int32_t& reply) {
    // Cancel at the question leaves this and every later existing file as it
    // is (no to all); new files are still restored. Only the progress window's
    // Cancel ends the restore.
    reply = AskOverwrite(file, progress_.IsLoaded() ? &progress_ : owner_);
  }
  void m_cUnzip_Cancel(const std::wstring& file, bool& cancel) {
    const ULONGLONG now = GetTickCount64();
    // The text only every so often (a small file takes far less than a repaint);
    // the Cancel button is heard at every entry.
    if (unzip_.Counts().done == 0 || now - lastShown_ >= 100) {
      lastShown_ = now;
      progress_.Step(unzip_.Counts().done, CountsSoFar(unzip_.Counts()), file);
    } else {
      progress_.Position(unzip_.Counts().done);
    }
    ui::DoEvents();
    cancel = progress_.CancelPressed();
  }
  // Shows the progress window over the owner, which waits meanwhile.
  void Begin(int total) {
    ownerWindow_ = OwnerWindow(owner_);
    progress_.Load(ownerWindow_);
    if (!progress_.IsLoaded()) return;
    progress_.Start(total);
    progress_.Show();
    progress_.cmdCancel.SetFocus();
    if (ownerWindow_) EnableWindow(ownerWindow_, FALSE);
  }
  void End() {
    // The owner first, so that it (not another program) takes the focus back.
    if (ownerWindow_) EnableWindow(ownerWindow_, TRUE);
    if (progress_.IsLoaded()) progress_.Discard();
    if (ownerWindow_) SetForegroundWindow(ownerWindow_);
  }

 private:
  ui::Form* owner_;
  const cUnZip& unzip_;
  FrmRestoreProgress progress_;
  HWND ownerWindow_ = nullptr;
  ULONGLONG lastShown_ = 0;
};

}  // namespace

OverwritePolicy OverwritePolicyFromText(const std::wstring& text) {
  if (text == L"Always") return OverwritePolicy::Always;
  if (text == L"Newer") return OverwritePolicy::Newer;
  if (text == L"Prompt") return OverwritePolicy::Prompt;
  if (text == L"Never") return OverwritePolicy::Never;
  return OverwritePolicy::None;
}

void AddBackupColumns(ui::ListView& lstvZip) {
  lstvZip.AddColumn(L"Date", 2640);  // wide enough for the whole date and time
  lstvZip.AddColumn(L"File Name", 2400);
  lstvZip.AddColumn(L"Bytes", 1140);
}

std::wstring BackupDateText(const SYSTEMTIME& st) {
  wchar_t d[80] = {}, t[80] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, d, 80);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, t, 80);
  return std::wstring(d) + L" " + t;
}

void ListBackups(ui::ListView& lstvZip, const std::wstring& folder) {
  lstvZip.BeginUpdate();
  for (const restore::ListedFile& f : restore::ListFolderFiles(folder, L"*.zip")) {
    int row = lstvZip.ListItems.Add(BackupDateText(FileTimeToLocalSystemTime(f.modified)));
    if (row < 0) break;
    lstvZip.SubItem(row, 1, f.name);
    lstvZip.SubItem(row, 2, std::to_wstring(f.size));
  }
  lstvZip.EndUpdate();
}

void DeleteSelectedBackup(ui::ListView& lstvZip, const std::wstring& backupFolder, ui::Form* owner) {
  int row = lstvZip.SelectedIndex();
  if (row < 0) return;
  // A run's archive still open for adding is finished first, with its directory.
  FinishBackupArchive();
  if (files::DeleteFileNow(InFolder(backupFolder, lstvZip.SubItem(row, 1)))) {
    lstvZip.ListItems.Remove(row);
    return;
  }
  ui::Host().MsgBox(OwnerWindow(owner), kDeleteError, ui::kAppTitle, MB_OK | MB_ICONERROR);
}

void ViewSelectedBackup(ui::ListView& lstvZip, const std::wstring& backupFolder, ui::Form* owner) {
  std::wstring name = SelectedName(lstvZip);
  if (name.empty()) return;
  FinishBackupArchive();
  FrmUnzip window;
  window.ZipPath = InFolder(backupFolder, name);
  window.SetModal(true);
  ui::Host().ShowModal(window, owner);
  if (window.IsLoaded()) window.Discard();
}

int32_t AskOverwrite(const std::wstring& file, ui::Form* owner) {
  FrmOverwrite question;
  question.TheCaption(L"Do you want to overwrite the existing copy of " + file + L"?");
  question.SetModal(true);
  ui::Host().ShowModal(question, owner);
  if (question.IsLoaded()) question.Discard();
  switch (question.Response()) {
    case IDYES: return question.ApplyToAll() ? kReplaceYesToAll : kReplaceYes;
    case IDNO: return question.ApplyToAll() ? kReplaceNoToAll : kReplaceNo;
    default: return kReplaceNoToAll;
  }
}

void ShowRestoreFailures(const std::vector<RestoreFailure>& failures, ui::Form* owner) {
  FrmRestoreFailures details;
  details.Failures = failures;
  details.SetModal(true);
  ui::Host().ShowModal(details, owner);
  if (details.IsLoaded()) details.Discard();
}

RestoreOutcome DescribeRestore(const cUnZip& unzip) {
  RestoreOutcome out;
  const RestoreCounts& c = unzip.Counts();
  const ArchiveState state = unzip.State();
  const int entries = unzip.FileCount();
  std::wstring head;
  if (state == ArchiveState::Unreadable) {
    out.text = std::wstring(kRestoreRefused) + L" " + unzip.StateText() + L".";
    return out;
  }
  if (state == ArchiveState::Refused) {
    out.text = std::wstring(kRestoreRefused) + L" " + unzip.StateText() + L".\r\n\r\n" + std::to_wstring(entries) +
               L" file(s) were not restored.";
    return out;
  }
  if (c.cancelled) {
    head = kRestoreCancelled;
    if (state == ArchiveState::Rebuilt)
      head += std::wstring(L" ") + kRestoreDamaged + L" " + unzip.StateText() + L".";
  } else if (state == ArchiveState::Rebuilt) {
    head = std::wstring(kRestoreDamaged) + L" " + unzip.StateText() + L".";
  } else if (c.failed > 0) {
    head = kRestoreError;
  } else if (entries > 0 && c.restored == 0) {
    head = kRestoreNothing;
  } else {
    head = kRestoreOk;
  }
  std::wstring text = head + L"\r\n\r\nRestored: " + std::to_wstring(c.restored);
  if (c.skipped > 0) {
    const int byAnswer = c.keptByAnswer, byPolicy = c.skipped - c.keptByAnswer;
    text += L"\r\nKept (the file exists already): " + std::to_wstring(c.skipped);
    if (byPolicy > 0 && byAnswer > 0)
      text += L" (" + std::to_wstring(byPolicy) + L" by the overwrite method, " + std::to_wstring(byAnswer) +
              L" by your answer)";
    else
      text += byAnswer > 0 ? L" (by your answer)" : L" (by the overwrite method)";
  }
  text += L"\r\nFailed: " + std::to_wstring(c.failed);
  if (c.cancelled) text += L"\r\nNot restored because of the cancel: " + std::to_wstring(c.notReached);
  if (state == ArchiveState::Rebuilt)
    text += L"\r\nNot restored in all: " + std::to_wstring(c.failed + c.notReached) +
            L" (and whatever the damaged part held)";
  if (!c.failures.empty()) {
    text += L"\r\n\r\nNot restored:";
    for (size_t i = 0; i < c.failures.size() && i < kFailuresInMessage; ++i)
      text += L"\r\n" + c.failures[i].file + L": " + c.failures[i].reason;
    if (c.failures.size() > kFailuresInMessage) {
      text += L"\r\n... and " + std::to_wstring(c.failures.size() - kFailuresInMessage) + L" more.";
      out.moreDetails = true;
    }
  }
  out.text = text;
  return out;
}

void RestoreSelectedBackup(ui::ListView& lstvZip, const std::wstring& backupFolder, OverwritePolicy policy,
                           ui::Form* owner, ui::CommandButton* cmdRestore) {
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (cmdRestore) cmdRestore->Enabled(false);
  std::wstring name = SelectedName(lstvZip);
  if (!name.empty()) {
    FinishBackupArchive();
    LastReplaceResponse() = 0;
    cUnZip m_cUnzip;
    RestoreSession session(owner, m_cUnzip);
    m_cUnzip.OverWritePrompt.Bind<&RestoreSession::m_cUnzip_OverWritePrompt>(&session);
    m_cUnzip.Cancel.Bind<&RestoreSession::m_cUnzip_Cancel>(&session);
    m_cUnzip.ZipFile(InFolder(backupFolder, name));
    m_cUnzip.Directory();
    switch (policy) {
      case OverwritePolicy::Always: m_cUnzip.OverwriteExisting(true); break;
      case OverwritePolicy::Newer: m_cUnzip.ExtractOnlyNewer(true); break;
      case OverwritePolicy::Prompt: m_cUnzip.PromptToOverwrite(true); break;
      case OverwritePolicy::Never:
      case OverwritePolicy::None: break;
    }
    m_cUnzip.UseFolderNames(true);
    // An archive that cannot be read, or one not named as a backup of a drive,
    // is refused whole and says why.
    const ArchiveState state = m_cUnzip.State();
    if ((state == ArchiveState::Good || state == ArchiveState::Rebuilt) && m_cUnzip.FileCount() >= 1) {
      session.Begin(m_cUnzip.FileCount());
      m_cUnzip.Unzip();
      session.End();
    }
    const RestoreOutcome outcome = DescribeRestore(m_cUnzip);
    // A warning where something went wrong; what the user chose (a cancel, files
    // kept) is plain information.
    const bool wrong = m_cUnzip.State() != ArchiveState::Good || m_cUnzip.Counts().failed > 0;
    const UINT icon = wrong ? MB_ICONWARNING : MB_ICONINFORMATION;
    if (outcome.moreDetails) {
      if (ui::Host().MsgBox(OwnerWindow(owner), outcome.text + L"\r\n\r\n" + kShowAllFailures, ui::kAppTitle,
                            MB_YESNO | icon) == IDYES)
        ShowRestoreFailures(m_cUnzip.Counts().failures, owner);
    } else {
      ui::Host().MsgBox(OwnerWindow(owner), outcome.text, ui::kAppTitle, MB_OK | icon);
    }
  }
  if (cmdRestore) cmdRestore->Enabled(true);
  // The keyboard goes on from the list of backups, not from Restore: Enter there
  // is the window's own default (Accept). On the button, the Enter a user presses
  // to close the window after the message would start the same restore over
  // again, write the files once more and leave a new message waiting, so that
  // the File > Exit typed next never reached the main window.
  HWND ownerWindow = OwnerWindow(owner);
  if (ownerWindow && lstvZip.hwnd() && IsWindowVisible(ownerWindow) && IsWindowVisible(lstvZip.hwnd()) &&
      IsWindowEnabled(lstvZip.hwnd()))
    lstvZip.SetFocus();
  SetCursor(before);
}
