#pragma once
// The file pattern of a plug-in file entry, matched against one entry name.
//
// "?" one character, "*" any run (also none), "#" one digit, "[list]" one
// character in the list (ranges such as a-z allowed), "[!list]" one character
// not in it; "*", "?", "#" and "[" inside brackets stand for themselves; every
// other character for itself. Both sides are compared lower-cased. The text
// "*.*" takes every name, also one without a dot.
//
// The match takes time linear in the name for a given pattern (a failed
// attempt goes back only to the last "*", never further) and allocates nothing.
#include <string_view>

namespace plugins {

// False when the pattern has a "[" without its closing "]".
bool IsValidFileSpec(std::wstring_view spec);

// True when the name matches; false for an invalid pattern.
bool FileSpecMatches(std::wstring_view spec, std::wstring_view name);

}  // namespace plugins
