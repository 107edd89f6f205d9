#pragma once
// The records of an Internet Explorer cookie text file.
#include <string>
#include <vector>

struct CookieRecord {
  std::wstring name;    // line 1
  std::wstring value;   // line 2
  std::wstring domain;  // line 3: host and path
  std::wstring secure;  // line 4 as "False" (0), "True" (1), or empty for anything else
  std::wstring source;  // the record's lines, joined by CR LF
};

// Splits the file's text into records at the lines that hold only "*" (lines
// end in LF or CR LF), so a "*" inside a value never splits a record. The lines
// after the last "*" line make one more record. A record is kept when its
// third line (the domain) is not empty; a record cut short keeps what it has.
// The records come in the file's order.
std::vector<CookieRecord> ParseCookieText(const std::wstring& text);

// Reads a cookie file (ANSI text) and parses it; a missing or unreadable file
// has no records.
std::vector<CookieRecord> ReadCookieFile(const std::wstring& path);
