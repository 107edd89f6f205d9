#include "app/RecycleBinSeam.h"

#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <map>
#include <utility>

#include "common/FileLayer.h"
#include "common/Handle.h"
#include "common/ShellHelpers.h"

namespace {
RecycleBinQuery& Override() {
  static RecycleBinQuery query;
  return query;
}

std::function<std::vector<RecycleBinPlace>()>& PlacesOverride() {
  static std::function<std::vector<RecycleBinPlace>()> places;
  return places;
}

// How a set-aside index entry is named: the shell must no longer take it for
// an entry (under Wine only "*.trashinfo" are, on Windows only "$I*").
constexpr wchar_t kAsideSuffix[] = L".swpr-aside";
constexpr wchar_t kAsidePrefix[] = L"swpr-aside";

std::wstring AsideName(const RecycleBinPlace& place, const std::wstring& entryName) {
  return place.freedesktop ? entryName + kAsideSuffix : kAsidePrefix + entryName;
}

// The original entry name of a set-aside one, or empty when `name` is none.
std::wstring OriginalOfAside(const RecycleBinPlace& place, const std::wstring& name) {
  const size_t suffix = wcslen(kAsideSuffix), prefix = wcslen(kAsidePrefix);
  if (place.freedesktop) {
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kAsideSuffix) == 0)
      return name.substr(0, name.size() - suffix);
  } else if (name.size() > prefix && name.compare(0, prefix, kAsidePrefix) == 0) {
    return name.substr(prefix);
  }
  return {};
}

bool IsFolder(const std::wstring& literal) {
  DWORD a = GetFileAttributesW(literal.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool NameExists(const std::wstring& literal) {
  if (GetFileAttributesW(literal.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD e = GetLastError();
  return e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND;
}

std::wstring WithoutSlash(std::wstring path) {
  while (path.size() > 7 && path.back() == L'\\') path.pop_back();
  return path;
}

bool RenameEntry(const std::wstring& fromLiteral, const std::wstring& toLiteral) {
  return files::RenameFile(fromLiteral, toLiteral);
}

// True when the listed entry is a link: marked as one, or leading elsewhere.
bool LeadsElsewhere(const files::Listed& e) { return e.IsLink() || files::LeadsElsewhere(e.path); }

std::wstring UserSidText() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::vector<unsigned char> buf(256);
  DWORD needed = 0;
  bool ok = GetTokenInformation(token, TokenUser, buf.data(), static_cast<DWORD>(buf.size()), &needed) != 0;
  if (!ok && needed > buf.size()) {
    buf.resize(needed);
    ok = GetTokenInformation(token, TokenUser, buf.data(), needed, &needed) != 0;
  }
  CloseHandle(token);
  if (!ok) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &text) || !text) return {};
  std::wstring out = text;
  LocalFree(text);
  return out;
}

// Under Wine: the user's freedesktop trash, where Wine's shell keeps the bin.
enum class Trash { NotWine, Found, Unknown };

Trash WineTrash(std::wstring& trash) {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return Trash::NotWine;
  using DosName = WCHAR*(CDECL*)(LPCSTR);
  auto dosName = reinterpret_cast<DosName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
  char data[4096];
  DWORD n = GetEnvironmentVariableA("XDG_DATA_HOME", data, sizeof data);
  if (n > 0) {
    if (!dosName || n >= sizeof data || data[0] != '/') return Trash::Unknown;
    WCHAR* dos = dosName(data);
    if (!dos) return Trash::Unknown;
    trash = files::Literal(dos);
    HeapFree(GetProcessHeap(), 0, dos);
    if (trash.empty()) return Trash::Unknown;
    trash = WithoutSlash(trash) + L"\\Trash\\";
    return Trash::Found;
  }
  // Without XDG_DATA_HOME the trash is below the Unix home, which Wine passes on
  // in its native form ("\??\unix\home\...").
  wchar_t home[4096];
  n = GetEnvironmentVariableW(L"WINEHOMEDIR", home, 4096);
  if (n == 0 || n >= 4096 || wcsncmp(home, L"\\??\\", 4) != 0) return Trash::Unknown;
  trash = L"\\\\?\\" + std::wstring(home + 4, n - 4);
  trash = WithoutSlash(trash) + L"\\.local\\share\\Trash\\";
  return Trash::Found;
}

std::vector<RecycleBinPlace> RealPlaces() {
  std::vector<RecycleBinPlace> out;
  std::wstring trash;
  switch (WineTrash(trash)) {
    case Trash::Found: {
      RecycleBinPlace p{trash + L"files\\", trash + L"info\\", true};
      if (IsFolder(p.items) && IsFolder(p.index)) out.push_back(p);
      return out;
    }
    case Trash::Unknown:
      // A bin that cannot be looked at is never emptied: it may hold a link.
      out.push_back({L"", L"", true});
      return out;
    case Trash::NotWine:
      break;
  }
  // Every drive whose bin the emptying reaches is looked at; without the user's
  // SID no bin can be found, and the bin is not emptied.
  const std::wstring sid = UserSidText();
  if (sid.empty()) {
    out.push_back({L"", L"", false});
    return out;
  }
  for (const std::wstring& root : GetDriveList()) {
    const UINT type = GetDriveTypeW(root.c_str());
    if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) continue;
    for (const wchar_t* bin : {L"$Recycle.Bin\\", L"RECYCLER\\"}) {
      const std::wstring folder = files::Literal(root + bin + sid + L"\\");
      if (!folder.empty() && IsFolder(folder)) out.push_back({folder, folder, false});
    }
  }
  return out;
}

