/*
 * Turns an HTML page into plain text with a list of link ranges, and guesses the character
 * encoding of raw page bytes. HtmlToText scans the markup once: ReadTag parses each tag,
 * DecodeEntity handles character references in text and attribute values, and every visible
 * character goes through a Writer. The Writer folds blanks, turns block tags into line breaks and
 * records where link text falls in the output. Only the writer's page carries state between steps;
 * the scanner's own flags track preformatted text, an open link and an open heading.
 */
#include "ui/HtmlText.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace ui {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f'; }

std::wstring Lower(std::wstring_view s) {
  std::wstring out(s);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

struct NamedEntity {
  const wchar_t* name;
  wchar_t value;
};
// Named references are matched case-sensitively against this table, so "Auml" and "auml" are
// different entries and "AMP" is not recognised.
constexpr NamedEntity kEntities[] = {
    {L"amp", L'&'},       {L"lt", L'<'},        {L"gt", L'>'},        {L"quot", L'"'},      {L"apos", L'\''},
    {L"nbsp", 0x00A0},    {L"copy", 0x00A9},    {L"reg", 0x00AE},     {L"trade", 0x2122},   {L"hellip", 0x2026},
    {L"mdash", 0x2014},   {L"ndash", 0x2013},   {L"lsquo", 0x2018},   {L"rsquo", 0x2019},   {L"ldquo", 0x201C},
    {L"rdquo", 0x201D},   {L"bull", 0x2022},    {L"middot", 0x00B7},  {L"laquo", 0x00AB},   {L"raquo", 0x00BB},
    {L"euro", 0x20AC},    {L"deg", 0x00B0},     {L"times", 0x00D7},   {L"auml", 0x00E4},    {L"ouml", 0x00F6},
    {L"uuml", 0x00FC},    {L"Auml", 0x00C4},    {L"Ouml", 0x00D6},    {L"Uuml", 0x00DC},    {L"szlig", 0x00DF},
    {L"eacute", 0x00E9},  {L"egrave", 0x00E8},  {L"aacute", 0x00E1},  {L"agrave", 0x00E0},  {L"ccedil", 0x00E7},
};

// Decodes the character reference starting at html[i] ('&'). On success appends
// the character(s) to `out` and moves i past the reference.
bool DecodeEntity(std::wstring_view html, size_t& i, std::wstring& out) {
  // Only the next few characters can hold the ';': a page of bare '&'s must not
  // search to its end for each of them.
  const size_t ahead = html.substr(i + 1, 12).find(L';');
  // Without a ';' in the window the '&' stays literal text; "&;" (ahead 0) is rejected too, which
  // also keeps name[0] below from reading an empty view.
  if (ahead == std::wstring_view::npos || ahead == 0) return false;
  const size_t semi = i + 1 + ahead;
  std::wstring_view name = html.substr(i + 1, semi - i - 1);
  if (name[0] == L'#') {
    unsigned long code = 0;
    bool hex = name.size() > 1 && (name[1] == L'x' || name[1] == L'X');
    std::wstring_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    for (wchar_t c : digits) {
      unsigned d;
      if (c >= L'0' && c <= L'9') d = c - L'0';
      else if (hex && c >= L'a' && c <= L'f') d = c - L'a' + 10;
      else if (hex && c >= L'A' && c <= L'F') d = c - L'A' + 10;
      else return false;
      code = code * (hex ? 16 : 10) + d;
      // Checking inside the loop stops at the first digit past the Unicode range, so a long run of
      // digits can never overflow code.
      if (code > 0x10FFFF) return false;
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 32 && code != 9 && code != 10 && code != 13) code = 0xFFFD;  // no control characters from a page
    // Characters above the basic plane become a UTF-16 surrogate pair, e.g. &#x1F600; gives 0xF600
    // after the subtraction, so 0xD83D followed by 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (code >> 10));
      out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<wchar_t>(code);
    }
    i = semi + 1;
    return true;
  }
  for (const NamedEntity& e : kEntities) {
    if (name == e.name) {
      out += e.value;
      i = semi + 1;
      return true;
    }
  }
  return false;
}

