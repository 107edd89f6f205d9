/*
 * Formats numbers, byte sizes and dates for the user's locale, converts between FILETIME,
 * SYSTEMTIME and OLE dates, and provides case-insensitive compare and search helpers plus a string
 * sort. Number text is built in two stages. RoundedDigits turns a double into exact plain digits,
 * then GetNumberFormatW lays them out with the locale's separators, grouping and negative form,
 * read through LocaleText, LocaleNumber and LocaleGrouping. SortArray yields through ui::DoEvents
 * between comparisons, so CompareSwap and SwapItems check both positions on every call.
 */
#include "common/TextHelpers.h"

#include <oleauto.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "ui/UiHost.h"

namespace {

std::wstring LocaleText(LCTYPE type, const wchar_t* fallback) {
  wchar_t buf[32] = {};
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 32);
  // The count includes the terminator, so 1 or less means nothing was read and the fallback is
  // used. Text longer than 31 characters fails the call and also falls back.
  if (n <= 1) return fallback;
  return std::wstring(buf, n - 1);
}

UINT LocaleNumber(LCTYPE type, UINT fallback) {
  DWORD value = 0;
  // With LOCALE_RETURN_NUMBER the buffer is the DWORD itself, and its size is given in wide
  // characters (two).
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value),
                      sizeof value / sizeof(wchar_t)))
    return fallback;
  return value;
}

// LOCALE_SGROUPING ("3;0", "3;2;0", "3") in the NUMBERFMT form (3, 32, 30).
UINT LocaleGrouping() {
  std::wstring g = LocaleText(LOCALE_SGROUPING, L"3;0");
  std::wstring digits;
  for (wchar_t c : g)
    if (c >= L'0' && c <= L'9') digits.push_back(c);
  // A trailing ";0" means "repeat the last group"; without it the last group
  // is not repeated, which NUMBERFMT writes as a trailing 0.
  if (g.size() >= 2 && g.compare(g.size() - 2, 2, L";0") == 0)
    digits.pop_back();
  else
    digits.push_back(L'0');
  UINT value = 0;
  // The kept digits are read as one decimal number. For example, "3;2;0" keeps "32" and gives 32,
  // while "3" becomes "30" and gives 30.
  for (wchar_t c : digits) value = value * 10 + (c - L'0');
  return value;
}

// The number as plain digits ("-1234.57"), rounded to `decimals` places with
// halves away from zero. The double is expanded exactly first, so a value such
// as 1.125 rounds up on its true digits rather than on a binary approximation.
std::wstring RoundedDigits(double value, int decimals) {
  char buf[1600];
  if (!std::isfinite(value)) {
    // Infinity and NaN come back as to_chars text and are never rounded.
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::wstring(buf, res.ptr);
  }
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);
  // 1074 fractional digits hold every double exactly.
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 1074);
  std::string exact(buf, res.ptr);
  size_t point = exact.find('.');
  std::string intPart = exact.substr(0, point);
  std::string frac = point == std::string::npos ? std::string() : exact.substr(point + 1);
  // The fraction is padded or cut to one digit past the kept places, and that digit alone decides
  // rounding. For 1.125 with 2 decimals, frac is "125", the '5' rounds "112" up to "113", and the
  // result is "1.13".
  frac.resize(static_cast<size_t>(decimals) + 1, '0');
  bool roundUp = frac[decimals] >= '5';
  std::string digits = intPart + frac.substr(0, decimals);
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0)
      ++digits[i];
    else
      digits.insert(digits.begin(), '1');
  }
  size_t intLen = digits.size() - decimals;
  std::wstring out;
  // A value that rounds to zero loses its minus sign: -0.001 with 2 decimals gives "0.00".
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  if (negative && !zero) out.push_back(L'-');
  out.append(digits.begin(), digits.begin() + intLen);
  if (decimals > 0) {
    out.push_back(L'.');
    out.append(digits.begin() + intLen, digits.end());
  }
  return out;
}

