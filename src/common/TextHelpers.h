#pragma once
// Small pure helpers: byte-size text, NUL trimming, local file-time text, the
// general date text of the user's locale, and the found-folders ordering.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The one case-insensitive comparison of names, paths, keys and switches: ordinal,
// with the letter case folded the way the file system folds it (so "Cache" and
// "CACHE" are one name, and no locale rule joins or splits letters).
bool SameTextNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);
// Where `what` first occurs in `text` at or after `from`, compared as SameTextNoCase
// compares; npos when it does not. An empty `what` is found at `from`.
size_t FindNoCase(std::wstring_view text, std::wstring_view what, size_t from = 0);

// "1,023 Bytes", "1.50 KB", "1.00 MB", "1.00 GB" in the user's number format.
std::wstring FormatByteSize(double size, uint8_t decimals, bool withUnit);

// The part of the text before its first NUL; the whole text when it has none.
std::wstring TrimAtNull(const std::wstring& text);

// A FILETIME (UTC) as a SYSTEMTIME in local time; failures leave the fields zero.
SYSTEMTIME FileTimeToLocalSystemTime(const FILETIME& ft);

// "mm/dd/yyyy h:nn:ss AM/PM" with the user's date and time separators.
std::wstring FormatFileTime(const FILETIME& ft);

// A zero-terminated ANSI string at an address as text; empty for null.
std::wstring GetStringFromPointer(const char* address);

// The user's general date form: short date, a blank, long time; the time part
// is left out when it is exactly midnight.
std::wstring FormatGeneralDate(const SYSTEMTIME& st);

// Reads a date (and optional time) text in the user's locale format.
// False when the text is not a valid date.
bool ParseLocaleDate(const std::wstring& text, SYSTEMTIME& out);

// OLE automation dates (days since 1899-12-30, fraction = time of day).
double SystemTimeToOleDate(const SYSTEMTIME& st);
SYSTEMTIME OleDateToSystemTime(double date);

// Shortest decimal text of a number with at most `significant` digits, no
// trailing zeros, the user's decimal separator and no digit grouping.
std::wstring ShortestDecimalText(double value, int significant = 15);

// Diminishing-gap exchange passes (one forward and one backward pass per gap),
// yielding to the message loop as the passes go; ordinal text comparison.
// Arrays with more than 32,767 elements are left unchanged.
void SortArray(std::vector<std::wstring>& a);
void CompareSwap(std::vector<std::wstring>& a, int i, int j);
void SwapItems(std::vector<std::wstring>& a, int i, int j);
