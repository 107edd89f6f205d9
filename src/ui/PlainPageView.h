#pragma once
// A page's text in a read-only edit control, for where the system's browser
// renders nothing (no HTML engine installed or allowed): the page's headings,
// paragraphs and links as plain text, under a line saying why. Enter on a line
// that holds a link follows it (the owner decides what following means).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/HtmlText.h"

namespace ui {

// The line above every page in the plain view.
extern const wchar_t kPlainViewNotice[];

class PlainPageView {
 public:
  // Creates the edit control filling `container` (which it follows in size).
  explicit PlainPageView(HWND container);
  ~PlainPageView();
  PlainPageView(const PlainPageView&) = delete;
  PlainPageView& operator=(const PlainPageView&) = delete;

  // Shows the text of the HTML page `html`, which came from `address`.
  void ShowPage(const std::wstring& address, const std::wstring& html);
  // Shows a sentence instead of a page (a page that could not be read, say).
  void ShowMessage(const std::wstring& address, const std::wstring& text);
  void Clear();

  HWND Window() const { return edit_; }
  std::wstring Text() const;
  const std::wstring& Address() const { return address_; }
  const std::vector<HtmlLink>& Links() const { return links_; }
  // The link at `offset` of the text; with `onTheLine`, else the first link on
  // the line of the view that holds `offset`.
  const HtmlLink* LinkAt(size_t offset, bool onTheLine) const;
  // Follows that link, if there is one: true when one was.
  bool FollowAt(size_t offset, bool onTheLine);

  // Called with the target, resolved against the page's address, of a link the user follows.
  std::function<void(const std::wstring& target)> onFollow;

 private:
  static LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  static LRESULT CALLBACK ContainerProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  void SetText(const std::wstring& address, const std::wstring& text, std::vector<HtmlLink> links, size_t shift);

  HWND container_ = nullptr;
  HWND edit_ = nullptr;
  std::wstring address_;
  std::vector<HtmlLink> links_;  // offsets into the edit's text
};

// A link's target resolved against the address of its page: an address with a
// scheme stays as it is; a relative one is joined to the page's folder (a
// local path or a web address), "." and ".." taken out, the fragment dropped.
std::wstring ResolveLink(const std::wstring& page, const std::wstring& target);

}  // namespace ui
