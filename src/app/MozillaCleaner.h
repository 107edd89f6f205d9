#pragma once
// modMozilla: the file work of the six Firefox categories. Each category walks
// the current user's Firefox profiles folder once per file pattern and deletes
// the matching files outright: no deletion method, backup, exclusion list or
// found list is involved, no log line is written and the removal-failed flag is
// left alone. What goes is added to State().run.MozDeletedCount and
// MozDeletedBytes, which only the runs reset.
//
// The walk never enters a reparse point (junction, symbolic link, mount point)
// and never deletes through a name that leads to another file: under Wine a
// Unix symbolic link to a file looks like a plain file, and deleting it would
// remove its target. A profiles folder or walk folder that is not a full path
// is no folder at all, so an unset USERPROFILE cannot turn the walk loose on
// the root of the current drive.
#include <windows.h>

#include <optional>
#include <string>

enum class MozillaCategory { Cache, History, Downloads, Passwords, Forms, Cookies };

// The short Windows version name: "NT", "95", "98", "2K", "XP", "Vista",
// "Win7", or empty for any other version.
std::wstring GetOSName();

// Replaces the version record GetOSName reads (major, minor and platform id are
// used); nullopt returns to the system's own.
void SetOsVersionForTest(std::optional<OSVERSIONINFOW> version);

// The current user's Firefox profiles folder, ending in "\": USERPROFILE (NT
// family) or WINDIR (95/98) followed by "\Application Data\Mozilla\Firefox\Profiles\".
// Empty for a version without a name, and when the result is not a full path
// (the variable unset, empty or relative).
std::wstring GetFirefoxProfilesPath();

// Deletes every file matching `pattern` (platform wildcards, letter case
// ignored) in `folder` and in every folder below it, and counts each delete
// that succeeds. A folder that is not a full path is not walked.
void FindMozillaFiles(const std::wstring& folder, const std::wstring& pattern);

// The same walk, but a matching file is deleted only when it lies directly in a
// folder whose path ends in "\Cache\" (exact letter case).
void FindMozillaCacheFiles(const std::wstring& folder, const std::wstring& pattern);

// Cuts the text at its first NUL character; a text without one is returned as is.
std::wstring StripNulls(std::wstring text);

// One category's file work: for each of its patterns, in order, the profiles
// folder is worked out anew and walked (the cache category with the cache walk).
void CleanMozillaCategory(MozillaCategory category);
