#include "common/FileLayerMounts.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/FileLayer.h"
#include "common/Handle.h"
#include "common/TextHelpers.h"

namespace files {
namespace {

// How long a reading of the mount table serves the walk's quick tests. A
// removal asks for a reading begun after its handle opened (ReadMountsSince).
constexpr ULONGLONG kTableLifetimeMs = 1000;

struct MountEdge {
  uint64_t rootIndex = 0;    // what is mounted there
  uint64_t folderIndex = 0;  // the folder holding the mount point; 0: unknown, any folder
  std::wstring name;         // the mount point's own name in that folder
};

// One line of the table.
struct MountLine {
  long id = 0;
  long parent = 0;
  uint64_t device = 0;  // major << 20 | minor
  std::string point;    // Unix path, unescaped
};

struct MountTable {
  std::mutex lock;
  bool loaded = false;
  ULONGLONG readAt = 0;            // tick count of the last reading
  uint64_t readBegun = 0;          // MountClock() when the last reading began
  HANDLE file = INVALID_HANDLE_VALUE;  // the table, kept open: each reading is one read from its start
  std::string text;                // the table as last read
  std::vector<MountEdge> edges;    // sorted by rootIndex
  std::vector<uint64_t> indexes;   // rootIndex of every edge, sorted
  // The mounts a path lookup reaches (none hidden below a later mount), by the
  // final path of their mount point without a final "".
  std::unordered_map<std::wstring, uint64_t> volumes;
};

MountTable& Table() {
  static MountTable table;
  return table;
}

// The whole table, read from its start through the handle kept open (a kernel
// table of this kind is made afresh by every read from its start).
bool ReadTable(MountTable& t, std::string& out) {
  out.clear();
  if (t.file == INVALID_HANDLE_VALUE)
    t.file = CreateFileW(L"\\\\?\\unix\\proc\\self\\mountinfo", GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (t.file == INVALID_HANDLE_VALUE) return false;
  char buf[16384];
  for (;;) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(out.size());
    DWORD got = 0;
    if (!ReadFile(t.file, buf, sizeof buf, &got, &at)) return GetLastError() == ERROR_HANDLE_EOF;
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

// The lines of the table, in its order.
std::vector<MountLine> LinesOf(const std::string& text) {
  std::vector<MountLine> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    std::string_view fields[5];
    size_t pos = 0;
    int n = 0;
    for (; n < 5 && pos <= line.size(); ++n) {
      size_t stop = line.find(' ', pos);
      if (stop == std::string_view::npos) stop = line.size();
      fields[n] = line.substr(pos, stop - pos);
      pos = stop + 1;
    }
    if (n < 5) continue;
    MountLine m;
    m.id = std::strtol(std::string(fields[0]).c_str(), nullptr, 10);
    m.parent = std::strtol(std::string(fields[1]).c_str(), nullptr, 10);
    const std::string dev(fields[2]);
    const size_t colon = dev.find(':');
    if (colon != std::string::npos)
      m.device = (std::strtoull(dev.substr(0, colon).c_str(), nullptr, 10) << 20) |
                 (std::strtoull(dev.substr(colon + 1).c_str(), nullptr, 10) & 0xFFFFF);
    m.point = Unescape(fields[4]);
    if (!m.point.empty() && m.point[0] == '/') out.push_back(std::move(m));
  }
  return out;
}

// True when the Unix path `outer` is `inner` or a folder above it.
bool Holds(const std::string& outer, const std::string& inner) {
  if (outer == "/") return true;
  return inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         (inner.size() == outer.size() || inner[outer.size()] == '/');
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

std::wstring WithoutFinalSlash(std::wstring path) {
  while (path.size() > 4 && path.back() == L'\\') path.pop_back();
  return path;
}

// The volume of a mount: its device and its number, never 0 and never a
// drive's own (those are below 2^32).
uint64_t MountVolume(const MountLine& m) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(m.id)) << 32 | (m.device & 0xFFFFFFFFu)) | (1ull << 63);
}

void Rebuild(MountTable& t) {
  t.edges.clear();
  t.volumes.clear();
  const std::vector<MountLine> lines = LinesOf(t.text);
  std::unordered_map<long, size_t> byId;
  for (size_t i = 0; i < lines.size(); ++i) byId[lines[i].id] = i;
  auto isAncestor = [&](long ancestor, const MountLine& m) {
    long at = m.parent;
    for (size_t steps = 0; steps <= lines.size(); ++steps) {
      if (at == ancestor) return true;
      auto it = byId.find(at);
      if (it == byId.end() || lines[it->second].parent == at) return false;
      at = lines[it->second].parent;
    }
    return false;
  };
  for (const MountLine& m : lines) {
    const std::wstring literal = UnixLiteral(m.point);
    MountEdge edge;
    if (IndexOfUnixPath(literal, edge.rootIndex)) {  // else gone, or nothing a drive can reach
      const size_t slash = literal.find_last_of(L'\\');
      edge.name = literal.substr(slash + 1);
      const std::string parent = m.point.substr(0, m.point.find_last_of('/'));
      if (!IndexOfUnixPath(UnixLiteral(parent.empty() ? "/" : parent), edge.folderIndex)) edge.folderIndex = 0;
      t.edges.push_back(std::move(edge));
    }
    // A mount a path lookup no longer reaches: another mount on its point or
    // on a folder above it that is not one of its own parents came later.
    bool hidden = false;
    for (const MountLine& other : lines)
      if (&other != &m && Holds(other.point, m.point) && !isAncestor(other.id, m)) hidden = true;
    if (hidden) continue;
    // Its point in the form Wine gives final paths: under the deepest drive
    // that holds it, or "\\?\unix\..." outside every drive.
    Handle h(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::wstring finalPath = h.valid() ? FinalPath(h.get()) : std::wstring();
    t.volumes[WithoutFinalSlash(finalPath.empty() ? literal : finalPath)] = MountVolume(m);
  }
  std::sort(t.edges.begin(), t.edges.end(),
            [](const MountEdge& a, const MountEdge& b) { return a.rootIndex < b.rootIndex; });
  t.indexes.clear();
  for (const MountEdge& e : t.edges) t.indexes.push_back(e.rootIndex);
}

// Reads the table now and rebuilds what it changed. Called with the lock held.
void ReadNow(MountTable& t) {
  const uint64_t begun = MountClock();
  std::string text;
  if (!ReadTable(t, text)) text.clear();
  t.readAt = GetTickCount64();
  t.readBegun = begun;
  if (t.loaded && text == t.text) return;
  t.text = std::move(text);
  t.loaded = true;
  Rebuild(t);
}

// Brings the table up to date when it is older than its lifetime. Called with the lock held.
void Refresh(MountTable& t) {
  if (t.loaded && GetTickCount64() - t.readAt < kTableLifetimeMs) return;
  ReadNow(t);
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

uint64_t MountClock() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

void ReadMountsSince(uint64_t openedAt) {
  if (!UnderWine()) return;
  MountTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // A reading that began after the handle opened knows every mount it could
  // have passed through; one begun before may not.
  if (!t.loaded || t.readBegun <= openedAt) ReadNow(t);
}

MountPlace PlaceOf(const std::wstring& finalPath, uint64_t openedAt) {
  MountPlace place;
  if (!UnderWine()) return place;
  MountTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (openedAt == 0) Refresh(t);
  else if (!t.loaded || t.readBegun <= openedAt) ReadNow(t);
  // The longest leading part of the path, folder by folder, that is a mount point.
  const std::wstring path = WithoutFinalSlash(finalPath);
  for (size_t end = path.size(); end > 4;) {
    auto it = t.volumes.find(end == path.size() ? path : path.substr(0, end));
    if (it != t.volumes.end()) {
      place.volume = it->second;
      place.mountPoint = end == path.size();
      return place;
    }
    end = path.find_last_of(L'\\', end - 1);
    if (end == std::wstring::npos) break;
  }
  // No mount by path: the disk of the drive itself.
  if (path.size() >= 6 && path.compare(0, 4, L"\\\\?\\") == 0 && path[5] == L':')
    place.volume = 0x100u | static_cast<uint64_t>(towupper(path[4]));
  return place;
}

void ForgetMountTable() {
  MountTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.loaded = false;
  t.readBegun = 0;
  t.text.clear();
}

}  // namespace files
