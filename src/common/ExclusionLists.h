#pragma once
// The user lists the scans consult (ignored file names, ignored extensions,
// excluded folders, unnecessary-file patterns) and the search options, loaded
// from the program folder into State().lists, and the four tests over them.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Loaders, called in this order when the main window loads and after the
// options window closes. Each empties its list first; a missing file is not an
// error; a damaged file keeps what was read before the damage; a plain list that
// exists but cannot be read is empty and protects everything (UnreadableLists).
void LoadIgnoredFiles();         // "IFI.txt", else "DefIFI.txt"
void LoadExcludedFolders();      // "UDIFO.txt"
void LoadIgnoredExtensions();    // "IE.txt", else "DefIE.txt"
void LoadUnnecessaryPatterns();  // ticked lines of "UNFI.txt", else of "DefUNFI.txt"
void LoadSearchOptions();        // lines 2 to 5 of "srch.txt"; a damaged field takes its own default

// A list file that exists but cannot be read (locked, no access, a folder in
// its place) protects everything until a later load reads it: the test over it
// answers true for every name. These are the paths of such files.
std::vector<std::wstring> UnreadableLists();

// True when an entry equals the whole name, letter case ignored.
bool IsIgnoredFile(std::wstring_view name);
// True when an entry equals the text after the name's last ".", letter case
// ignored; a name without "." is never ignored this way.
bool IsIgnoredExtension(std::wstring_view name);
// True when an entry occurs anywhere inside the path, letter case ignored.
bool IsExcludedFolder(std::wstring_view path);
// True when the upper-cased name matches one of the upper-cased patterns; the
// patterns are tried in list order, and a malformed one ends the test with false.
bool IsUnnecessaryFile(std::wstring_view name);

// One unnecessary-file pattern, compiled once: "*" any run, "?" one character,
// "#" one digit, "[list]" / "[!list]" one character in / not in the list (with
// ranges such as A-Z), anything else itself. Both sides are compared upper-cased.
class WildcardPattern {
 public:
  explicit WildcardPattern(std::wstring_view pattern);
  // False when the pattern has an opening bracket without its closing one.
  bool valid() const { return valid_; }
  // `upperName` must already be upper-cased. Runs in time linear in the name
  // for a given pattern and allocates nothing.
  bool Matches(std::wstring_view upperName) const;

 private:
  enum class Kind : unsigned char { Star, AnyOne, Digit, Literal, Set };
  struct Token {
    Kind kind;
    bool negate;         // Set: "[!...]"
    wchar_t ch;          // Literal
    unsigned setBegin;   // Set: index range into ranges_
    unsigned setEnd;
  };
  bool MatchOne(const Token& t, wchar_t c) const;

  std::vector<Token> tokens_;
  std::vector<std::pair<wchar_t, wchar_t>> ranges_;  // inclusive
  bool valid_ = true;
};

// Upper-cases text the way both sides of the pattern test are upper-cased.
void UpperCaseInPlace(std::wstring& text);