std::wstring FormatNumber(double value, int decimals) {
  std::wstring digits = RoundedDigits(value, decimals);
  std::wstring decimalSep = LocaleText(LOCALE_SDECIMAL, L".");
  std::wstring thousandSep = LocaleText(LOCALE_STHOUSAND, L",");
  NUMBERFMTW fmt{};
  // The digits already carry exactly this many decimals, so GetNumberFormatW only lays them out.
  fmt.NumDigits = static_cast<UINT>(decimals);
  fmt.LeadingZero = LocaleNumber(LOCALE_ILZERO, 1);
  fmt.Grouping = LocaleGrouping();
  fmt.lpDecimalSep = decimalSep.data();
  fmt.lpThousandSep = thousandSep.data();
  fmt.NegativeOrder = LocaleNumber(LOCALE_INEGNUMBER, 1);
  wchar_t out[512];
  int n = GetNumberFormatW(LOCALE_USER_DEFAULT, 0, digits.c_str(), &fmt, out, 512);
  // When the locale formatting fails, the plain digits with "." are returned.
  if (n <= 1) return digits;
  return std::wstring(out, n - 1);
}

}  // namespace

std::wstring FormatByteSize(double size, uint8_t decimals, bool withUnit) {
  double value = 0;
  int digits = decimals;
  const wchar_t* unit = nullptr;
  // Sizes up to 1023 are shown in bytes with no decimals. Larger ones are divided into KB, MB or
  // GB and keep the requested decimals: 1536 with 2 decimals gives 1.50 KB in the locale's form.
  if (size >= 0 && size <= 1023) {
    value = size;
    digits = 0;
    unit = L" Bytes";
  } else if (size >= 1024 && size <= 1048575) {
    value = size / 1024;
    unit = L" KB";
  } else if (size >= 1048576 && size <= 1073741823) {
    value = size / 1048576;
    unit = L" MB";
  } else {
    value = size / 1073741824;
    unit = L" GB";
  }
  std::wstring text = FormatNumber(value, digits);
  if (withUnit) text += unit;
  return text;
}

std::wstring TrimAtNull(const std::wstring& text) {
  size_t nul = text.find(L'\0');
  return nul == std::wstring::npos ? text : text.substr(0, nul);
}

SYSTEMTIME FileTimeToLocalSystemTime(const FILETIME& ft) {
  SYSTEMTIME st{};
  FILETIME local{};
  // Either conversion failing gives an all-zero SYSTEMTIME.
  if (!FileTimeToLocalFileTime(&ft, &local)) return SYSTEMTIME{};
  if (!FileTimeToSystemTime(&local, &st)) return SYSTEMTIME{};
  return st;
}

std::wstring FormatFileTime(const FILETIME& ft) {
  SYSTEMTIME st = FileTimeToLocalSystemTime(ft);
  std::wstring dateSep = LocaleText(LOCALE_SDATE, L"/");
  std::wstring timeSep = LocaleText(LOCALE_STIME, L":");
  // Hour 0 shows as 12 AM and hour 13 as 1 PM. The order month, day, year is fixed; only the
  // separators come from the locale.
  int hour12 = st.wHour % 12;
  if (hour12 == 0) hour12 = 12;
  wchar_t buf[96];
  swprintf(buf, 96, L"%02u%ls%02u%ls%04u %d%ls%02u%ls%02u %ls", st.wMonth, dateSep.c_str(), st.wDay, dateSep.c_str(),
           st.wYear, hour12, timeSep.c_str(), st.wMinute, timeSep.c_str(), st.wSecond,
           st.wHour < 12 ? L"AM" : L"PM");
  return buf;
}

std::wstring GetStringFromPointer(const char* address) {
  if (!address) return {};
  // A null or empty string gives empty text without calling the converter.
  int len = lstrlenA(address);
  if (len <= 0) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, address, len, nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, address, len, out.data(), n);
  return out;
}

std::wstring FormatGeneralDate(const SYSTEMTIME& st) {
  wchar_t buf[128];
  std::wstring text;
  int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, 128);
  if (n > 1) text.assign(buf, n - 1);
  // A time of exactly midnight shows the date alone.
  if (st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0) return text;
  n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, 128);
  if (n > 1) {
    text += L' ';
    text.append(buf, n - 1);
  }
  return text;
}

bool ParseLocaleDate(const std::wstring& text, SYSTEMTIME& out) {
  DATE date = 0;
  // The text is parsed by the locale's own date conventions.
  if (FAILED(VarDateFromStr(const_cast<LPOLESTR>(text.c_str()), LOCALE_USER_DEFAULT, 0, &date))) return false;
  SYSTEMTIME st{};
  if (!VariantTimeToSystemTime(date, &st)) return false;
  out = st;
  return true;
}