// Used for attribute values and the title: a '&' that is not a valid reference is copied through
// unchanged.
std::wstring DecodeText(std::wstring_view raw) {
  std::wstring out;
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] == L'&' && DecodeEntity(raw, i, out)) continue;
    out += raw[i++];
  }
  return out;
}

struct Tag {
  std::wstring name;  // lower case
  bool closing = false;
  std::wstring href;
};

// Reads the tag starting at html[i] ('<'), moving i past its '>'. False when
// the '<' does not start a tag (it is then text).
bool ReadTag(std::wstring_view html, size_t& i, Tag& tag) {
  size_t p = i + 1;
  if (p < html.size() && html[p] == L'/') {
    tag.closing = true;
    ++p;
  }
  size_t nameFrom = p;
  // A '<' followed by anything but a letter (or "</" plus a letter) is left to the caller as plain
  // text.
  if (p >= html.size() || !std::iswalpha(html[p])) return false;  // "1 <2" is text
  while (p < html.size() && (std::iswalnum(html[p]))) ++p;
  if (p == nameFrom) return false;
  tag.name = Lower(html.substr(nameFrom, p - nameFrom));
  // Attributes up to the '>' that is not inside quotes.
  while (p < html.size() && html[p] != L'>') {
    if (IsBlank(html[p]) || html[p] == L'/') {
      ++p;
      continue;
    }
    size_t attrFrom = p;
    while (p < html.size() && !IsBlank(html[p]) && html[p] != L'=' && html[p] != L'>') ++p;
    std::wstring attr = Lower(html.substr(attrFrom, p - attrFrom));
    while (p < html.size() && IsBlank(html[p])) ++p;
    std::wstring value;
    if (p < html.size() && html[p] == L'=') {
      ++p;
      while (p < html.size() && IsBlank(html[p])) ++p;
      if (p < html.size() && (html[p] == L'"' || html[p] == L'\'')) {
        wchar_t q = html[p++];
        size_t end = html.find(q, p);
        // An unterminated quote takes the rest of the input as the value, and the tag then ends at
        // the end of the page.
        if (end == std::wstring_view::npos) end = html.size();
        value = html.substr(p, end - p);
        p = end < html.size() ? end + 1 : end;
      } else {
        size_t from = p;
        while (p < html.size() && !IsBlank(html[p]) && html[p] != L'>') ++p;
        value = html.substr(from, p - from);
      }
    }
    // Every other attribute is parsed only to be skipped; the last href in the tag wins.
    if (attr == L"href") tag.href = DecodeText(value);
  }
  i = p < html.size() ? p + 1 : p;
  return true;
}

bool OneOf(const std::wstring& name, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* n : names)
    if (name == n) return true;
  return false;
}

// Builds the page text. space_ holds a pending blank that is written only when another visible
// character follows on the same line, and newlines_ counts the line ends written since the last
// character, so Break can tell how many empty lines already stand.
class Writer {
 public:
  HtmlPage page;

  void Char(wchar_t c, bool pre) {
    if (c == L'\r') return;
    if (pre) {
      if (c == L'\n') {
        Newline();
        return;
      }
      Put(c);
      return;
    }
    if (IsBlank(c)) {
      space_ = true;
      return;
    }
    if (space_ && !AtLineStart()) Put(L' ');
    space_ = false;
    // A no-break space is not folded with its neighbours but written as a plain space, so
    // "a&nbsp;&nbsp;b" keeps two spaces.
    if (c == 0x00A0) c = L' ';
    Put(c);
  }
  // Ends the current line and leaves `blank` empty lines, except at the start.
  void Break(int blank) {
    space_ = false;
    if (page.text.empty()) return;
    while (newlines_ < blank + 1) Newline();
  }
  void Newline() {
    page.text += L"\r\n";
    ++newlines_;
    space_ = false;
  }
  void Text(std::wstring_view s) {
    for (wchar_t c : s) Put(c);
  }
  void Put(wchar_t c) {
    page.text += c;
    newlines_ = 0;
  }
  bool AtLineStart() const { return page.text.empty() || newlines_ > 0; }
  // Where the next character will go (a pending blank counted).
  size_t NextAt() {
    // Writing the pending blank first makes a link's start fall after the space before it, not on
    // it.
    if (space_ && !AtLineStart()) {
      Put(L' ');
      space_ = false;
    }
    return page.text.size();
  }

