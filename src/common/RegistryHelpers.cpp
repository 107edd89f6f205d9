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

Key::Key(HKEY root, const std::wstring& path, REGSAM access, DWORD options) {
  if (HoldsNul(path)) {
    Report(L"The key " + KeyText(root, path) + L" holds a NUL character in its path; it was not opened.");
    return;
  }
  if (RegOpenKeyExW(root, path.c_str(), options, access | kView, &key_) != ERROR_SUCCESS) key_ = nullptr;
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
    // Only a buffer too small (overflow or too small) is worth asking again,
    // with the size it gave; any other failure answers the same every time.
    constexpr LONG kBufferOverflow = static_cast<LONG>(0x80000005), kBufferTooSmall = static_cast<LONG>(0xC0000023);
    if (status != kBufferOverflow && status != kBufferTooSmall) return {};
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

namespace {

using NtDeleteKeyFn = LONG(WINAPI*)(HANDLE);

NtDeleteKeyFn DeleteKeyFunction() {
  static NtDeleteKeyFn fn = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<NtDeleteKeyFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDeleteKey")))
                 : nullptr;
  }();
  return fn;
}

// Deletes the open key itself. The handle was opened as itself (a link as the
// link), so what is deleted is the key in hand, never a key a name leads to.
bool DeleteOpenKey(HKEY key) {
  NtDeleteKeyFn del = DeleteKeyFunction();
  return del && del(key) == 0;
}

// Opens root\path as itself: when its last level is a registry link, the link
// is opened, not the key it leads to (a link earlier in the path is followed;
// the opened key's canonical name then tells where the path arrived).
Key OpenAsItself(HKEY root, const std::wstring& path, REGSAM access) {
  return Key(root, path, access, REG_OPTION_OPEN_LINK);
}

// The same, with the right to delete it where that is given; `canDelete` says
// whether it was (a key that cannot be deleted may still be emptied).
Key OpenToDelete(HKEY root, const std::wstring& path, bool& canDelete) {
  Key key = OpenAsItself(root, path, KEY_READ | DELETE);
  canDelete = static_cast<bool>(key);
  if (!key) key = OpenAsItself(root, path, KEY_READ);
  return key;
}

// True when `self`, opened as itself from root\path, is a registry link. A link
// holds its target in the REG_LINK value SymbolicLinkValue (under this Wine and
// on Windows alike the value can be read on a handle opened as the link). A
// plain key may hold such a value too; a link is one whose path, followed,
// leads to another key (or to none).
bool IsLinkAt(HKEY root, const std::wstring& path, HKEY self) {
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueExW(self, L"SymbolicLinkValue", nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_LINK)
    return false;
  Key followed(root, path, KEY_QUERY_VALUE);
  if (!followed) return true;
  const std::wstring own = KeyIdentity(self), there = KeyIdentity(followed.get());
  return own.empty() || there.empty() || !SameTextNoCase(own, there);
}

std::wstring LinkRefusal(HKEY root, const std::wstring& path) {
  return L"The key " + KeyText(root, path) + L" is a registry link; nothing was deleted through it.";
}

// ------------------------------------------------------------ protected keys
//
// What deleting a key whole (or emptying it) would reach, judged on the levels
// of a name: the kernel's canonical name of the opened key
// ("\REGISTRY\Machine\Software\Classes\CLSID"), or a path below a root.
enum class Reach { None, SystemWide, RootOrFirstLevel };

using NameParts = std::vector<std::wstring>;

bool Is(const std::wstring& level, const wchar_t* name) { return SameTextNoCase(level, name); }

// The levels of a canonical name; a key name never holds a backslash.
NameParts CanonicalLevels(const std::wstring& name) {
  NameParts out;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find(L'\\', start);
    if (end == std::wstring::npos) end = name.size();
    if (end > start) out.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// HKLM\System\CurrentControlSet, ControlSet001 and the like.
bool IsControlSet(const std::wstring& level) {
  if (Is(level, L"CurrentControlSet")) return true;
  constexpr std::wstring_view kPrefix = L"ControlSet";
  return level.size() > kPrefix.size() && StartsWithNoCase(level, kPrefix) &&
         level.find_first_not_of(L"0123456789", kPrefix.size()) == std::wstring::npos;
}

// Below a classes root (the machine's, a user's, either view): the root
// itself, its 32-bit view and the keys that hold every class of a kind.
Reach BelowClassesRoot(const NameParts& l, size_t at) {
  const size_t n = l.size() - at;
  if (n == 0) return Reach::RootOrFirstLevel;
  if (Is(l[at], L"Wow6432Node")) return n == 1 ? Reach::RootOrFirstLevel : BelowClassesRoot(l, at + 1);
  return n == 1 && IsClassesContainer(l[at]) ? Reach::SystemWide : Reach::None;
}

// Below a hive's Software key: its classes and its 32-bit view.
Reach BelowSoftware(const NameParts& l, size_t at) {
  const size_t n = l.size() - at;
  if (n == 0) return Reach::RootOrFirstLevel;
  if (Is(l[at], L"Classes")) return BelowClassesRoot(l, at + 1);
  if (Is(l[at], L"Wow6432Node")) return n == 1 ? Reach::RootOrFirstLevel : BelowSoftware(l, at + 1);
  return Reach::None;
}

// Below a control set: its first level (Control, Services, Enum, Hardware
// Profiles) holds the whole system's settings; a hardware profile is the root
// HKEY_CURRENT_CONFIG shows, and its first level is that root's.
Reach BelowControlSet(const NameParts& l, size_t at) {
  const size_t n = l.size() - at;
  if (n <= 1) return Reach::SystemWide;
  if (Is(l[at], L"Hardware Profiles") && n <= 3) return Reach::RootOrFirstLevel;
  return Reach::None;
}

// Below a hive's root (HKLM, or one user's hive).
Reach BelowHive(const NameParts& l, size_t at, bool machine) {
  const size_t n = l.size() - at;
  if (n <= 1) return Reach::RootOrFirstLevel;
  if (Is(l[at], L"Software")) return BelowSoftware(l, at + 1);
  if (machine && Is(l[at], L"System") && IsControlSet(l[at + 1])) return BelowControlSet(l, at + 2);
  return Reach::None;
}

// Below the root of every user's hive (HKEY_USERS): each hive and its first
// level; a hive of per-user classes ("<SID>_Classes") is a classes root.
Reach BelowUsers(const NameParts& l, size_t at) {
  const size_t n = l.size() - at;
  if (n <= 2) return Reach::RootOrFirstLevel;
  if (EndsWithNoCase(l[at], L"_Classes")) return BelowClassesRoot(l, at + 1);
  return BelowHive(l, at + 1, false);
}

// A key's canonical name: \REGISTRY, \REGISTRY\Machine, \REGISTRY\User\<SID>...
Reach ReachOfCanonicalName(const std::wstring& name) {
  const NameParts l = CanonicalLevels(name);
  if (l.empty() || !Is(l[0], L"REGISTRY")) return Reach::None;
  if (l.size() == 1) return Reach::RootOrFirstLevel;
  if (Is(l[1], L"Machine")) return BelowHive(l, 2, true);
  if (Is(l[1], L"User")) return BelowUsers(l, 2);
  return l.size() == 2 ? Reach::RootOrFirstLevel : Reach::None;
}

// The levels below a predefined root, judged by what that root is.
Reach BelowRoot(HKEY root, const NameParts& l) {
  if (root == HKEY_LOCAL_MACHINE) return BelowHive(l, 0, true);
  if (root == HKEY_CURRENT_USER) return BelowHive(l, 0, false);
  if (root == HKEY_CLASSES_ROOT) return BelowClassesRoot(l, 0);
  if (root == HKEY_USERS) return l.empty() ? Reach::RootOrFirstLevel : BelowUsers(l, 0);
  return l.size() <= 1 ? Reach::RootOrFirstLevel : Reach::None;
}

// The canonical name of the key a root handle stands for. A predefined root
// is a pseudo handle the kernel cannot name, and a test may have mapped it
// onto a key of its own (RegOverridePredefKey): so the name is taken from a
// key on its first level, opened as itself, less that key's own name. Empty
// when the root has no first level that can be opened.
std::wstring CanonicalRootName(HKEY root) {
  std::wstring direct = KeyIdentity(root);
  if (!direct.empty()) return direct;
  wchar_t name[256];
  for (DWORD index = 0; index < 16; ++index) {
    DWORD len = 256;
    LONG r = RegEnumKeyExW(root, index, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || wcsnlen(name, len) != len) continue;
    const std::wstring child(name, len);
    Key key = OpenAsItself(root, child, KEY_QUERY_VALUE);
    if (!key) continue;
    const std::wstring full = KeyIdentity(key.get());
    if (full.size() > child.size() + 1 && EndsWithNoCase(full, L"\\" + child))
      return full.substr(0, full.size() - child.size() - 1);
  }
  return {};
}

Reach Wider(Reach a, Reach b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

// What deleting root\path whole would reach. The key `opened` (opened as
// itself from root\path; nullptr when it could not be) is judged by its
// canonical name, so every spelling of a protected key (another root, the
// other view, a link in the path, a mapped root) is judged alike; the path's
// own levels below the root count as well.
//
// What this Wine's NtQueryKey(KeyNameInformation) answers (seen on a fresh
// prefix): HKCR\CLSID and HKLM\Software\Classes\CLSID are both
// "\REGISTRY\Machine\Software\Classes\CLSID"; the link
// HKLM\Software\Wow6432Node\Classes, followed, is
// "\REGISTRY\Machine\Software\Classes\Wow6432Node" and, opened as itself,
// "\REGISTRY\Machine\Software\Wow6432Node\Classes"; HKCC\Software is
// "\REGISTRY\Machine\System\CurrentControlSet\Hardware Profiles\Current\Software";
// HKCU is "\REGISTRY\User\S-1-5-21-0-0-0-1000"; on a predefined root's
// pseudo handle the query fails. Windows answers in the same form, in other
// letter cases and with the control set and profile its links lead to.
Reach ReachOf(HKEY root, const std::wstring& path, HKEY opened) {
  Reach reach = BelowRoot(root, Levels(path));
  if (!opened || Levels(path).empty()) return reach;
  const std::wstring name = KeyIdentity(opened);
  if (name.empty()) return reach;
  reach = Wider(reach, ReachOfCanonicalName(name));
  const std::wstring rootName = CanonicalRootName(root);
  if (!rootName.empty() && (SameTextNoCase(name, rootName) || StartsWithNoCase(name, rootName + L"\\")))
    reach = Wider(reach, BelowRoot(root, CanonicalLevels(name.substr(rootName.size()))));
  return reach;
}

bool Refused(HKEY root, const std::wstring& path, HKEY opened, std::wstring* why) {
  const Reach reach = ReachOf(root, path, opened);
  if (reach != Reach::None && why) {
    *why = L"The key " + KeyText(root, path) +
           (reach == Reach::RootOrFirstLevel ? L" is a registry root or a key on its first level"
                                             : L" holds registrations for the whole system") +
           L"; it was left whole.";
  }
  return reach != Reach::None;
}

// Deletes every key below `top` and, with `withSelf`, `top` itself (when
// `topDeletable`), each key after its subkeys. Every key is opened from its
// parent as itself and deleted through that handle: a link below is removed as
// a link and never entered, so nothing outside the tree is reached. True when
// everything it was to delete is gone.
bool DeleteTreeFrom(HKEY top, bool withSelf, bool topDeletable) {
  struct Frame {
    Key owned;
    HKEY key;
    bool canDelete;
    std::vector<std::wstring> children;
    size_t next = 0;
  };
  bool all = true;
  std::vector<Frame> stack;
  stack.push_back({Key(), top, topDeletable, SubKeyNames(top), 0});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.children.size()) {
      const HKEY parent = frame.key;
      const std::wstring name = frame.children[frame.next++];
      bool canDelete = false;
      Key child = OpenToDelete(parent, name, canDelete);
      if (!child) {
        all = false;
        continue;
      }
      if (IsLinkAt(parent, name, child.get())) {
        all = canDelete && DeleteOpenKey(child.get()) && all;
        continue;
      }
      std::vector<std::wstring> below;
      if (stack.size() < kMaxDepth) below = SubKeyNames(child.get());
      const HKEY handle = child.get();
      stack.push_back({std::move(child), handle, canDelete, std::move(below), 0});
      continue;
    }
    if (stack.size() > 1 || withSelf) all = frame.canDelete && DeleteOpenKey(frame.key) && all;
    stack.pop_back();
  }
  return all;
}

}  // namespace

