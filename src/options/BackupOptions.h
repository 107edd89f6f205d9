#pragma once
// The "Backup" section of "settings.ini": the backup folder and the restore's
// overwrite method.
#include <string>

struct BackupOptions {
  std::wstring path;              // as typed or chosen, not normalised
  std::wstring method = L"Always";  // "Always", "Newer", "Prompt", "Never", or anything else read
};

// The default folder when "Path" is missing: the program folder & "\Backup\".
std::wstring DefaultBackupFolder();
BackupOptions LoadBackupSettings();
// False when a key could not be written.
bool SaveBackupSettings(const BackupOptions& options);
