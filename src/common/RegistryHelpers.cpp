#include "common/RegistryHelpers.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/TextHelpers.h"

namespace reg {

void Report(const std::wstring& text);
void ReportNulName(HKEY key, const wchar_t* what, const std::wstring& name);

namespace {

// The program is 64-bit: its own view is the 64-bit one, so no view flag is
// given (under Wine a view flag on HKEY_CLASSES_ROOT bypasses a redirected root).
constexpr REGSAM kView = 0;
// The registry allows no deeper nesting; a walk that gets deeper is going round.
constexpr size_t kMaxDepth = 512;
// Kept until someone takes them; a registry full of odd names must not fill memory.
constexpr size_t kMaxRefusals = 1000;

std::mutex gRefusalsLock;
std::vector<std::wstring> gRefusals;

bool HoldsNul(const std::wstring& text) { return text.find(L'\0') != std::wstring::npos; }

// Text for a report: a NUL shown as "<NUL>" so the sentence stays whole.
std::wstring Shown(std::wstring text) {
  for (size_t at = text.find(L'\0'); at != std::wstring::npos; at = text.find(L'\0', at + 5))
    text.replace(at, 1, L"<NUL>");
  return text;
}

std::wstring KeyText(HKEY root, const std::wstring& path) {
  std::wstring name = RootName(root);
  if (name.empty()) name = L"(key)";
  if (!path.empty()) name += L"\\" + path;
  return Shown(name);
}

// The non-empty parts of a key path, each without blanks around it (the count
// of levels is what matters; an odd separator run must not hide a level).
std::vector<std::wstring> Levels(const std::wstring& path) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring part = path.substr(start, end - start);
    size_t b = part.find_first_not_of(L' ');
    if (b != std::wstring::npos) out.push_back(part.substr(b, part.find_last_not_of(L' ') - b + 1));
    start = end + 1;
  }
  return out;
}

using NtQueryKeyFn = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);

NtQueryKeyFn QueryKeyFunction() {
  static NtQueryKeyFn fn = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<NtQueryKeyFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryKey")))
                 : nullptr;
  }();
  return fn;
}

// Collects the names of the open key's entries; a name holding a NUL is
// reported with the key's text (asked for only then).
template <class EnumOne>
std::vector<std::wstring> Names(HKEY key, DWORD maxLen, EnumOne enumOne, const wchar_t* what) {
  std::vector<std::wstring> names;
  std::vector<wchar_t> name(maxLen + 2);
  for (DWORD index = 0;; ++index) {
    DWORD len = static_cast<DWORD>(name.size());
    LONG r = enumOne(index, name.data(), &len);
    if (r == ERROR_MORE_DATA) {  // an entry added meanwhile with a longer name
      if (name.size() > 65536) continue;
      name.resize(name.size() * 2 + 256);
      --index;
      continue;
    }
    if (r != ERROR_SUCCESS) break;
    std::wstring text(name.data(), len);
    if (HoldsNul(text)) {
      ReportNulName(key, what, text);
      continue;
    }
    names.push_back(std::move(text));
  }
  return names;
}

}  // namespace

void ReportNulName(HKEY key, const wchar_t* what, const std::wstring& name) {
  std::wstring where = KeyIdentity(key);
  Report(std::wstring(L"The ") + what + L" \"" + Shown(name) + L"\" in " + (where.empty() ? L"a key" : where) +
         L" holds a NUL character; it was passed over.");
}

void Report(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(gRefusalsLock);
  if (gRefusals.size() < kMaxRefusals) gRefusals.push_back(text);
}

std::vector<std::wstring> TakeRefusals() {
  std::lock_guard<std::mutex> lock(gRefusalsLock);
  std::vector<std::wstring> out;
  out.swap(gRefusals);
  return out;
}

Key::Key(HKEY root, const std::wstring& path, REGSAM access) {
  if (HoldsNul(path)) {
    Report(L"The key " + KeyText(root, path) + L" holds a NUL character in its path; it was not opened.");
    return;
  }
  if (RegOpenKeyExW(root, path.c_str(), 0, access | kView, &key_) != ERROR_SUCCESS) key_ = nullptr;
}