bool DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name) {
  if (HoldsNul(name)) {
    Report(L"The value \"" + Shown(name) + L"\" of " + KeyText(root, path) +
           L" holds a NUL character; it was not deleted.");
    return false;
  }
  Key key = OpenAsItself(root, path, KEY_QUERY_VALUE | KEY_SET_VALUE);
  if (!key) return !HoldsNul(path) && !KeyExists(root, path);
  // A value named at a link would be deleted in the key the link leads to.
  if (IsLinkAt(root, path, key.get())) {
    Report(LinkRefusal(root, path));
    return false;
  }
  LONG r = RegDeleteValueW(key.get(), name.c_str());
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

bool DeleteKey(HKEY root, const std::wstring& path) {
  if (Levels(path).empty() || HoldsNul(path)) return false;
  bool canDelete = false;
  Key key = OpenToDelete(root, path, canDelete);
  if (!key) return !KeyExists(root, path);
  std::wstring why;
  if (Refused(root, path, key.get(), &why)) {
    Report(why);
    return false;
  }
  return canDelete && DeleteOpenKey(key.get());
}

bool IsClassesContainer(const std::wstring& name) {
  static const wchar_t* const kContainers[] = {
      L"CLSID",         L"Interface",       L"TypeLib",         L"AppID",
      L"Directory",     L"Folder",          L"Drive",           L"AllFilesystemObjects",
      L"SystemFileAssociations",            L"Applications",    L"Unknown",
      L"MIME",          L"Wow6432Node",     L"Installer",       L"Record",
      L"FileType",      L"PROTOCOLS",       L"Component Categories",
      L"Media Type",    L"DirectShow",      L"MediaFoundation", L"Filter",
      L"Network",       L"Licenses",        L"Local Settings",  L"Extensions",
      L"ActivatableClasses",                L"PackagedCom",     L"*",
  };
  for (const wchar_t* c : kContainers)
    if (SameTextNoCase(name, c)) return true;
  return false;
}

bool IsProtectedKey(HKEY root, const std::wstring& path, std::wstring* why) {
  if (HoldsNul(path)) return Refused(root, path, nullptr, why);
  Key key = OpenAsItself(root, path, KEY_QUERY_VALUE);
  return Refused(root, path, key.get(), why);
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
  Key start = OpenAsItself(root, path, KEY_READ);
  if (!start) return false;
  // A walk that starts at a link would walk the key it leads to.
  if (IsLinkAt(root, path, start.get())) {
    Report(L"The key " + KeyText(root, path) + L" is a registry link; it was not walked.");
    return false;
  }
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
    Key child = OpenAsItself(top.key.get(), name, KEY_READ);
    if (!child) continue;
    // A link is another key: that key is walked where it is, or not at all.
    if (IsLinkAt(top.key.get(), name, child.get())) continue;
    std::wstring identity = KeyIdentity(child.get());
    // A subkey whose real name is not its parent's name and its own is not
    // where the walk thinks it is either.
    if (!top.identity.empty() && !identity.empty() && !SameTextNoCase(identity, top.identity + L"\\" + name)) continue;
    std::wstring childPath = top.path.empty() ? name : top.path + L"\\" + name;
    if (!enter(std::move(child), std::move(childPath), std::move(identity))) return true;
  }
  return true;
}

