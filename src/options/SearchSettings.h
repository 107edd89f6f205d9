#pragma once
// The Search tab's state and the search options file "srch.txt": five lines,
// fields separated by single blanks (drives; dead-link options; date filter;
// size filter; attribute filter).
#include <windows.h>

#include <string>
#include <vector>

struct SearchSettings {
  std::vector<std::wstring> drives;  // item texts: "C: Hard drive"
  std::vector<bool> selected;        // one per drive
  int fileReference = 0;             // check-box values
  int pathReference = 0;
  int dateReference = 0;
  SYSTEMTIME first{};                // dates only
  SYSTEMTIME second{};
  int sizeOn = 0;
  bool sizeEquals = false;
  bool sizeAtLeast = true;
  bool sizeAtMost = false;
  std::wstring sizeText = L"1000";
  int readOnly = 1;
  int hidden = 1;
  int system = 1;
};

// The drive item text of a drive root: "C:" upper-cased, a blank, its type name.
std::wstring DriveItemText(const std::wstring& root);

// The tab's state at opening: every drive listed (the Windows drive selected
// when there is no "srch.txt"), then the file read over the initial state.
// A field that cannot be read keeps its initial state; the others are read.
SearchSettings LoadSearchSettings();
// Reads the file's lines over `s` (drives must already be listed).
void ApplySearchLines(const std::vector<std::wstring>& lines, SearchSettings& s);

// The five lines the file holds for the state (without line ends).
std::vector<std::wstring> SearchFileLines(const SearchSettings& s);
// Rewrites "srch.txt" whole. False on failure.
bool SaveSearchSettings(const SearchSettings& s);

// A date as the file holds it: the user's day, month and year order with the
// user's date separator, digits only and never a blank, so the same user's
// locale reads it back whatever its short-date format.
std::wstring SearchDateText(const SYSTEMTIME& date, LCID locale = LOCALE_USER_DEFAULT);

// True when the size text is a whole number of KB (digits only, 0 to 2147483647).
bool IsWholeSizeText(const std::wstring& text);
inline constexpr wchar_t kSizeMessage[] = L"Please enter the size as a whole number of KB.";
