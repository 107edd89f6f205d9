#pragma once
// The one registry layer: every cleaner, tool and plug-in opens, lists, reads,
// writes and deletes registry keys and values through here.
//
// - A name the registry lists whose length is not its length up to the first
//   NUL (a key or value name holding a NUL, which any program can make) is never
//   joined into a path nor used as a name: it would name another key or value.
//   It is passed over and reported (see TakeRefusals).
// - Walks are iterative and depth-bounded; a subkey that is really another key
//   (a registry link, such as a 32-bit twin that is the 64-bit key itself) is
//   never walked into, so no key is visited twice and no walk can loop.
// - No delete acts through a registry link: the key a walk or a delete starts
//   from is opened as itself. A link may be deleted (the link alone goes), but
//   nothing is deleted below it and no value is deleted at it.
// - A root, a key on a root's first level (HKCU\Software, HKLM\System, ...) and
//   the keys that hold registrations for the whole system (the classes roots
//   and their CLSID, Interface, TypeLib, ..., both registry views) are never
//   deleted whole nor emptied of their subkeys, whichever spelling reaches
//   them: the key is judged by its canonical name. The refusal is reported.
// - A path or name holding a NUL is refused: the platform would cut it there and
//   act on another key or value.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// The six plain procedures of the cleaners. Each opens the key it needs and
// closes it again; none creates a key. Failures are silent (empty result, no
// effect); refusals are also reported.

// The value's text (cut at its first NUL), or empty when missing or too long
// for the 260-character buffer.
std::wstring RegReadString(HKEY root, const std::wstring& subkey, const std::wstring& name);
// Value names separated by single NUL characters (no NUL after the last). A
// name that itself holds a NUL is left out.
std::wstring RegEnumValueNames(HKEY root, const std::wstring& subkey);
// One value name, or a NUL-separated list of names. Nothing is deleted when
// the key is a link (reported): the values would go from its target.
void RegDeleteValues(HKEY root, const std::wstring& names, const std::wstring& subkey);
void RegDeleteSubKey(HKEY root, const std::wstring& subkey);
// Writes REG_SZ into an existing key; a missing key is not created.
void RegWriteString(HKEY root, const std::wstring& subkey, const std::wstring& name, const std::wstring& text);
// Deletes every subkey below the key, deepest first; keeps the key and its
// values. False when the key could not be opened or was refused (a protected
// key, or a link; see reg::DeleteBelow).
bool DeleteSubKeysTree(HKEY root, const std::wstring& path);
// "HKEY_CLASSES_ROOT" .. "HKEY_DYN_DATA" to the predefined root; nullptr otherwise.
HKEY RegRootFromName(const std::wstring& name);

namespace reg {

// Closes the key on every path out.
class Key {
 public:
  Key() = default;
  // A path holding a NUL is never opened. With REG_OPTION_OPEN_LINK in
  // `options` a link at the path's last level is opened as itself.
  Key(HKEY root, const std::wstring& path, REGSAM access, DWORD options = 0);
  ~Key();
  Key(Key&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  Key& operator=(Key&& other) noexcept;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// One registry key: a root and a path below it.
struct KeyRef {
  HKEY root = nullptr;
  std::wstring path;
  bool wow32 = false;  // read from the 32-bit view (a Wow6432Node key)
};

// True for a key path below the 32-bit view's node ("...\Wow6432Node\...").
bool InWow32View(const std::wstring& path);

// The key itself, followed by its 32-bit twin (Software\Wow6432Node\...) when
// the key lies below HKLM\Software and that twin exists and is not the same key
// (under Wine and for shared keys the twin is a link to the 64-bit key).
std::vector<KeyRef> KeyAndTwin(HKEY root, const std::wstring& path);

// The platform's own full name of an open key ("\REGISTRY\MACHINE\..."), where a
// link already leads to its target; empty when it cannot be asked.
std::wstring KeyIdentity(HKEY key);
// True when both paths open the very same key.
bool SameKey(HKEY rootA, const std::wstring& pathA, HKEY rootB, const std::wstring& pathB);

bool KeyExists(HKEY root, const std::wstring& path);
// Subkey and value names in enumeration order; empty when the key cannot be
// opened. A name holding a NUL is left out and reported.
std::vector<std::wstring> SubKeyNames(HKEY key);
std::vector<std::wstring> SubKeyNames(HKEY root, const std::wstring& path);
std::vector<std::wstring> ValueNames(HKEY key);
std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& path);

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};
// The whole value, however long.
std::optional<RawValue> ReadValue(HKEY key, const std::wstring& name);
std::optional<RawValue> ReadValue(HKEY root, const std::wstring& path, const std::wstring& name);

// The text of a REG_SZ or REG_EXPAND_SZ value (cut at its first NUL), read
// whole and as stored; nothing for a missing value or one of another type.
std::optional<std::wstring> ReadText(HKEY root, const std::wstring& path, const std::wstring& name);
std::optional<std::wstring> TextOf(const RawValue& value);
// ReadText, or empty.
std::wstring ReadTextOrEmpty(HKEY root, const std::wstring& path, const std::wstring& name);
// The text of a value that names a path or a command: a REG_EXPAND_SZ value
// comes back with its environment variables expanded; empty when missing.
std::wstring ReadPathText(HKEY root, const std::wstring& path, const std::wstring& name);
std::wstring PathTextOf(const RawValue& value);
// The environment variables of the text expanded (the text itself when that fails).
std::wstring ExpandEnvironment(const std::wstring& text);
// The value's type, or REG_NONE when it does not exist.
DWORD ValueType(HKEY root, const std::wstring& path, const std::wstring& name);

// Writes text into an existing key (a missing key is not created), keeping
// the value's type when it is REG_EXPAND_SZ and using REG_SZ otherwise.
bool WriteTextKeepingType(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text);
// Writes text as REG_SZ, creating the key when it is missing (the program's
// own values: the Run entry, the last tip). A path or name holding a NUL is
// refused.
bool WriteText(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text);

// True when the value is gone afterwards (also when it was not there). A key
// that is a link is refused (reported): the value would go from its target.
bool DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name);
// Deletes the key when it has no subkeys (a link: the link itself); true when
// it is gone afterwards. A protected key (see IsProtectedKey) is refused.
bool DeleteKey(HKEY root, const std::wstring& path);
// Deletes the key with everything below it, deepest first, each key through a
// handle of its own opened as itself; true when it is gone afterwards. A link,
// the key itself or one below it, goes as a link: what it leads to stays. A
// protected key is refused (and reported); a key this user may not delete is
// left as it is, with all below it.
bool DeleteKeyTree(HKEY root, const std::wstring& path);
// Deletes everything below the key and keeps the key with its values; false
// when it could not be opened or was refused (a protected key, or a link:
// emptying it would empty its target).
bool DeleteBelow(HKEY root, const std::wstring& path);