bool DeleteKeyTree(HKEY root, const std::wstring& path) {
  std::wstring why;
  if (HoldsNul(path)) {
    if (Refused(root, path, nullptr, &why)) Report(why);
    return false;
  }
  bool canDelete = false;
  Key start = OpenToDelete(root, path, canDelete);
  if (Refused(root, path, start.get(), &why)) {
    Report(why);
    return false;
  }
  if (!start) return !KeyExists(root, path);
  // A link goes as itself; the key it leads to stays.
  if (IsLinkAt(root, path, start.get())) return canDelete && DeleteOpenKey(start.get());
  // A key that may not go is left whole: emptied, it would be a failed row
  // over a key that lost all it held.
  if (!canDelete) return false;
  return DeleteTreeFrom(start.get(), true, true);
}

bool DeleteBelow(HKEY root, const std::wstring& path) {
  std::wstring why;
  if (HoldsNul(path)) {
    if (Refused(root, path, nullptr, &why)) Report(why);
    return false;
  }
  Key start = OpenAsItself(root, path, KEY_READ);
  if (Refused(root, path, start.get(), &why)) {
    Report(why);
    return false;
  }
  if (!start) return false;
  // Emptying a link would empty the key it leads to.
  if (IsLinkAt(root, path, start.get())) {
    Report(LinkRefusal(root, path));
    return false;
  }
  DeleteTreeFrom(start.get(), false, false);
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
  reg::Key key(root, subkey, KEY_WRITE | KEY_QUERY_VALUE, REG_OPTION_OPEN_LINK);
  if (!key) return;
  // Named at a link, the values would go from the key the link leads to.
  if (reg::IsLinkAt(root, subkey, key.get())) {
    reg::Report(reg::LinkRefusal(root, subkey));
    return;
  }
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