double SystemTimeToOleDate(const SYSTEMTIME& st) {
  double date = 0;
  // A time that cannot be converted gives 0.
  if (!SystemTimeToVariantTime(const_cast<SYSTEMTIME*>(&st), &date)) return 0;
  return date;
}

SYSTEMTIME OleDateToSystemTime(double date) {
  SYSTEMTIME st{};
  if (!VariantTimeToSystemTime(date, &st)) return SYSTEMTIME{};
  return st;
}

std::wstring ShortestDecimalText(double value, int significant) {
  if (!std::isfinite(value)) return RoundedDigits(value, 0);
  if (value == 0) return L"0";
  // The count is held to 1 through 17 digits.
  if (significant < 1) significant = 1;
  if (significant > 17) significant = 17;
  // Scientific form rounds to the significant digits (carrying into the
  // exponent where needed: 999.99996 to seven digits is 1.000000e+03).
  char buf[64];
  // Scientific form with significant - 1 decimals rounds to exactly that many digits. For
  // 0.00012345 at 3 digits it gives "1.23e-04": digits "123", exponent -4, pointPos -3, and the
  // result is "0.000123".
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
  std::string sci(buf, res.ptr);
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  size_t e = sci.find('e');
  int exponent = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::wstring sep = LocaleText(LOCALE_SDECIMAL, L".");
  int pointPos = exponent + 1;  // digits before the decimal separator
  int count = static_cast<int>(digits.size());
  std::wstring out;
  if (negative) out.push_back(L'-');
  if (pointPos <= 0) {
    out += L"0";
    out += sep;
    out.append(static_cast<size_t>(-pointPos), L'0');
    out.append(digits.begin(), digits.end());
  } else if (pointPos >= count) {
    out.append(digits.begin(), digits.end());
    out.append(static_cast<size_t>(pointPos - count), L'0');
  } else {
    out.append(digits.begin(), digits.begin() + pointPos);
    out += sep;
    out.append(digits.begin() + pointPos, digits.end());
  }
  return out;
}

void SortArray(std::vector<std::wstring>& a) {
  // Positions are 16-bit: an array whose positions do not fit is left alone.
  if (a.size() > 32767) return;
  int lo = 0;
  int hi = static_cast<int>(a.size()) - 1;
  if (hi < 0) return;
  // The gap halves from half the length down to 1. At each gap a forward pass and then a backward
  // pass compare items that gap apart.
  for (int gap = (hi - lo + 1) / 2; gap >= 1; gap /= 2) {
    ui::DoEvents();
    for (int i = lo; i <= hi - gap; ++i) {
      ui::DoEvents();
      CompareSwap(a, i, i + gap);
    }
    for (int i = hi - gap; i >= lo; --i) {
      ui::DoEvents();
      CompareSwap(a, i, i + gap);
    }
  }
}

void CompareSwap(std::vector<std::wstring>& a, int i, int j) {
  // The sort yields between comparisons; positions that no longer exist are
  // passed over instead of read.
  if (i < 0 || j < 0 || static_cast<size_t>(i) >= a.size() || static_cast<size_t>(j) >= a.size()) return;
  // Ordering is std::wstring's own: by code unit and case-sensitive.
  if (a[j] < a[i]) SwapItems(a, i, j);
}

void SwapItems(std::vector<std::wstring>& a, int i, int j) {
  if (i < 0 || j < 0 || static_cast<size_t>(i) >= a.size() || static_cast<size_t>(j) >= a.size()) return;
  std::wstring tmp = std::move(a[i]);
  a[i] = std::move(a[j]);
  a[j] = std::move(tmp);
}

bool SameTextNoCase(std::wstring_view a, std::wstring_view b) {
  // Different lengths never match here, so CompareStringOrdinal is only reached for equal lengths.
  // Two empty views are equal without calling it.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && SameTextNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && SameTextNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// A start past the end finds nothing, and an empty search text is found at the start position
// itself. Each position is compared in turn, ignoring case.
size_t FindNoCase(std::wstring_view text, std::wstring_view what, size_t from) {
  if (from > text.size()) return std::wstring_view::npos;
  if (what.empty()) return from;
  for (size_t i = from; i + what.size() <= text.size(); ++i)
    if (SameTextNoCase(text.substr(i, what.size()), what)) return i;
  return std::wstring_view::npos;
}