 private:
  bool space_ = false;
  int newlines_ = 0;
};

}  // namespace

HtmlPage HtmlToText(std::wstring_view html) {
  Writer w;
  bool pre = false;
  bool inLink = false;
  HtmlLink link;
  size_t headingFrom = std::wstring::npos;  // where the open heading's text began
  for (size_t i = 0; i < html.size();) {
    wchar_t c = html[i];
    if (c == L'<') {
      // Comments are skipped whole; an unclosed comment hides the rest of the page.
      if (html.compare(i, 4, L"<!--") == 0) {
        size_t end = html.find(L"-->", i + 4);
        i = end == std::wstring_view::npos ? html.size() : end + 3;
        continue;
      }
      // Declarations such as a doctype, and processing instructions, are skipped up to the next
      // '>'.
      if (i + 1 < html.size() && (html[i + 1] == L'!' || html[i + 1] == L'?')) {
        size_t end = html.find(L'>', i);
        i = end == std::wstring_view::npos ? html.size() : end + 1;
        continue;
      }
      Tag tag;
      size_t at = i;
      if (!ReadTag(html, at, tag)) {
        w.Char(c, pre);
        ++i;
        continue;
      }
      i = at;
      const std::wstring& n = tag.name;
      if (!tag.closing && OneOf(n, {L"script", L"style", L"title", L"textarea", L"noscript"})) {
        // Raw text up to the closing tag: a title is kept aside, the rest dropped.
        const std::wstring close = L"</" + n;
        size_t end = i;
        for (;;) {
          // The closing tag is found case-insensitively, so "</SCRIPT>" ends a <script> block;
          // without one the element runs to the end of the page.
          end = html.find(L"</", end);
          if (end == std::wstring_view::npos) break;
          if (Lower(html.substr(end, close.size())) == close) break;
          end += 2;
        }
        std::wstring_view raw = html.substr(i, end == std::wstring_view::npos ? std::wstring_view::npos : end - i);
        if (n == L"title") {
          std::wstring title;
          // The title's blanks are folded into single spaces, with none kept at the start or end.
          bool space = false;
          for (wchar_t t : DecodeText(raw)) {
            if (t < 32) t = L' ';  // a NUL would end the caption the title becomes
            if (IsBlank(t)) {
              space = !title.empty();
              continue;
            }
            if (space) title += L' ';
            space = false;
            title += t;
          }
          w.page.title = title;
        }
        if (end == std::wstring_view::npos) {
          i = html.size();
        } else {
          size_t gt = html.find(L'>', end);
          i = gt == std::wstring_view::npos ? html.size() : gt + 1;
        }
        continue;
      }
      if (n == L"br") {
        w.Newline();
      } else if (n.size() == 2 && n[0] == L'h' && n[1] >= L'1' && n[1] <= L'6') {
        if (!tag.closing) {
          w.Break(1);
          headingFrom = w.page.text.size();
        } else if (headingFrom != std::wstring::npos) {
          // Only the heading's own text is underlined, once: a closing tag with no
          // heading open (or a second one) adds nothing, so a page cannot make the
          // text grow without end by repeating it.
          const size_t length = std::min<size_t>(w.page.text.size() - headingFrom, 80);
          headingFrom = std::wstring::npos;
          w.Break(0);
          // Main headings are underlined, so they stand out in plain text.
          if (n[1] <= L'2' && length > 0) w.Text(std::wstring(length, n[1] == L'1' ? L'=' : L'-'));
          w.Break(1);
        }
      } else if (n == L"p" || n == L"table" || n == L"ul" || n == L"ol" || n == L"dl" || n == L"blockquote") {
        w.Break(1);
      } else if (n == L"pre") {
        w.Break(1);
        // A closing </pre> also lands here and turns the preformatted mode off; nesting is not
        // counted.
        pre = !tag.closing;
      } else if (n == L"li") {
        w.Break(0);
        if (!tag.closing) w.Text(L"\x2022 ");
      } else if (n == L"hr") {
        w.Break(0);
        w.Text(std::wstring(40, L'-'));
        w.Break(0);
      } else if (n == L"td" || n == L"th") {
        // Cells are separated by tabs; the first cell of a row is at the start of a line because
        // tr breaks the line.
        if (!tag.closing && !w.AtLineStart()) w.Put(L'\t');
      } else if (OneOf(n, {L"div", L"tr", L"dt", L"dd", L"section", L"article", L"header", L"footer", L"nav",
                           L"main", L"address", L"form", L"center", L"caption", L"body", L"html"})) {
        w.Break(0);
      } else if (n == L"a") {
        // Anchors without an href, and anchors nested inside an open link, are ignored, along with
        // their closing tags.
        if (!tag.closing && !tag.href.empty() && !inLink) {
          inLink = true;
          link = {tag.href, w.NextAt(), 0};
        } else if (tag.closing && inLink) {
          inLink = false;
          link.to = w.page.text.size();
          // A script address is not a place to go to: its text stays, its code is not shown.
          if (Lower(link.target).rfind(L"javascript:", 0) != 0 && link.target[0] != L'#') {
            // A link with no text shows its target as the text, so from..to covers the target;
            // otherwise the bracketed target is appended after to, outside the range.
            if (link.to == link.from) {
              w.Text(link.target);
              link.to = w.page.text.size();
            } else {
              w.Text(L" [" + link.target + L"]");
            }
            w.page.links.push_back(link);
          }
        }
      }
      continue;
    }
    if (c == L'&') {
      std::wstring decoded;
      size_t at = i;
      if (DecodeEntity(html, at, decoded)) {
        // Decoded characters go through the same blank folding as literal ones; a reference that
        // does not decode leaves the '&' as text.
        for (wchar_t d : decoded) w.Char(d, pre);
        i = at;
        continue;
      }
    }
    // No control characters from a page reach the view.
    if (c < 32 && c != L'\t' && c != L'\n' && c != L'\r') c = L' ';
    w.Char(c, pre);
    ++i;
  }
  std::wstring& t = w.page.text;
  while (!t.empty() && (t.back() == L'\n' || t.back() == L'\r' || t.back() == L' ')) t.pop_back();
  return w.page;
}