Key::~Key() {
  if (key_) RegCloseKey(key_);
}

Key& Key::operator=(Key&& other) noexcept {
  if (this != &other) {
    if (key_) RegCloseKey(key_);
    key_ = other.key_;
    other.key_ = nullptr;
  }
  return *this;
}

bool InWow32View(const std::wstring& path) {
  for (const std::wstring& level : Levels(path))
    if (SameTextNoCase(level, L"Wow6432Node")) return true;
  return false;
}

std::wstring KeyIdentity(HKEY key) {
  NtQueryKeyFn query = QueryKeyFunction();
  if (!query || !key) return {};
  // KEY_NAME_INFORMATION: the name's length in bytes, then the name.
  std::vector<BYTE> buffer(1024);
  for (int tries = 0; tries < 4; ++tries) {
    ULONG got = 0;
    LONG status = query(key, 3 /* KeyNameInformation */, buffer.data(), static_cast<ULONG>(buffer.size()), &got);
    if (status == 0) {
      ULONG bytes = 0;
      memcpy(&bytes, buffer.data(), sizeof bytes);
      if (bytes > buffer.size() - sizeof(ULONG)) return {};
      return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + sizeof(ULONG)), bytes / sizeof(wchar_t));
    }
    // Buffer too small (overflow or too small): ask again with the size it gave.
    if (got <= buffer.size()) got = static_cast<ULONG>(buffer.size() * 2);
    buffer.resize(got + sizeof(wchar_t));
  }
  return {};
}

bool SameKey(HKEY rootA, const std::wstring& pathA, HKEY rootB, const std::wstring& pathB) {
  Key a(rootA, pathA, KEY_QUERY_VALUE), b(rootB, pathB, KEY_QUERY_VALUE);
  if (!a || !b) return false;
  const std::wstring idA = KeyIdentity(a.get());
  return !idA.empty() && SameTextNoCase(idA, KeyIdentity(b.get()));
}

std::vector<KeyRef> KeyAndTwin(HKEY root, const std::wstring& path) {
  std::vector<KeyRef> keys{{root, path, InWow32View(path)}};
  static const std::wstring kSoftware = L"Software\\";
  if (root == HKEY_LOCAL_MACHINE && StartsWithNoCase(path, kSoftware) && !InWow32View(path)) {
    std::wstring twin = L"Software\\Wow6432Node\\" + path.substr(kSoftware.size());
    // A twin that is the key itself would list every entry twice.
    if (KeyExists(root, twin) && !SameKey(root, path, root, twin)) keys.push_back({root, twin, true});
  }
  return keys;
}

bool KeyExists(HKEY root, const std::wstring& path) {
  Key key(root, path, KEY_READ);
  return static_cast<bool>(key);
}

std::vector<std::wstring> SubKeyNames(HKEY key) {
  DWORD maxLen = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &maxLen, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return {};
  return Names(
      key, std::max<DWORD>(maxLen, 255),
      [key](DWORD index, wchar_t* name, DWORD* len) {
        return RegEnumKeyExW(key, index, name, len, nullptr, nullptr, nullptr, nullptr);
      },
      L"subkey name");
}

std::vector<std::wstring> SubKeyNames(HKEY root, const std::wstring& path) {
  Key key(root, path, KEY_READ);
  if (!key) return {};
  return SubKeyNames(key.get());
}

std::vector<std::wstring> ValueNames(HKEY key) {
  DWORD maxLen = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxLen, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return {};
  return Names(
      key, maxLen,
      [key](DWORD index, wchar_t* name, DWORD* len) {
        return RegEnumValueW(key, index, name, len, nullptr, nullptr, nullptr, nullptr);
      },
      L"value name");
}

std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& path) {
  Key key(root, path, KEY_READ);
  if (!key) return {};
  return ValueNames(key.get());
}

