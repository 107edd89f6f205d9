#include "common/UrlCache.h"

#include <new>
#include <vector>

namespace {
// Most records fit; a larger one grows the buffer to the size the cache reports.
constexpr DWORD kFirstRecordBytes = 1024;

// One URL-cache record at a time, in a buffer that never is smaller than the
// size handed to the cache (8-byte cells keep the record's pointers aligned).
class CacheRecord {
 public:
  CacheRecord() : cells_(kFirstRecordBytes / sizeof(ULONGLONG)) {}
  INTERNET_CACHE_ENTRY_INFOW* get() { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(cells_.data()); }
  DWORD capacity() const { return static_cast<DWORD>(cells_.size() * sizeof(ULONGLONG)); }
  // After a failed call that reported `needed` bytes: true when the record was
  // only too small and has grown, so the call can be repeated.
  bool GrowAfterFailure(DWORD needed) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= capacity()) return false;
    try {
      cells_.assign((needed + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

 private:
  std::vector<ULONGLONG> cells_;
};
}  // namespace

void ForEachUrlCacheEntry(const std::function<void(const INTERNET_CACHE_ENTRY_INFOW&)>& visit) {
  CacheRecord record;
  HANDLE find = nullptr;
  for (;;) {
    DWORD size = record.capacity();
    find = FindFirstUrlCacheEntryW(nullptr, record.get(), &size);
    if (find || !record.GrowAfterFailure(size)) break;
  }
  if (!find) return;  // an empty cache, or one that cannot be listed
  for (;;) {
    visit(*record.get());
    BOOL found = FALSE;
    for (;;) {
      DWORD size = record.capacity();
      found = FindNextUrlCacheEntryW(find, record.get(), &size);
      // After the last entry the call fails with ERROR_NO_MORE_ITEMS.
      if (found || !record.GrowAfterFailure(size)) break;
    }
    if (!found) break;
  }
  FindCloseUrlCache(find);
}

std::wstring CachedFileFor(const std::wstring& url) {
  DWORD size = 0;
  GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
  if (size == 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::vector<unsigned long long> buffer((size + 7) / 8);  // 8-byte cells keep the record's pointers aligned
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  if (!GetUrlCacheEntryInfoW(url.c_str(), info, &size) || !info->lpszLocalFileName) return {};
  return info->lpszLocalFileName;
}
