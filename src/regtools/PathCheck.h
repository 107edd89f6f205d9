#pragma once
// The one path probe of the registry tools: whether the file or folder that
// registry data names is there, provably gone, or cannot be told; and where the
// program part of a command line ends.
#include <windows.h>

#include <functional>
#include <string>

namespace regtools {

enum class PathState {
  Exists,   // the platform finds it
  Missing,  // every form the data can take is definitely not there
  Unknown,  // anything else: not a full path, access denied, a drive not ready, a bad name...
};

// Looks one full path up once, in literal form. Only a definite "not found" on a
// fixed drive that is there now is Missing: on a drive letter that names no
// drive, a removable or network drive or a share, "not found" may only mean
// "not here at the moment".
PathState ProbePath(const std::wstring& path);

// How a program reads the key that holds the data: as a 64-bit program, as a
// 32-bit one (a Wow6432Node key), or both (a key the two views share).
enum class View { Native, Wow32, Both };

// What the data must name to count as present.
enum class Target {
  File,          // a file; a folder there proves nothing
  FileOrFolder,  // a file or a folder (folder values, path references)
};

struct Probe {
  PathState state = PathState::Unknown;
  // The full path the answer is about, as the platform would reach it (for an
  // entry of the 32-bit view, its system folder already mapped): the file that
  // exists, or the one found missing. Empty when Unknown.
  std::wstring file;
  // True when the data named the file by a bare name that was looked up (the
  // search path, App Paths): such a file is where a lookup led, not what the
  // entry names.
  bool searched = false;
  // True when `file` is the data's entire text, variables expanded and an
  // enclosing pair of quotes taken off, as it stands: no index, argument, list
  // part or trimming taken away, nothing looked up, and the same file for every
  // view that reads it.
  bool entire = false;
};

// The file that "delete the file also" may take for a probe: only the file the
// data's entire text names; none for a name found by a lookup, a program
// before its arguments, a file before its index, one part of a list (it may
// well be a system file that the entry merely mentions).
inline std::wstring FileToDelete(const Probe& probe) {
  return probe.entire && !probe.searched ? probe.file : std::wstring();
}

// Deletes the file a row names, through the file layer, only when it is a
// plain file reached through no link. True when it was deleted.
bool DeleteNamedFile(const std::wstring& fullPath);

// What registry data that may name a file or folder says, read the way the
// platform and the programs reading it would:
// - environment variables expanded (for the 32-bit view, the program-files
//   variables as a 32-bit program sees them); one that does not expand: Unknown;
// - data that starts with a quote: the quoted part; otherwise a ";" list is
//   tested part by part (missing only when every part is missing), and a part
//   as a command line: the whole text, and each prefix ending before a blank
//   as a file (a folder there is no program: that prefix is missing);
// - an icon index (",N", ",-N") and a type-library suffix ("\N") taken off;
// - trailing blanks and dots trimmed as the platform trims them;
// - a bare name found on the search path or under App Paths;
// - for the 32-bit view the system folder mapped to the 32-bit one, as the file
//   system does for a 32-bit program (its exempt folders stay where they are);
//   for a key both views share, Missing only when missing in both.
// Exists as soon as one form exists; Missing only when every form tested is
// definitely missing; Unknown for anything that is not a full path.
Probe ProbeRegistryPath(const std::wstring& data, View view, Target target);
inline Probe ProbeRegistryPath(const std::wstring& data, bool wow32 = false, Target target = Target::File) {
  return ProbeRegistryPath(data, wow32 ? View::Wow32 : View::Native, target);
}

// How programs read a key: a Wow6432Node key as 32-bit programs; a user's
// key, or a machine software key whose 32-bit twin is the very same key, by
// both; any other as 64-bit programs.
View ViewOfKey(HKEY root, const std::wstring& path);

// The text's environment variables expanded as the program that reads it sees
// them (`wow32`: a 32-bit program, whose program-files variables name the
// 32-bit folders).
std::wstring ExpandRegistryText(const std::wstring& text, bool wow32);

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