std::optional<RawValue> ReadValue(HKEY key, const std::wstring& name) {
  if (HoldsNul(name)) return std::nullopt;
  RawValue value;
  DWORD size = 0;
  LONG r = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
  for (int tries = 0; r == ERROR_SUCCESS || r == ERROR_MORE_DATA; ++tries) {
    value.data.resize(size + sizeof(wchar_t));
    DWORD got = size;
    r = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &got);
    if (r == ERROR_SUCCESS) {
      value.data.resize(got);
      return value;
    }
    if (r != ERROR_MORE_DATA || tries > 4) break;  // it grew meanwhile: ask again
    size = got;
  }
  return std::nullopt;
}

std::optional<RawValue> ReadValue(HKEY root, const std::wstring& path, const std::wstring& name) {
  Key key(root, path, KEY_READ);
  if (!key) return std::nullopt;
  return ReadValue(key.get(), name);
}

std::optional<std::wstring> TextOf(const RawValue& value) {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return std::nullopt;
  std::wstring text(reinterpret_cast<const wchar_t*>(value.data.data()), value.data.size() / sizeof(wchar_t));
  size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

std::optional<std::wstring> ReadText(HKEY root, const std::wstring& path, const std::wstring& name) {
  auto value = ReadValue(root, path, name);
  if (!value) return std::nullopt;
  return TextOf(*value);
}

std::wstring ReadTextOrEmpty(HKEY root, const std::wstring& path, const std::wstring& name) {
  return ReadText(root, path, name).value_or(std::wstring());
}

std::wstring ExpandEnvironment(const std::wstring& text) {
  if (text.find(L'%') == std::wstring::npos) return text;
  DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (n == 0) return text;
  std::wstring out(n, L'\0');
  n = ExpandEnvironmentStringsW(text.c_str(), out.data(), n);
  if (n == 0 || n > out.size()) return text;
  out.resize(n - 1);
  return out;
}

std::wstring PathTextOf(const RawValue& value) {
  std::wstring text = TextOf(value).value_or(std::wstring());
  return value.type == REG_EXPAND_SZ ? ExpandEnvironment(text) : text;
}

std::wstring ReadPathText(HKEY root, const std::wstring& path, const std::wstring& name) {
  auto value = ReadValue(root, path, name);
  return value ? PathTextOf(*value) : std::wstring();
}

DWORD ValueType(HKEY root, const std::wstring& path, const std::wstring& name) {
  if (HoldsNul(name)) return REG_NONE;
  Key key(root, path, KEY_READ);
  if (!key) return REG_NONE;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return REG_NONE;
  return type;
}

bool WriteTextKeepingType(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  if (HoldsNul(name)) return false;
  Key key(root, path, KEY_QUERY_VALUE | KEY_SET_VALUE);
  if (!key) return false;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) type = REG_SZ;
  if (type != REG_EXPAND_SZ) type = REG_SZ;
  return RegSetValueExW(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteText(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  if (HoldsNul(name) || HoldsNul(path) || Levels(path).empty()) return false;
  HKEY created = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | kView, nullptr, &created, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG r = RegSetValueExW(created, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(created);
  return r == ERROR_SUCCESS;
}

bool DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name) {
  if (HoldsNul(name)) {
    Report(L"The value \"" + Shown(name) + L"\" of " + KeyText(root, path) +
           L" holds a NUL character; it was not deleted.");
    return false;
  }
  Key key(root, path, KEY_QUERY_VALUE | KEY_SET_VALUE);
  if (!key) return !HoldsNul(path) && !KeyExists(root, path);
  LONG r = RegDeleteValueW(key.get(), name.c_str());
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

bool DeleteKey(HKEY root, const std::wstring& path) {
  if (Levels(path).empty() || HoldsNul(path)) return false;
  LONG r = RegDeleteKeyExW(root, path.c_str(), kView, 0);
  return r == ERROR_SUCCESS || !KeyExists(root, path);
}

bool IsClassesContainer(const std::wstring& name) {
  static const wchar_t* const kContainers[] = {
      L"CLSID",  L"Interface", L"TypeLib", L"AppID", L"Directory", L"Folder", L"Drive", L"AllFilesystemObjects",
      L"SystemFileAssociations", L"Applications", L"Unknown", L"MIME", L"Wow6432Node", L"Installer", L"Record",
      L"FileType", L"PROTOCOLS", L"Component Categories", L"Media Type", L"DirectShow", L"Network", L"*",
  };
  for (const wchar_t* c : kContainers)
    if (SameTextNoCase(name, c)) return true;
  return false;
}

bool IsProtectedKey(HKEY root, const std::wstring& path, std::wstring* why) {
  const std::vector<std::wstring> levels = Levels(path);
  bool refused = false;
  if (levels.empty()) refused = true;
  else if (root == HKEY_USERS) refused = levels.size() <= 2;  // a user's hive and its first level
  else if (root == HKEY_CLASSES_ROOT) refused = levels.size() == 1 && IsClassesContainer(levels[0]);
  else refused = levels.size() == 1;
  if (refused && why)
    *why = L"The key " + KeyText(root, path) + L" is a registry root or a key on its first level; it was left whole.";
  return refused;
}

bool WalkKeys(HKEY root, const std::wstring& path,
              const std::function<WalkStep(HKEY key, const std::wstring& path)>& visit) {
  struct Frame {
    Key key;
    std::wstring path;
    std::wstring identity;
    std::vector<std::wstring> children;
    size_t next = 0;
  };
  Key start(root, path, KEY_READ);
  if (!start) return false;
  std::vector<Frame> stack;
  auto enter = [&](Key key, std::wstring keyPath, std::wstring identity) {
    WalkStep step = visit(key.get(), keyPath);
    if (step == WalkStep::Stop) return false;
    Frame frame{std::move(key), std::move(keyPath), std::move(identity), {}, 0};
    if (step == WalkStep::Continue && stack.size() < kMaxDepth) frame.children = SubKeyNames(frame.key.get());
    stack.push_back(std::move(frame));
    return true;
  };
  std::wstring startIdentity = KeyIdentity(start.get());
  if (!enter(std::move(start), path, std::move(startIdentity))) return true;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.children.size()) {
      stack.pop_back();
      continue;
    }
    const std::wstring& name = top.children[top.next++];
    Key child(top.key.get(), name, KEY_READ);
    if (!child) continue;
    std::wstring identity = KeyIdentity(child.get());
    // A subkey whose real name is not its parent's name and its own is a link
    // to a key elsewhere: that key is walked where it is, or not at all.
    if (!top.identity.empty() && !identity.empty() && !SameTextNoCase(identity, top.identity + L"\\" + name)) continue;
    std::wstring childPath = top.path.empty() ? name : top.path + L"\\" + name;
    if (!enter(std::move(child), std::move(childPath), std::move(identity))) return true;
  }
  return true;
}

namespace {
// Every key below root\path (the key itself first when `withSelf`), parents before children.
std::vector<std::wstring> TreeOf(HKEY root, const std::wstring& path, bool withSelf, bool& opened) {
  std::vector<std::wstring> keys;
  opened = WalkKeys(root, path, [&](HKEY, const std::wstring& keyPath) {
    if (withSelf || keyPath != path) keys.push_back(keyPath);
    return WalkStep::Continue;
  });
  return keys;
}
}  // namespace

bool DeleteKeyTree(HKEY root, const std::wstring& path) {
  std::wstring why;
  if (IsProtectedKey(root, path, &why)) {
    Report(why);
    return false;
  }
  if (HoldsNul(path)) return false;
  if (!KeyExists(root, path)) return true;
  bool opened = false;
  std::vector<std::wstring> keys = TreeOf(root, path, true, opened);
  // Children come after their parents: deleting from the end takes each key
  // once it has no subkeys left.
  for (size_t i = keys.size(); i-- > 0;) RegDeleteKeyExW(root, keys[i].c_str(), kView, 0);
  return !KeyExists(root, path);
}

bool DeleteBelow(HKEY root, const std::wstring& path) {
  std::wstring why;
  if (IsProtectedKey(root, path, &why)) {
    Report(why);
    return false;
  }
  bool opened = false;
  std::vector<std::wstring> keys = TreeOf(root, path, false, opened);
  if (!opened) return false;
  for (size_t i = keys.size(); i-- > 0;) RegDeleteKeyExW(root, keys[i].c_str(), kView, 0);
  return true;
}

std::wstring GetRootLabel(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return L"HKLM";
  if (root == HKEY_CURRENT_USER) return L"HKCU";
  return {};
}

namespace {
const struct {
  const wchar_t* name;
  HKEY root;
} kRoots[] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},         {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},       {L"HKEY_USERS", HKEY_USERS},
    {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA}, {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
};
}  // namespace

