/*
 * Reads and writes the list of unnecessary-file types and checks types the user adds. Each line is
 * split at the code-1 separator into a flag, a pattern and a description, and each pattern is
 * compared through its upper-cased key so that two spellings of one type count as a duplicate.
 * Loading keeps the lines read before the first bad one and reports damage only for the user's own
 * file. Saving writes the same three-field form, and new entries are refused unless they fit that
 * form.
 */
#include "options/UnnecessaryTypes.h"

#include <windows.h>
#include <oleauto.h>

#include "common/AppEnv.h"
#include "common/TextFile.h"
#include "options/UserLists.h"

namespace {
constexpr wchar_t kSeparator = L'\x01';

// A field holding a NUL is refused because the conversion reads a NUL-ended string and would stop
// there, accepting text the field does not wholly hold. The user's locale decides the number
// format, and any nonzero value counts as ticked.
bool ReadNumber(const std::wstring& field, double& out) {
  if (field.find(L'\0') != std::wstring::npos) return false;
  std::wstring text = field;
  return SUCCEEDED(VarR8FromStr(text.data(), LOCALE_USER_DEFAULT, 0, &out));
}
}  // namespace

std::wstring UnnecessaryTypeKey(const std::wstring& pattern) {
  std::wstring key = pattern;
  // The text is upper-cased in place; an empty pattern gives an empty key.
  if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

std::vector<UnnecessaryType> LoadUnnecessaryFileTypes(bool* damaged) {
  if (damaged) *damaged = false;
  std::vector<UnnecessaryType> types;
  std::wstring path = AppFile(L"UNFI.txt");
  // Records which file is read, so that only a broken "UNFI.txt" is reported as damaged; a broken
  // default file just ends the loading.
  const bool userFile = PathExists(path);
  if (!userFile) path = AppFile(L"DefUNFI.txt");
  std::vector<std::wstring> lines;
  if (!PathExists(path) || !ReadAnsiLines(path, lines)) return types;
  std::unordered_set<std::wstring> keys;
  for (const auto& line : lines) {
    size_t sep1 = line.find(kSeparator);
    if (sep1 == std::wstring::npos) continue;
    size_t sep2 = line.find(kSeparator, sep1 + 1);
    // The third separator is searched for only when a second one exists; otherwise sep3 stays
    // npos.
    size_t sep3 = sep2 == std::wstring::npos ? sep2 : line.find(kSeparator, sep2 + 1);
    double ticked = 0;
    UnnecessaryType t;
    // Fewer than three fields, a flag that is no number, or a pattern loaded
    // before: the loading ends here.
    bool ok = sep2 != std::wstring::npos && ReadNumber(line.substr(0, sep1), ticked);
    if (ok) {
      t.pattern = line.substr(sep1 + 1, sep2 - sep1 - 1);
      // The description runs to a third separator or to the line's end, so
      // "1\x01*.tmp\x01Temp\x01x" gives "Temp" and drops "x".
      t.description = line.substr(sep2 + 1, sep3 == std::wstring::npos ? std::wstring::npos : sep3 - sep2 - 1);
      t.ticked = ticked != 0;
      // The insert fails for a key seen before, so "*.TMP" after "*.tmp" ends the loading.
      ok = keys.insert(UnnecessaryTypeKey(t.pattern)).second;
    }
    if (!ok) {
      if (damaged) *damaged = userFile;
      break;
    }
    types.push_back(std::move(t));
  }
  return types;
}

std::wstring UnnecessaryTypesText(const std::vector<UnnecessaryType>& types) {
  std::wstring text;
  for (const auto& t : types) {
    // Ticked is written as "1" and unticked as "0", which ReadNumber reads back.
    text += t.ticked ? L'1' : L'0';
    text += kSeparator;
    text += t.pattern;
    text += kSeparator;
    text += t.description;
    text += L"\r\n";
  }
  return text;
}

bool SaveUnnecessaryFileTypes(const std::vector<UnnecessaryType>& types) {
  return WriteAnsiFile(AppFile(L"UNFI.txt"), UnnecessaryTypesText(types));
}

std::wstring CheckNewUnnecessaryType(const std::wstring& pattern, const std::wstring& description,
                                     const std::unordered_set<std::wstring>& keys) {
  if (pattern.find(L'.') == std::wstring::npos) return kTypeFormatMessage;
  // The line holds both texts: neither may break it or add a field.
  if (!IsStorableEntry(pattern) || (!description.empty() && !IsStorableEntry(description)))
    return kUnstorableEntryMessage;
  if (keys.count(UnnecessaryTypeKey(pattern))) return kTypeExistsMessage;
  return {};
}

// Only the part after the last slash or backslash is searched, so a dot in a folder name is never
// taken as the type.
std::wstring TypeFromChosenFile(const std::wstring& chosenPath) {
  size_t slash = chosenPath.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? chosenPath : chosenPath.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return {};
  return L"*" + name.substr(dot);
}
