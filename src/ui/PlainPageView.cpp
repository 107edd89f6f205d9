/*
 * Turns an HTML page into plain text in a read-only edit control that fills a container window,
 * and follows links from that text. ShowPage, ShowMessage and Clear all go through SetText, which
 * stores the address and shifts each link's range past the heading lines so it matches the edit's
 * text. EditProc follows a link on Enter or double-click through LinkAt and FollowAt, which
 * resolves the target with ResolveLink and hands it to onFollow. ContainerProc keeps the edit
 * sized to the container, paints it in window colours and passes focus to it.
 */
#include "ui/PlainPageView.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>

namespace ui {

const wchar_t kPlainViewNotice[] =
    L"This page is shown as plain text: its full view needs a web browser engine, which is not available here. "
    L"Press Enter on a line with a link to follow it.";

namespace {
constexpr wchar_t kRule[] = L"\r\n\r\n";

bool HasScheme(const std::wstring& s) {
  const size_t colon = s.find(L':');
  if (colon == std::wstring::npos || colon < 2) return false;  // "C:" is a drive, not a scheme
  for (size_t i = 0; i < colon; ++i)
    if (!iswalpha(s[i]) && s[i] != L'+' && s[i] != L'-' && s[i] != L'.') return false;
  return true;
}

// Joins the segments of `rel` to `base` (which ends in `sep`), taking "." and
// ".." out; ".." never climbs above `floor` characters of base.
std::wstring Join(std::wstring base, size_t floor, const std::wstring& rel, wchar_t sep) {
  // Each pass takes the text up to the next '/' or '\'. Example: base "C:\a\b\", floor 3, rel
  // "..\c.txt": ".." pops the trailing '\' and erases after the '\' before "b", giving "C:\a\";
  // "c.txt" is last, so no separator follows it, and the result is "C:\a\c.txt".
  size_t from = 0;
  while (from <= rel.size()) {
    size_t end = rel.find_first_of(L"/\\", from);
    if (end == std::wstring::npos) end = rel.size();
    std::wstring part = rel.substr(from, end - from);
    // Only the final segment gets no separator after it, so a file name stays a file name while
    // folders keep their trailing separator.
    const bool last = end == rel.size();
    if (part == L"..") {
      // A ".." with base already at floor is dropped, so "C:\..\x" stays under "C:\".
      if (base.size() > floor) {
        base.pop_back();
        // With no separator left, npos + 1 wraps to 0 and the max keeps the cut at floor.
        base.erase(std::max(base.rfind(sep) + 1, floor));
      }
    } else if (!part.empty() && part != L".") {
      base += part;
      if (!last) base += sep;
    }
    from = end + 1;
  }
  return base;
}
}  // namespace

std::wstring ResolveLink(const std::wstring& page, const std::wstring& target) {
  // A target that is only a fragment, such as "#top", is left empty here and resolves to the page
  // itself.
  std::wstring t = target.substr(0, target.find(L'#'));
  if (t.empty()) return page;
  if (HasScheme(t)) return t;
  if (HasScheme(page)) {
    // A web address: its folder is up to the last "/" of the path.
    const size_t hostStart = page.find(L"//");
    const size_t pathStart = hostStart == std::wstring::npos ? std::wstring::npos : page.find(L'/', hostStart + 2);
    std::wstring root = pathStart == std::wstring::npos ? page + L"/" : page.substr(0, pathStart + 1);
    std::wstring path = pathStart == std::wstring::npos ? L"" : page.substr(pathStart + 1);
    path = path.substr(0, path.find_first_of(L"?#"));
    if (t[0] == L'/') return Join(root, root.size(), t.substr(1), L'/');
    const size_t slash = path.rfind(L'/');
    std::wstring folder = root + (slash == std::wstring::npos ? L"" : path.substr(0, slash + 1));
    return Join(folder, root.size(), t, L'/');
  }
  // A local path: relative to the page's folder, never above its drive.
  const size_t slash = page.rfind(L'\\');
  // A page with no backslash has no folder, so the target is returned as it is.
  if (slash == std::wstring::npos) return t;
  size_t floor = 3;  // "C:\"
  // A page starting "\\?\" has the seven-character floor "\\?\C:\"; std::min keeps the floor
  // within the page's folder, and a query after '?' is dropped.
  if (page.rfind(L"\\\\?\\", 0) == 0) floor = 7;
  return Join(page.substr(0, slash + 1), std::min(floor, slash + 1), t.substr(0, t.find(L'?')), L'\\');
}

PlainPageView::PlainPageView(HWND container) : container_(container) {
  RECT r{};
  GetClientRect(container, &r);
  edit_ = CreateWindowExW(0, WC_EDITW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                              ES_AUTOVSCROLL | ES_NOHIDESEL,
                          0, 0, r.right, r.bottom, container, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Without an edit no subclass is installed; the other methods check edit_ and then do nothing.
  if (!edit_) return;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetAncestor(container, GA_ROOT), WM_GETFONT, 0, 0));
  if (!font) font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(6, 6));
  // Both subclasses keep a raw pointer to this view, so the view must be destroyed before either
  // window goes away.
  SetWindowSubclass(edit_, &PlainPageView::EditProc, 0, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(container_, &PlainPageView::ContainerProc, 0, reinterpret_cast<DWORD_PTR>(this));
  // The container hands the keyboard on to the edit: Tab reaches it, and leaves it.
  SetWindowLongPtrW(container_, GWL_EXSTYLE, GetWindowLongPtrW(container_, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  // The container loses its own tab stop, so Tab lands on the edit rather than on it.
  SetWindowLongPtrW(container_, GWL_STYLE, GetWindowLongPtrW(container_, GWL_STYLE) & ~WS_TABSTOP);
}

PlainPageView::~PlainPageView() {
  // Subclasses are removed only from windows still alive.
  if (container_ && IsWindow(container_)) RemoveWindowSubclass(container_, &PlainPageView::ContainerProc, 0);
  if (edit_ && IsWindow(edit_)) {
    RemoveWindowSubclass(edit_, &PlainPageView::EditProc, 0);
    DestroyWindow(edit_);
  }
}

void PlainPageView::ShowPage(const std::wstring& address, const std::wstring& html) {
  HtmlPage page = HtmlToText(html);
  std::wstring head = std::wstring(kPlainViewNotice) + kRule;
  // The title stands first, unless the page itself begins with it.
  if (!page.title.empty() && page.text.rfind(page.title, 0) != 0)
    head += page.title + L"\r\n" + std::wstring(page.title.size(), L'=') + kRule;
  // head.size() shifts each link so its offsets count from the start of the edit's text, past the
  // notice and title.
  SetText(address, head + page.text, std::move(page.links), head.size());
}

void PlainPageView::ShowMessage(const std::wstring& address, const std::wstring& text) {
  // A message has no links, so nothing is shifted.
  SetText(address, std::wstring(kPlainViewNotice) + kRule + text, {}, 0);
}

void PlainPageView::Clear() { SetText(L"", L"", {}, 0); }

void PlainPageView::SetText(const std::wstring& address, const std::wstring& text, std::vector<HtmlLink> links,
                            size_t shift) {
  address_ = address;
  for (HtmlLink& l : links) {
    // Example: with a 120-character head, a link at 5..12 of the page text becomes 125..132.
    l.from += shift;
    l.to += shift;
  }
  links_ = std::move(links);
  if (edit_) {
    SetWindowTextW(edit_, text.c_str());
    // Each new text starts with the caret at the top, scrolled into view.
    SendMessageW(edit_, EM_SETSEL, 0, 0);
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  }
}

std::wstring PlainPageView::Text() const {
  if (!edit_) return {};
  const int n = GetWindowTextLengthW(edit_);
  // One more character for the terminating NUL, then resized to the text's length.
  std::wstring s(n + 1, L'\0');
  GetWindowTextW(edit_, s.data(), n + 1);
  s.resize(n);
  return s;
}

const HtmlLink* PlainPageView::LinkAt(size_t offset, bool onTheLine) const {
  // Both ends are inclusive; the first link in list order that holds the offset wins.
  for (const HtmlLink& l : links_)
    if (offset >= l.from && offset <= l.to) return &l;
  if (!onTheLine || !edit_) return nullptr;
  // Else the first link on the line the caret is on, as the view shows it: a
  // paragraph wraps over many lines, and Enter on one of them must not open a
  // link the user cannot see there.
  const LRESULT line = SendMessageW(edit_, EM_LINEFROMCHAR, offset, 0);
  const LRESULT start = SendMessageW(edit_, EM_LINEINDEX, line, 0);
  // EM_LINEINDEX gives -1 for a line that does not exist.
  if (start < 0) return nullptr;
  const size_t from = static_cast<size_t>(start);
  const size_t to = from + static_cast<size_t>(SendMessageW(edit_, EM_LINELENGTH, start, 0));
  // A link counts for the line when it starts there, even if it ends on the next line.
  for (const HtmlLink& l : links_)
    if (l.from >= from && l.from <= to) return &l;
  return nullptr;
}

bool PlainPageView::FollowAt(size_t offset, bool onTheLine) {
  const HtmlLink* chosen = LinkAt(offset, onTheLine);
  if (!chosen) return false;
  // True whenever a link was found, even with no onFollow set.
  if (onFollow) onFollow(ResolveLink(address_, chosen->target));
  return true;
}

LRESULT CALLBACK PlainPageView::EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<PlainPageView*>(data);
  switch (msg) {
    case WM_GETDLGCODE: {
      // A read-only page takes the arrows and, on a link, Enter; Tab and Esc stay the window's.
      LRESULT code = DefSubclassProc(hwnd, msg, wp, lp) & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
      const MSG* m = reinterpret_cast<const MSG*>(lp);
      // Only an Enter key-down is wanted, so Enter reaches WM_KEYDOWN below.
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_KEYDOWN:
      if (wp == VK_RETURN) {
        DWORD start = 0;
        // EM_GETSEL stores the selection start; with nothing selected that is the caret.
        SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        self->FollowAt(start, true);
        // Enter is eaten whether or not a link was found.
        return 0;
      }
      break;
    case WM_CHAR:
      // The character from Enter is dropped as well, so the key does nothing more once WM_KEYDOWN
      // has taken it.
      if (wp == L'\r' || wp == L'\n') return 0;
      break;
    case WM_LBUTTONDBLCLK: {
      // The default handling runs first and selects the word under the pointer, so the start read
      // next lies in that word.
      LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
      DWORD start = 0;
      SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
      self->FollowAt(start, false);  // a double-click elsewhere only selects a word
      return r;
    }
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PlainPageView::ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<PlainPageView*>(data);
  // WM_SIZE carries the new client width and height in lParam.
  if (msg == WM_SIZE && self->edit_) MoveWindow(self->edit_, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
  if (msg == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lp) == self->edit_) {
    // Read as a page, not as a greyed-out box.
    HDC dc = reinterpret_cast<HDC>(wp);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  // Focus given to the container passes straight on to the edit.
  if (msg == WM_SETFOCUS && self->edit_) {
    SetFocus(self->edit_);
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace ui
