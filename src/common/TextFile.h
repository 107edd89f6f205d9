#pragma once
// Text files of the program folder: the system's ANSI code page, CR LF line ends.
#include <string>
#include <vector>

std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const std::string& bytes);

// Reads the whole file and splits it into lines at CR LF (a lone CR or LF also
// ends a line, so files edited elsewhere still read). A final line end adds no
// empty line. False when the file cannot be opened or read.
bool ReadAnsiLines(const std::wstring& path, std::vector<std::wstring>& lines);

// Replaces the file's content with the text in the ANSI code page. False on failure.
bool WriteAnsiFile(const std::wstring& path, const std::wstring& text);

// True for an existing file or folder.
bool PathExists(const std::wstring& path);

// Length in bytes of an existing file; -1 when it cannot be read.
long long FileLength(const std::wstring& path);
