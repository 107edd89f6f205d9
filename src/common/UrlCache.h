#pragma once
// The Windows URL cache, listed one record at a time. The cache category
// cleaner and the cache viewer both list it through here.
#include <windows.h>
#include <wininet.h>

#include <functional>
#include <string>

// Calls `visit` for every entry of the URL cache, in the order the cache lists
// them. The record is valid only during the call. A record larger than the
// first guess grows the buffer to the size the cache reports, so no entry is
// skipped for its size. An empty cache, or one that cannot be listed, visits
// nothing.
void ForEachUrlCacheEntry(const std::function<void(const INTERNET_CACHE_ENTRY_INFOW&)>& visit);

// The local file that holds the cached copy of `url`; empty when the cache has
// no copy of it (or the entry names no file).
std::wstring CachedFileFor(const std::wstring& url);
