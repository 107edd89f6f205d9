#include "plugins/PluginWildcard.h"

#include <windows.h>

namespace plugins {
namespace {

wchar_t Lower(wchar_t c) {
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
  // CharLowerW takes one character in the low word of its argument when the
  // high word is zero, and lowers it in place without touching memory.
  return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
}

// The end of the bracket list that opens at spec[open] ("["): the index of its
// "]", or npos when it is not closed.
size_t BracketEnd(std::wstring_view spec, size_t open) {
  return spec.find(L']', open + 1);
}

// Does the single-character token at spec[p] take c (already lower-cased)?
// `next` receives the index after the token. The pattern is valid.
bool TokenTakes(std::wstring_view spec, size_t p, wchar_t c, size_t& next) {
  wchar_t t = spec[p];
  if (t == L'?') {
    next = p + 1;
    return true;
  }
  if (t == L'#') {
    next = p + 1;
    return c >= L'0' && c <= L'9';
  }
  if (t == L'[') {
    size_t end = BracketEnd(spec, p);
    next = end + 1;
    size_t i = p + 1;
    bool negate = i < end && spec[i] == L'!';
    if (negate) ++i;
    bool in = false;
    while (i < end) {
      wchar_t lo = Lower(spec[i]);
      if (i + 2 < end && spec[i + 1] == L'-') {
        wchar_t hi = Lower(spec[i + 2]);
        if (c >= lo && c <= hi) in = true;
        i += 3;
      } else {
        if (c == lo) in = true;
        ++i;
      }
    }
    return in != negate;
  }
  next = p + 1;
  return Lower(t) == c;
}

}  // namespace

bool IsValidFileSpec(std::wstring_view spec) {
  for (size_t p = 0; p < spec.size(); ++p) {
    if (spec[p] != L'[') continue;
    size_t end = BracketEnd(spec, p);
    if (end == std::wstring_view::npos) return false;
    p = end;
  }
  return true;
}

bool FileSpecMatches(std::wstring_view spec, std::wstring_view name) {
  if (spec == L"*.*") return true;
  if (!IsValidFileSpec(spec)) return false;
  constexpr size_t kNone = std::wstring_view::npos;
  size_t p = 0, n = 0;
  size_t starP = kNone, starN = 0;  // after the last "*" seen, and where in the name it resumes
  while (n < name.size()) {
    if (p < spec.size() && spec[p] == L'*') {
      starP = ++p;
      starN = n;
      continue;
    }
    size_t next = 0;
    if (p < spec.size() && TokenTakes(spec, p, Lower(name[n]), next)) {
      p = next;
      ++n;
      continue;
    }
    if (starP == kNone) return false;
    // Let the last "*" take one more character and try again from there.
    p = starP;
    n = ++starN;
  }
  while (p < spec.size() && spec[p] == L'*') ++p;
  return p == spec.size();
}

}  // namespace plugins