std::wstring DecodePageBytes(std::string_view bytes) {
  // The first call asks for the length and the second fills the buffer; a failed conversion gives
  // an empty string.
  auto wide = [](std::string_view b, UINT codePage, DWORD flags) -> std::wstring {
    if (b.empty()) return {};
    int n = MultiByteToWideChar(codePage, flags, b.data(), static_cast<int>(b.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(n, L'\0');
    MultiByteToWideChar(codePage, flags, b.data(), static_cast<int>(b.size()), out.data(), n);
    return out;
  };
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // Both byte-order-mark branches drop an odd final byte, since (size - 2) / 2 rounds down.
    std::wstring out((bytes.size() - 2) / 2, L'\0');
    for (size_t k = 0; k < out.size(); ++k)
      out[k] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * k]) |
                                    (static_cast<unsigned char>(bytes[3 + 2 * k]) << 8));
    return out;
  }
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
    std::wstring out((bytes.size() - 2) / 2, L'\0');
    for (size_t k = 0; k < out.size(); ++k)
      out[k] = static_cast<wchar_t>((static_cast<unsigned char>(bytes[2 + 2 * k]) << 8) |
                                    static_cast<unsigned char>(bytes[3 + 2 * k]));
    return out;
  }
  // With a UTF-8 mark, invalid sequences are replaced rather than rejected (flags 0).
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return wide(bytes.substr(3), CP_UTF8, 0);
  if (bytes.empty()) return {};
  // Without a mark the bytes must be strictly valid UTF-8; any invalid sequence makes the
  // conversion fail and the ANSI code page is used instead, while pure ASCII decodes the same
  // either way.
  std::wstring utf8 = wide(bytes, CP_UTF8, MB_ERR_INVALID_CHARS);
  if (!utf8.empty()) return utf8;
  return wide(bytes, CP_ACP, 0);
}

}  // namespace ui
