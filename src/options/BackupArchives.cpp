#include "options/BackupArchives.h"

#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/RestoreWriter.h"
#include "common/TextHelpers.h"
#include "options/CUnZip.h"
#include "options/FrmOverwrite.h"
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

// Handles the unzip object's overwrite question for one restore.
class RestoreSession {
 public:
  explicit RestoreSession(ui::Form* owner) : owner_(owner) {}
  void m_cUnzip_OverWritePrompt(const std::wstring& file, int32_t& reply) { reply = AskOverwrite(file, owner_); }

 private:
  ui::Form* owner_;
};

std::wstring CountsText(const RestoreCounts& c) {
  return L"\r\n\r\nRestored: " + std::to_wstring(c.restored) + L"\r\nSkipped: " + std::to_wstring(c.skipped) +
         L"\r\nFailed: " + std::to_wstring(c.failed);
}

}  // namespace

OverwritePolicy OverwritePolicyFromText(const std::wstring& text) {
  if (text == L"Always") return OverwritePolicy::Always;
  if (text == L"Newer") return OverwritePolicy::Newer;
  if (text == L"Prompt") return OverwritePolicy::Prompt;
  if (text == L"Never") return OverwritePolicy::Never;
  return OverwritePolicy::None;
}

void AddBackupColumns(ui::ListView& lstvZip) {
  lstvZip.AddColumn(L"Date", 2000);
  lstvZip.AddColumn(L"File Name", 2400);
  lstvZip.AddColumn(L"Bytes", 1200);
}

void ListBackups(ui::ListView& lstvZip, const std::wstring& folder) {
  lstvZip.BeginUpdate();
  for (const restore::ListedFile& f : restore::ListFolderFiles(folder, L"*.zip")) {
    int row = lstvZip.ListItems.Add(FormatGeneralDate(FileTimeToLocalSystemTime(f.modified)));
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

void RestoreSelectedBackup(ui::ListView& lstvZip, const std::wstring& backupFolder, OverwritePolicy policy,
                           ui::Form* owner, ui::CommandButton* cmdRestore) {
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (cmdRestore) cmdRestore->Enabled(false);
  std::wstring name = SelectedName(lstvZip);
  if (!name.empty()) {
    FinishBackupArchive();
    LastReplaceResponse() = 0;
    cUnZip m_cUnzip;
    RestoreSession session(owner);
    m_cUnzip.OverWritePrompt.Bind<&RestoreSession::m_cUnzip_OverWritePrompt>(&session);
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
    // is an error, never a success with nothing done.
    bool ok = m_cUnzip.DirectoryRead() && restore::IsBackupArchiveName(name);
    if (ok && m_cUnzip.FileCount() >= 1) ok = m_cUnzip.Unzip();
    if (ok)
      ui::Host().MsgBox(OwnerWindow(owner), kRestoreOk, ui::kAppTitle, MB_OK | MB_ICONINFORMATION);
    else
      ui::Host().MsgBox(OwnerWindow(owner), kRestoreError + CountsText(m_cUnzip.Counts()), ui::kAppTitle,
                        MB_OK | MB_ICONINFORMATION);
  }
  if (cmdRestore) cmdRestore->Enabled(true);
  SetCursor(before);
}
