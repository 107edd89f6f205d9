#pragma once
// The unnecessary-file types ("UNFI.txt", default "DefUNFI.txt"): one line per
// type, three fields separated by the character of code 1: "1" or "0" for
// ticked, the pattern, the description.
#include <string>
#include <unordered_set>
#include <vector>

struct UnnecessaryType {
  std::wstring pattern;      // the list's key
  std::wstring description;
  bool ticked = true;
};

// The key a pattern is looked up by: upper-cased, so *.tmp and *.TMP are one type.
std::wstring UnnecessaryTypeKey(const std::wstring& pattern);

// "UNFI.txt", else "DefUNFI.txt", else nothing. Lines without the separator are
// skipped; a line with fewer than three fields, a first field that is not a
// number, or a pattern already loaded ends the loading (what came before stays).
// `damaged`, when given, says whether "UNFI.txt" itself ended the loading early.
std::vector<UnnecessaryType> LoadUnnecessaryFileTypes(bool* damaged = nullptr);
// Writes the types in the given order, replacing "UNFI.txt". False on failure.
bool SaveUnnecessaryFileTypes(const std::vector<UnnecessaryType>& types);
// The file's text for the types (each line ending in CR LF).
std::wstring UnnecessaryTypesText(const std::vector<UnnecessaryType>& types);

// Checks a type the user asks to add. Returns the message to show, or an empty
// text when the type may be added. `keys` holds the keys already in the list.
std::wstring CheckNewUnnecessaryType(const std::wstring& pattern, const std::wstring& description,
                                     const std::unordered_set<std::wstring>& keys);

inline constexpr wchar_t kTypeFormatMessage[] = L"Please enter the file type in format\t.log .bak etc";
inline constexpr wchar_t kTypeExistsMessage[] = L"File Type already exists in the list.";

// The type text Browse makes of a chosen file: "*" and the name's last "." with
// what follows ("report.old.bak" gives "*.bak"); empty for a name without ".".
std::wstring TypeFromChosenFile(const std::wstring& chosenPath);
