#pragma once
// The operations of the options window's Backups tab on the backup archives:
// listing a folder's archives, deleting one, opening its contents window and
// restoring it under the overwrite policy, with the overwrite question.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/ListView.h"

namespace ui {
class Form;
}

// The tab's four policy options; None when the settings named none of them
// (a restore then replaces no existing file).
enum class OverwritePolicy { Always, Newer, Prompt, Never, None };

// "Always", "Newer", "Prompt", "Never" (exactly) and None for anything else.
OverwritePolicy OverwritePolicyFromText(const std::wstring& text);

// Adds the columns "Date", "File Name", "Bytes" to the tab's archive list.
void AddBackupColumns(ui::ListView& lstvZip);

// Fills the list with the "*.zip" files of the folder in the order the file
// system gives them: its date and time (BackupDateText), name, length in bytes.
// A missing folder leaves the list empty, without a message.
void ListBackups(ui::ListView& lstvZip, const std::wstring& folder);
// The whole date and time of an archive, in the locale's short date and time
// formats (seconds included: two archives of one minute differ by them).
std::wstring BackupDateText(const SYSTEMTIME& localTime);

// Deletes the selected archive (BackupFolder & its name) without asking; removes
// its row, or shows "File cannot be deleted". Nothing happens with no selection.
void DeleteSelectedBackup(ui::ListView& lstvZip, const std::wstring& backupFolder, ui::Form* owner);

// Shows the contents window of the selected archive modally; nothing with no selection.
void ViewSelectedBackup(ui::ListView& lstvZip, const std::wstring& backupFolder, ui::Form* owner);

// Restores the selected archive under its drive by the policy, with a progress
// window whose Cancel ends the restore after the current entry, then tells what
// happened (DescribeRestore). Nothing happens (no message) with no selection.
// `cmdRestore`, when given, is disabled while the restore runs.
void RestoreSelectedBackup(ui::ListView& lstvZip, const std::wstring& backupFolder, OverwritePolicy policy,
                           ui::Form* owner, ui::CommandButton* cmdRestore = nullptr);

// The overwrite question for one existing file, owned by `owner`; returns the
// replace answer (102 yes, 100 no, 103 yes to all, 104 no to all). Cancel, or
// the window closed, is "no to all": this and every later existing file stay.
int32_t AskOverwrite(const std::wstring& file, ui::Form* owner);

class cUnZip;
struct RestoreFailure;

// A restore's closing message: its first line says what happened ("Files
// restored successfully." only when every entry was restored or deliberately
// kept and the archive was whole), then the counts, then each failed entry with
// its reason (the first ones; moreDetails when the rest need the details list).
struct RestoreOutcome {
  std::wstring text;
  bool moreDetails = false;
};
RestoreOutcome DescribeRestore(const cUnZip& unzip);

// The details list of a restore's failures, modal over `owner`.
void ShowRestoreFailures(const std::vector<RestoreFailure>& failures, ui::Form* owner);

// Message texts.
inline constexpr const wchar_t* kRestoreOk = L"Files restored successfully.";
inline constexpr const wchar_t* kRestoreCancelled = L"The restore was cancelled.";
inline constexpr const wchar_t* kRestoreNothing = L"No file was restored.";
inline constexpr const wchar_t* kRestoreDamaged = L"The archive is damaged:";
inline constexpr const wchar_t* kRestoreRefused = L"The archive was not restored:";
inline constexpr const wchar_t* kShowAllFailures = L"Show the list of every file that was not restored?";
inline constexpr const wchar_t* kRestoreError = L"There was an error in restoring the files.";
inline constexpr const wchar_t* kDeleteError = L"File cannot be deleted";
