#pragma once
// The readable text of an HTML page, for a view that shows pages where the
// system's browser renders nothing. Nothing in the page is run or fetched:
// scripts, styles, the head and comments are dropped; headings, paragraphs,
// list items and table rows start lines of their own; a link is shown as its
// text followed by its target in brackets; character references are decoded;
// blanks are folded as a browser folds them (kept inside <pre>).
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct HtmlLink {
  std::wstring target;  // the href as written (entities decoded)
  size_t from = 0;      // where the link's text starts and ends in the page text
  size_t to = 0;
};

struct HtmlPage {
  std::wstring title;
  std::wstring text;  // lines end in CR LF
  std::vector<HtmlLink> links;
};

HtmlPage HtmlToText(std::wstring_view html);

// The characters of a page's bytes: UTF-16 with its byte-order mark, UTF-8
// (with or without its mark) when the bytes are valid UTF-8, otherwise the
// system's ANSI code page.
std::wstring DecodePageBytes(std::string_view bytes);

}  // namespace ui