std::wstring RootName(HKEY root) {
  for (const auto& r : kRoots)
    if (root == r.root) return r.name;
  return {};
}

}  // namespace reg

// ---------------------------------------------------------------- the six procedures

namespace {
constexpr DWORD kStringChars = 260;     // a longer value counts as too long
constexpr DWORD kValueNameChars = 255;  // value names up to 254 characters
}  // namespace

std::wstring RegReadString(HKEY root, const std::wstring& subkey, const std::wstring& name) {
  if (name.find(L'\0') != std::wstring::npos) return {};
  reg::Key key(root, subkey, KEY_READ);
  if (!key) return {};
  // One spare character stays zero, so the text is terminated whatever was stored.
  wchar_t buf[kStringChars + 1] = {};
  DWORD bytes = kStringChars * sizeof(wchar_t);
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &bytes) !=
      ERROR_SUCCESS)
    return {};
  // The value's type is not looked at; an odd byte count keeps its last half character.
  return TrimAtNull(std::wstring(buf, (bytes + 1) / sizeof(wchar_t)));
}

std::wstring RegEnumValueNames(HKEY root, const std::wstring& subkey) {
  reg::Key key(root, subkey, KEY_READ);
  if (!key) return {};
  std::wstring list;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kValueNameChars];
    DWORD len = kValueNameChars;
    if (RegEnumValueW(key.get(), index, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // A name holding a NUL would split into other names here, and a delete of
    // the list would then reach values it never named.
    if (wcsnlen(name, len) != len) {
      reg::ReportNulName(key.get(), L"value name", std::wstring(name, len));
      continue;
    }
    list.append(name, len);
    list.push_back(L'\0');
  }
  if (!list.empty()) list.pop_back();
  return list;
}

