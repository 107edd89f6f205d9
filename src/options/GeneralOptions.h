#pragma once
// The "General" section of "settings.ini" and the Start-with-Windows value,
// as a plain model the options window shows and saves.
#include <windows.h>

#include <cstdint>
#include <string>

struct GeneralOptions {
  bool startWithWindows = false;
  int startupClean = 0;   // check-box values 0, 1 or 2
  int autoClean = 0;
  int hm = 1;             // 0 minutes, 1 hours
  int duration = 1;       // 1 to 60
  wchar_t delMethod = L'D';  // R recycle bin, D delete, W wipe, B zip backup
  int extraS = 0;
  int rename = 0;
  int protect1 = 0;
  int protect2 = 0;
  int tipBox = 1;
};

// The Run key under HKEY_CURRENT_USER and the program's value name in it.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValueName[] = L"Sweepora";

// Each key is read on its own: a key that is missing or does not fit its
// control takes that key's default and leaves the others alone. Any DelMethod
// other than R, D and W reads as the zip method B.
GeneralOptions LoadGeneralOptions();

// Writes the keys in their fixed order and sets or removes the Run value.
// False when a settings key could not be written.
bool SaveGeneralOptions(const GeneralOptions& options);

// True when the Run value exists, whatever its type or length.
bool StartWithWindowsValueExists();
// The Run value's text: the program's full path in double quotes, then " -S".
std::wstring StartWithWindowsCommand();
// Writes (creating the Run key when needed) or deletes the Run value. False on failure.
bool SetStartWithWindows(bool on);

// The program's DeleteMethod for a DelMethod letter: R 2, D 1, W 3, anything else 4.
uint8_t DeleteMethodForLetter(wchar_t letter);
// The automatic-cleaning interval in minutes.
int AutoCleanMinutesFor(int duration, int hm);
