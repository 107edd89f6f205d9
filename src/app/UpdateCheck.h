#pragma once
// The update check: fetch the latest version's text from the update server,
// compare it with the installed version number by number, and name the page
// the Updates page shows. The server's address and the expected publisher of
// the installer are settings ([Updates] Server and Publisher).
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/HttpClient.h"


inline constexpr const wchar_t* kDefaultUpdateServer = L"http://www.quorvent.com";
inline constexpr const wchar_t* kDefaultUpdatePublisher = L"Quorvent";

inline constexpr const wchar_t* kLatestVersionPath = L"/updates/swpr/latest.txt";
inline constexpr const wchar_t* kNewerPagePath = L"/updates/swpr/update_v6.htm";
inline constexpr const wchar_t* kBetaPagePath = L"/updates/swpr/beta.htm";
inline constexpr const wchar_t* kNoUpdatePagePath = L"/updates/swpr/noupdate_v6.htm";
inline constexpr const wchar_t* kInstallerPath = L"/swora.exe";
inline constexpr const wchar_t* kUpdateInfoPagePath = L"/swora_info.htm";

// "[Updates] Server" without trailing "/" (blanks trimmed), or the default.
std::wstring UpdateServer();
// "[Updates] Publisher", or the default.
std::wstring UpdatePublisher();
// The server's address followed by a path that starts with "/".
std::wstring UpdateUrl(const wchar_t* path);

// A dotted version of one to four fields of decimal digits ("6.0.1", "7");
// nothing for any other text (blanks, a line break or a letter inside, an
// empty field).
std::optional<std::vector<unsigned>> ParseVersion(const std::wstring& text);
// Compares field by field; a missing field counts as 0. <0, 0 or >0.
int CompareVersions(const std::vector<unsigned>& a, const std::vector<unsigned>& b);

enum class UpdateOutcome { Newer, Same, Older, Failed };

struct UpdateCheckResult {
  UpdateOutcome outcome = UpdateOutcome::Failed;
  std::wstring latest;   // the version text as read (trimmed), when it was one
  std::wstring message;  // for Failed: the whole text of the message box
};

// The message of a check that could not use the server, with the cause (a
// sentence in plain words) on a line of its own when there is one.
std::wstring UnreachableMessage(const std::wstring& cause = {});

// Time limits: the check must be over within 30 s of its start and the
// download within 15 minutes; no wait for the server, from connecting to each
// piece of the body, lasts longer than 20 s.
HttpLimits UpdateCheckLimits();
HttpLimits UpdateDownloadLimits();
// Tests shorten the limits; nothing restores the usual ones.
void SetUpdateLimitsForTest(std::optional<HttpLimits> check, std::optional<HttpLimits> download);

// Judges what the server answered for the version file: status, body (bytes,
// ANSI or UTF-8 digits) against the installed version text.
UpdateCheckResult JudgeVersionAnswer(DWORD status, const std::string& body, const std::wstring& installed);

// The blocking check (runs off the user-interface thread): fetch and judge.
UpdateCheckResult RunUpdateCheck(HttpGet& http, const std::wstring& installed);

// The page the embedded browser shows for an outcome (empty for Failed).
std::wstring UpdatePageFor(UpdateOutcome outcome);
// Fetches the body of an update page (at most 1 MB) for a view that shows its
// text: nothing in it is run. False, with the reason in plain words, when the
// server could not be used or answered with anything but 200.
bool FetchUpdatePage(HttpGet& http, const std::wstring& url, std::string& body, std::wstring& error);
