#pragma once
// Text files of the program folder: the system's ANSI code page, CR LF line ends.
#include <functional>
#include <string>
#include <vector>

std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const std::string& bytes);

// The one reader of the program's own text files (lists, tips, plug-ins and the
// ini files they edit, srch.txt): decoded in the ANSI code page, split at CR LF;
// a lone CR or LF also ends a line, so files edited elsewhere still read. Blank
// lines are kept; a final line without a line end is a line, and a final line
// end adds no empty line. False when the file cannot be opened, a read fails or
// a line is longer than any path (32,767 characters): the caller says so,
// instead of taking it for an empty file.

// Hands each line to `onLine` until it returns false. The file is read in
// chunks, so a huge or binary file costs no more memory than its longest line,
// and reading ends as soon as the caller has what it needs. On a read failure
// the lines handed over before it stay with the caller.
bool ReadAnsiLines(const std::wstring& path, const std::function<bool(std::wstring&& line)>& onLine);

// As above, but a line longer than any path does not end the read: `onTooLong`
// is called in its place (so a caller counting lines keeps count) and the
// lines after it are read. For files whose lines stand each on their own.
bool ReadAnsiLinesSkippingLong(const std::wstring& path, const std::function<bool(std::wstring&& line)>& onLine,
                               const std::function<void()>& onTooLong);

// Every line of the file; empty on failure.
bool ReadAnsiLines(const std::wstring& path, std::vector<std::wstring>& lines);

// Replaces the file's content with the text in the ANSI code page. False on failure.
bool WriteAnsiFile(const std::wstring& path, const std::wstring& text);

// True for an existing file or folder.
bool PathExists(const std::wstring& path);

// Length in bytes of an existing file; -1 when it cannot be read.
long long FileLength(const std::wstring& path);

// Reads a page for a view that shows its text: a local file by its full path
// (or a "file:" address), at most 4 MB of it. False, with the reason in words,
// for a file that cannot be read and for any other kind of address (a web page
// is fetched only by the code that knows its server).
bool ReadLocalPage(const std::wstring& address, std::string& bytes, std::wstring& why);