// Puts back entries an earlier run set aside and never restored (it was ended
// while the bin was emptied).
void RestoreLeftovers(const RecycleBinPlace& place) {
  std::vector<std::pair<std::wstring, std::wstring>> found;
  files::WalkTree(place.index, [&](const files::Listed& e) {
    if (e.IsFolder()) return files::Visit::SkipFolder;
    std::wstring original = OriginalOfAside(place, std::wstring(e.name));
    if (!original.empty()) found.emplace_back(e.path, place.index + original);
    return files::Visit::Continue;
  });
  for (const auto& [aside, original] : found)
    if (!NameExists(original)) RenameEntry(aside, original);
}

struct ItemLinks {
  bool itself = false;  // the item is a link
  bool inside = false;  // a link lies somewhere below the item
  bool folder = false;
};
}  // namespace

const RecycleBinQuery& RecycleBinQueryOverride() { return Override(); }
void SetRecycleBinQueryForTest(RecycleBinQuery query) { Override() = std::move(query); }

std::vector<RecycleBinPlace> RecycleBinPlaces() {
  if (PlacesOverride()) return PlacesOverride()();
  return RealPlaces();
}

void SetRecycleBinPlacesForTest(std::function<std::vector<RecycleBinPlace>()> places) {
  PlacesOverride() = std::move(places);
}

std::wstring RecycleBinIndexEntry(const RecycleBinPlace& place, const std::wstring& itemName) {
  if (place.freedesktop) return place.index + itemName + L".trashinfo";
  if (itemName.size() > 2 && itemName[0] == L'$' && (itemName[1] == L'R' || itemName[1] == L'r'))
    return place.index + L"$I" + itemName.substr(2);
  return {};
}

RecycleBinLinkCheck CheckRecycleBinLinks() {
  RecycleBinLinkCheck check;
  for (RecycleBinPlace place : RecycleBinPlaces()) {
    // Every path below is literal, so the bin's own names are never rewritten.
    place.items = files::Literal(place.items);
    place.index = files::Literal(place.index);
    if (place.items.empty() || place.index.empty()) {
      check.safeToEmpty = false;
      continue;
    }
    RestoreLeftovers(place);
    if (place.freedesktop) {
      // Emptying deletes each item's entry as well: an entry that is a link would
      // take its target with it. Such a bin is not emptied at all.
      files::WalkTree(place.index, [&](const files::Listed& e) {
        if (LeadsElsewhere(e)) {
          check.keptItems.push_back(e.path);
          check.safeToEmpty = false;
        }
        return e.IsFolder() ? files::Visit::SkipFolder : files::Visit::Continue;
      });
    }
    std::map<std::wstring, ItemLinks> items;  // by the item's name in the bin folder
    files::WalkTree(place.items, [&](const files::Listed& e) {
      std::wstring rest = e.path.substr(place.items.size());
      const size_t slash = rest.find(L'\\');
      const bool top = slash == std::wstring::npos || slash + 1 == rest.size();
      ItemLinks& item = items[rest.substr(0, slash)];
      if (top) item.folder = e.IsFolder();
      if (LeadsElsewhere(e)) {
        (top ? item.itself : item.inside) = true;
        return files::Visit::SkipFolder;
      }
      return files::Visit::Continue;
    });
    for (const auto& [name, links] : items) {
      if (!links.itself && !links.inside) continue;
      const std::wstring item = place.items + name;
      const std::wstring entry = RecycleBinIndexEntry(place, name);
      // A link alone loses its own name, where the file layer can act on that name.
      if (links.itself) {
        const bool gone = links.folder ? files::RemoveEmptyFolder(item + L"\\") : files::DeleteFileNow(item);
        if (gone && !NameExists(item)) {
          if (!entry.empty()) files::DeleteFileNow(entry);
          check.removed.push_back(item);
          continue;
        }
      }
      // Otherwise the item stays in the bin, out of the emptying's reach.
      check.keptItems.push_back(item);
      if (place.freedesktop && (entry.empty() || !NameExists(entry))) continue;  // not listed: never emptied
      const std::wstring aside = entry.empty() ? std::wstring() : place.index + AsideName(place, entry.substr(place.index.size()));
      if (aside.empty() || NameExists(aside) || !RenameEntry(entry, aside)) {
        check.safeToEmpty = false;
        continue;
      }
      check.asideEntries.emplace_back(aside, entry);
    }
  }
  return check;
}

void RestoreRecycleBinEntries(const RecycleBinLinkCheck& check) {
  for (const auto& [aside, original] : check.asideEntries)
    if (!NameExists(original)) RenameEntry(aside, original);
}
