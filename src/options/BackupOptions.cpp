/*
 * Reads and writes the two keys of the Backup section, giving the program's Backup folder and
 * "Always" as the values to use when a key is absent.
 */
#include "options/BackupOptions.h"

#include "common/Settings.h"
#include "common/AppEnv.h"

std::wstring DefaultBackupFolder() { return AppPath() + L"\\Backup\\"; }

BackupOptions LoadBackupSettings() {
  BackupOptions o;
  o.path = ReadSetting(L"Backup", L"Path", DefaultBackupFolder());
  o.method = ReadSetting(L"Backup", L"Method", L"Always");
  return o;
}

bool SaveBackupSettings(const BackupOptions& o) {
  bool ok = WriteSetting(L"Backup", L"Path", o.path);
  // Both keys are written even when the first write fails, and the result is false if either write
  // failed.
  return WriteSetting(L"Backup", L"Method", o.method) && ok;
}
