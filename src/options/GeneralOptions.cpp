#include "options/GeneralOptions.h"

#include "common/Settings.h"
#include "common/AppEnv.h"
#include "common/RegistryHelpers.h"

namespace {
constexpr wchar_t kSection[] = L"General";

// A key read as a whole number within [low, high]; its default otherwise.
int ReadRanged(const wchar_t* key, int low, int high, int defaultValue) {
  long long v = ReadSettingNumber(kSection, key, defaultValue);
  return v >= low && v <= high ? static_cast<int>(v) : defaultValue;
}

int ReadCheck(const wchar_t* key, int defaultValue) { return ReadRanged(key, 0, 2, defaultValue); }

// The folder as a full path with long names, so the Run value starts the
// program whatever the current folder and however the folder was reached.
std::wstring FullProgramFolder() {
  std::wstring folder = AppPath();
  wchar_t buf[32768];
  DWORD n = GetFullPathNameW(folder.c_str(), 32768, buf, nullptr);
  if (n > 0 && n < 32768) folder.assign(buf, n);
  // Long names are asked for only under 1,000 characters: Wine copies the
  // path into a fixed buffer of its own without a length check and crashes on
  // a longer one. A folder that deep is kept as it is.
  if (folder.size() < 1000) {
    n = GetLongPathNameW(folder.c_str(), buf, 32768);
    if (n > 0 && n < 32768) folder.assign(buf, n);
  }
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return folder;
}
}  // namespace

uint8_t DeleteMethodForLetter(wchar_t letter) {
  switch (letter) {
    case L'R': return 2;
    case L'D': return 1;
    case L'W': return 3;
    default: return 4;
  }
}

int AutoCleanMinutesFor(int duration, int hm) { return hm == 1 ? duration * 60 : duration; }

bool StartWithWindowsValueExists() { return reg::ValueType(HKEY_CURRENT_USER, kRunKey, kRunValueName) != REG_NONE; }

std::wstring StartWithWindowsCommand() {
  std::wstring folder = FullProgramFolder();
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return L"\"" + folder + L"sweepora.exe\" -S";
}

bool SetStartWithWindows(bool on) {
  if (!on) return reg::DeleteValue(HKEY_CURRENT_USER, kRunKey, kRunValueName);
  return reg::WriteText(HKEY_CURRENT_USER, kRunKey, kRunValueName, StartWithWindowsCommand());
}

GeneralOptions LoadGeneralOptions() {
  GeneralOptions o;
  o.startWithWindows = StartWithWindowsValueExists();
  o.startupClean = ReadCheck(L"StartupClean", 0);
  o.autoClean = ReadCheck(L"AutoClean", 0);
  o.duration = ReadRanged(L"Duration", 1, 60, 1);
  o.hm = ReadRanged(L"HM", 0, 1, 1);
  std::wstring method = ReadSetting(kSection, L"DelMethod", L"D");
  o.delMethod = method == L"R" ? L'R' : method == L"D" ? L'D' : method == L"W" ? L'W' : L'B';
  o.extraS = ReadCheck(L"ExtraS", 0);
  o.rename = ReadCheck(L"Rename", 0);
  o.protect1 = ReadCheck(L"Protect1", 0);
  o.protect2 = ReadCheck(L"Protect2", 0);
  o.tipBox = ReadCheck(L"TipBox", 1);
  return o;
}

bool SaveGeneralOptions(const GeneralOptions& o) {
  SetStartWithWindows(o.startWithWindows);  // registry writes report nothing
  bool ok = true;
  auto put = [&](const wchar_t* key, const std::wstring& value) { ok = WriteSetting(kSection, key, value) && ok; };
  put(L"StartupClean", std::to_wstring(o.startupClean));
  put(L"AutoClean", std::to_wstring(o.autoClean));
  put(L"HM", std::to_wstring(o.hm));
  put(L"Duration", std::to_wstring(o.duration));
  put(L"DelMethod", std::wstring(1, o.delMethod));
  put(L"ExtraS", std::to_wstring(o.extraS));
  put(L"Rename", std::to_wstring(o.rename));
  put(L"Protect1", std::to_wstring(o.protect1));
  put(L"Protect2", std::to_wstring(o.protect2));
  put(L"TipBox", std::to_wstring(o.tipBox));
  return ok;
}