void RegDeleteValues(HKEY root, const std::wstring& names, const std::wstring& subkey) {
  reg::Key key(root, subkey, KEY_WRITE);
  if (!key) return;
  size_t start = 0;
  for (;;) {
    size_t nul = names.find(L'\0', start);
    std::wstring name = names.substr(start, nul == std::wstring::npos ? std::wstring::npos : nul - start);
    RegDeleteValueW(key.get(), name.c_str());  // a failure moves on to the next name
    if (nul == std::wstring::npos) break;
    start = nul + 1;
  }
}

void RegDeleteSubKey(HKEY root, const std::wstring& subkey) {
  // An empty path would make the delete act on the opened root key itself.
  if (subkey.find_first_not_of(L'\\') == std::wstring::npos) return;
  reg::DeleteKey(root, subkey);
}

void RegWriteString(HKEY root, const std::wstring& subkey, const std::wstring& name, const std::wstring& text) {
  if (name.find(L'\0') != std::wstring::npos) return;
  reg::Key key(root, subkey, KEY_WRITE);
  if (!key) return;
  RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool DeleteSubKeysTree(HKEY root, const std::wstring& path) { return reg::DeleteBelow(root, path); }

HKEY RegRootFromName(const std::wstring& name) {
  for (const auto& r : reg::kRoots)
    if (name == r.name) return r.root;
  return nullptr;
}