// True when deleting the whole key would reach too far: a root, a key on a
// root's first level (a user's hive and its first level), a classes root (the
// machine's, a user's, either view) and the keys below it that hold every
// class of a kind, a Software key's 32-bit view, a control set and its first
// level, a hardware profile and its first level. Judged by the canonical name
// of the key the path opens (a link at its end opened as itself), so every
// spelling of such a key counts, and by the path's own levels below `root`
// (a root a test has mapped onto a key of its own counts as that root). `why`
// gets the sentence to report.
bool IsProtectedKey(HKEY root, const std::wstring& path, std::wstring* why = nullptr);
// The first-level keys of a classes root that hold every class of a kind
// (CLSID, Interface, TypeLib, MediaFoundation, ...), not one file type.
bool IsClassesContainer(const std::wstring& name);

// Calls `each(type, name, text)` for every REG_SZ and REG_EXPAND_SZ value of an
// open key, reading each value once together with its name; the text is cut at
// its first NUL and not expanded. A value whose name holds a NUL is passed over
// and reported.
template <class F>
void ForEachTextValue(HKEY key, F&& each);

enum class WalkStep { Continue, SkipBelow, Stop };
// Walks root\path and every key below it, depth first, each key's subkeys in
// enumeration order, without recursion. `visit` is handed each open key and its
// path below the root ("" for the root itself when the path is empty). Names
// holding a NUL, subkeys that are really another key (links) and keys deeper
// than the registry allows are passed over. False when the start key cannot be
// opened or is itself a link (reported).
bool WalkKeys(HKEY root, const std::wstring& path,
              const std::function<WalkStep(HKEY key, const std::wstring& path)>& visit);

// "HKLM" for HKEY_LOCAL_MACHINE, "HKCU" for HKEY_CURRENT_USER, empty otherwise.
std::wstring GetRootLabel(HKEY root);
// "HKEY_CURRENT_USER" and so on for a predefined root; empty otherwise.
std::wstring RootName(HKEY root);

// What the layer passed over or refused since the last call, one sentence each;
// Report adds one of the callers' own.
std::vector<std::wstring> TakeRefusals();
void Report(const std::wstring& text);

// ---------------------------------------------------------------------------

void ReportNulName(HKEY key, const wchar_t* what, const std::wstring& name);

template <class F>
void ForEachTextValue(HKEY key, F&& each) {
  DWORD maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return;
  std::vector<wchar_t> name(maxName + 2);
  std::vector<BYTE> data(maxData + sizeof(wchar_t));
  for (DWORD index = 0;; ++index) {
    DWORD nameLen = static_cast<DWORD>(name.size());
    DWORD dataLen = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    LONG r = RegEnumValueW(key, index, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
    if (r == ERROR_MORE_DATA) {  // grew meanwhile: make room and read this index again
      if (data.size() > (64u << 20)) continue;
      name.resize(name.size() * 2 + 256);
      data.resize(data.size() * 2 + 4096);
      --index;
      continue;
    }
    if (r != ERROR_SUCCESS) break;
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    std::wstring valueName(name.data(), nameLen);
    if (valueName.find(L'\0') != std::wstring::npos) {
      ReportNulName(key, L"value name", valueName);
      continue;
    }
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), dataLen / sizeof(wchar_t));
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    each(type, valueName, text);
  }
}

}  // namespace reg
