#include "common/FileLayerMounts.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "common/FileLayer.h"
#include "common/Handle.h"
#include "common/TextHelpers.h"

namespace files {
namespace {

// How long a reading of the mount table is trusted. A removal asks for every
// file; the table is read again at most this often (a mount made since then
// still changes the file index a scan recorded, which the removal checks).
constexpr ULONGLONG kTableLifetimeMs = 1000;

struct MountEdge {
  uint64_t rootIndex = 0;    // what is mounted there
  uint64_t folderIndex = 0;  // the folder holding the mount point; 0: unknown, any folder
  std::wstring name;         // the mount point's own name in that folder
};

struct MountTable {
  std::mutex lock;
  bool loaded = false;
  ULONGLONG readAt = 0;
  std::string text;                // the table as last read
  std::vector<MountEdge> edges;    // sorted by rootIndex
  std::vector<uint64_t> indexes;   // rootIndex of every edge, sorted
};

MountTable& Table() {
  static MountTable table;
  return table;
}

bool UnderWine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// The whole of a small file of the host, by its Unix path.
bool ReadUnixFile(const wchar_t* literal, std::string& out) {
  out.clear();
  Handle h(CreateFileW(literal, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, 0, nullptr));
  if (!h.valid()) return false;
  char buf[16384];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) return false;
    if (got == 0) return true;
    out.append(buf, got);
    if (out.size() > (16u << 20)) return false;
  }
}

// A mount point field of the table: blanks, tabs, line ends and backslashes are
// written as "\ooo" octal escapes.
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// The mount point (fifth field) of each line of the table.
std::vector<std::string> MountPointsOf(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    size_t pos = 0;
    for (int field = 0; field < 4 && pos != std::string_view::npos; ++field) {
      pos = line.find(' ', pos);
      if (pos != std::string_view::npos) ++pos;
    }
    if (pos != std::string_view::npos) {
      size_t stop = line.find(' ', pos);
      std::string point = Unescape(line.substr(pos, stop == std::string_view::npos ? std::string_view::npos : stop - pos));
      if (point.size() > 1 && point[0] == '/') out.push_back(point);
    }
    start = end + 1;
  }
  return out;
}

// "\\?\unix\a\b" for the Unix path "/a/b" (file names under Wine are UTF-8).
std::wstring UnixLiteral(const std::string& unixPath) {
  int n = MultiByteToWideChar(CP_UTF8, 0, unixPath.data(), static_cast<int>(unixPath.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, unixPath.data(), static_cast<int>(unixPath.size()), wide.data(), n);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return L"\\\\?\\unix" + wide;
}

bool IndexOfUnixPath(const std::wstring& literal, uint64_t& index) {
  Handle h(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return h.valid() && QueryFileIndex(h.get(), index);
}

void Rebuild(MountTable& t) {
  t.edges.clear();
  for (const std::string& point : MountPointsOf(t.text)) {
    MountEdge edge;
    const std::wstring literal = UnixLiteral(point);
    if (!IndexOfUnixPath(literal, edge.rootIndex)) continue;  // gone, or nothing a drive can reach
    const size_t slash = literal.find_last_of(L'\\');
    edge.name = literal.substr(slash + 1);
    const std::string parent = point.substr(0, point.find_last_of('/'));
    if (!IndexOfUnixPath(UnixLiteral(parent.empty() ? "/" : parent), edge.folderIndex)) edge.folderIndex = 0;
    t.edges.push_back(std::move(edge));
  }
  std::sort(t.edges.begin(), t.edges.end(),
            [](const MountEdge& a, const MountEdge& b) { return a.rootIndex < b.rootIndex; });
  t.indexes.clear();
  for (const MountEdge& e : t.edges) t.indexes.push_back(e.rootIndex);
}

// Brings the table up to date when it is older than its lifetime. Called with the lock held.
void Refresh(MountTable& t) {
  const ULONGLONG now = GetTickCount64();
  if (t.loaded && now - t.readAt < kTableLifetimeMs) return;
  std::string text;
  if (!ReadUnixFile(L"\\\\?\\unix\\proc\\self\\mountinfo", text)) text.clear();
  t.readAt = now;
  if (t.loaded && text == t.text) return;
  t.text = std::move(text);
  t.loaded = true;
  Rebuild(t);
}

}  // namespace

bool MayBeMountPoint(uint64_t fileIndex) {
  if (!UnderWine()) return false;
  MountTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  Refresh(t);
  return std::binary_search(t.indexes.begin(), t.indexes.end(), fileIndex);
}

bool IsMountEntry(uint64_t fileIndex, uint64_t folderIndex, std::wstring_view name) {
  if (!UnderWine()) return false;
  MountTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  Refresh(t);
  auto range = std::equal_range(t.indexes.begin(), t.indexes.end(), fileIndex);
  for (auto it = range.first; it != range.second; ++it) {
    const MountEdge& e = t.edges[static_cast<size_t>(it - t.indexes.begin())];
    if ((e.folderIndex == 0 || folderIndex == 0 || e.folderIndex == folderIndex) && SameTextNoCase(e.name, name))
      return true;
  }
  return false;
}

bool IsMountPoint(HANDLE h, const std::wstring& literal, uint64_t index) {
  if (!UnderWine()) return false;
  if (index == 0 && !QueryFileIndex(h, index)) return true;
  if (!MayBeMountPoint(index)) return false;
  std::wstring path = literal;
  while (path.size() > 7 && path.back() == L'\\') path.pop_back();
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return true;
  uint64_t folderIndex = 0;
  Handle folder(CreateFileW(path.substr(0, slash + 1).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid() || !QueryFileIndex(folder.get(), folderIndex)) folderIndex = 0;
  return IsMountEntry(index, folderIndex, std::wstring_view(path).substr(slash + 1));
}

void ForgetMountTable() {
  MountTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.loaded = false;
  t.text.clear();
}

}  // namespace files
