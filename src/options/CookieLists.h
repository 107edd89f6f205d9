#pragma once
// The Cookies tab's two lists: the current user's cookie files, and the keep
// list stored in "ck.txt" (one line: each kept cookie's full path followed by
// the character of code 1).
#include <string>
#include <vector>

struct CookieFileRow {
  std::wstring name;   // file name
  std::wstring bytes;  // size as plain digits
  std::wstring date;   // last-modified date and time in the user's format
  std::wstring path;   // folder part, ending in "\"
};

struct KeptCookie {
  std::wstring name;  // the keep list's key
  std::wstring path;  // folder part, ending in "\" (may be empty)
};

// Splits a full path into its folder part (up to and including the last "\")
// and its name.
KeptCookie SplitCookiePath(const std::wstring& fullPath);

// The keep list of "ck.txt"; empty without the file or without a separator.
// A name that occurs twice ends the reading at its second occurrence.
// `damaged`, when given, says whether the reading ended early or text stood
// after the last separator (lines that are no entry of the list).
std::vector<KeptCookie> LoadKeepCookies(bool* damaged = nullptr);
// The line "ck.txt" holds for the list (with its CR LF).
std::wstring KeepCookiesText(const std::vector<KeptCookie>& kept);
// Writes "ck.txt" through a replacing file, or deletes it when the list is
// empty. False when the file could not be written or deleted.
bool SaveKeepCookies(const std::vector<KeptCookie>& kept);

// The user's cookie folder from the shell folders, with a final "\"; empty
// when the value is missing or the folder does not exist.
std::wstring CookieFolder();
// Every "*.txt" file in the folder and below, sorted by name as the Cookies
// tab's list sorts a column (the user's text order, letter case ignored; equal
// names in the walk's order), so the list takes the rows in order and never
// sorts them itself. Size and date are the listing's own.
std::vector<CookieFileRow> ListCookieFiles(const std::wstring& folder);
// Sorts rows by name in that order.
void SortCookieRowsByName(std::vector<CookieFileRow>& rows);
