#pragma once
// Whether a path named in the registry is really gone, and where the program
// part of a command line ends.
#include <windows.h>

#include <functional>
#include <string>

namespace regtools {

enum class PathState {
  Present,  // the platform finds it
  Missing,  // the platform says "not found" or "path not found"
  Unknown,  // anything else: access denied, a drive not ready, a bad name...
};

// Looks the path up once (literal form for a full path, so long paths and
// trailing dots are taken as written). Only a definite "not found" is Missing.
PathState ProbePath(const std::wstring& path);

// True for a path on a removable, optical or network drive, or a UNC path:
// a file there may only be out of reach at the moment.
bool OnRemovableOrRemoteDrive(const std::wstring& path);

// The state of the path part of registry data that may be a command line:
// data in double quotes is tested up to its closing quote; otherwise the whole
// text and then each prefix that ends before a blank, longest first, and the
// first one that exists makes the data present. Data for which no prefix is
// present is missing only when every prefix tested was definitely missing.
PathState ProbeCommandPath(const std::wstring& data);

// A command line split into program and parameters, for starting it without
// a command interpreter.
struct CommandSplit {
  std::wstring program;     // full path of the program to start; empty: nothing to start
  std::wstring parameters;  // the rest of the line, leading blanks removed
};

// A quoted program ends at its closing quote. An unquoted line is cut at the
// longest prefix ending before a blank (or the whole line) that names an
// existing file: a full path as it stands, a bare name through the search
// path (so "rundll32.exe x.dll,Entry" and "MsiExec.exe /X{...}" work).
// `findFile` resolves a candidate to a full path or returns empty.
CommandSplit SplitCommandLine(const std::wstring& line,
                              const std::function<std::wstring(const std::wstring&)>& findFile);
// The real lookup: an existing file (not a folder) for a full path, or
// SearchPathW (with ".exe" added when the name has no extension) for a bare name.
std::wstring FindProgramFile(const std::wstring& candidate);

}  // namespace regtools
