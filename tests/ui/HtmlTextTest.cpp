// The plain text of an HTML page, as the view that stands in for the browser
// shows it, and where its links lead.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "ui/HtmlText.h"
#include "ui/PlainPageView.h"

namespace {
using testing_support::Narrow;

// In these cases, h1 text is underlined with '=' and h2 text with '-', each as long as its heading
// ("Help" gets "===="). h3 gets no underline. Blocks are separated by a blank CRLF line. An
// unknown reference such as &bogus; stays literal, &nbsp; becomes a space that is not folded away,
// a raw control character becomes a space, and &#7; becomes U+FFFD.
TEST(HtmlText, PagesReadAsTextWithTheirHeadingsAndLinksAndNothingThatWouldRun) {
  struct Case {
    const char* what;
    std::wstring html;
    std::wstring text;
  } cases[] = {
      {"headings stand on lines of their own, the main ones underlined",
       L"<h1>Help</h1>Intro <b>text</b><h2>Cleaning</h2><p>One.</p><p>Two.</p><h3>Small</h3>end",
       L"Help\r\n====\r\n\r\nIntro text\r\n\r\nCleaning\r\n--------\r\n\r\nOne.\r\n\r\nTwo.\r\n\r\nSmall\r\n\r\nend"},
      {"a link shows its target", L"See <a href=\"cleaning.htm\">Cleaning</a> now.",
       L"See Cleaning [cleaning.htm] now."},
      {"a link without text shows the target alone", L"<a href='x.htm'></a>", L"x.htm"},
      {"script and style are dropped, with a tag-like text inside them",
       L"a<script>document.write('<p>bad</p>')</script>b<style>p{color:red}</style>c<SCRIPT>x</SCRIPT>d", L"abcd"},
      {"a script address and an anchor are not links", L"<a href=\"javascript:run()\">Run</a> <a href=\"#top\">Top</a>",
       L"Run Top"},
      {"character references are decoded", L"&lt;tag&gt; &amp; &quot;q&quot; &#65;&#x42; caf&eacute; &nbsp;x &bogus;",
       L"<tag> & \"q\" AB caf\u00e9  x &bogus;"},
      {"blanks fold, but not inside pre", L"a \r\n\t b<pre>x  y\r\n  z</pre>c", L"a b\r\n\r\nx  y\r\n  z\r\n\r\nc"},
      {"comments, doctype and the head's title go", L"<!DOCTYPE html><html><head><title>T</title></head><!-- <p>no</p> -->"
                                                      L"<body>Body</body></html>",
       L"Body"},
      {"lists and rows break lines", L"<ul><li>one<li>two</ul><table><tr><td>a<td>b<tr><td>c</table>",
       L"\u2022 one\r\n\u2022 two\r\n\r\na\tb\r\nc"},
      {"a stray < is text", L"1 < 2 <3", L"1 < 2 <3"},
      {"control characters never reach the view", std::wstring(L"a\x01" L"b&#7;c"), L"a b\uFFFDc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both sides go through Narrow before comparing, and SCOPED_TRACE names the failing case.
    EXPECT_EQ(Narrow(ui::HtmlToText(c.html).text), Narrow(c.text));
  }
}

TEST(HtmlText, TheTitleAndTheLinksPlacesAreKept) {
  // The title's line break and outer blanks fold to "My page". The href's &amp; is decoded in the
  // stored target.
  ui::HtmlPage page = ui::HtmlToText(L"<title> My\r\n page </title><p>Go <a href=\"a&amp;b.htm\">there</a></p>");
  EXPECT_EQ(page.title, L"My page");
  ASSERT_EQ(page.links.size(), 1u);
  EXPECT_EQ(page.links[0].target, L"a&b.htm");
  // from and to are offsets into page.text, with to exclusive. They cover exactly the link's
  // visible text, not the " [target]" that follows it.
  EXPECT_EQ(page.text.substr(page.links[0].from, page.links[0].to - page.links[0].from), L"there");
}

// Hostile pages: repeated closing tags cannot make the text grow without end,
// and a NUL in the title cannot hide the page behind its caption.
TEST(HtmlText, RepeatedClosingTagsAndANulInTheTitleDoNoHarm) {
  std::wstring closings = L"<h1>x";
  for (int i = 0; i < 12; ++i) closings += L"</h1>";
  // Twelve closing tags after a single opening one still give a single underline. That underline
  // is as long as "x" and has no blank lines after it.
  EXPECT_EQ(Narrow(ui::HtmlToText(closings).text), "x\r\n=");  // one underline, for the one heading
  // The explicit length of 18 keeps the embedded NUL inside the string. In the title, the NUL
  // becomes a space.
  EXPECT_EQ(ui::HtmlToText(std::wstring(L"<title>a\0b</title>", 18)).title, L"a b");
}

// A byte-order mark is tried first: FF FE means UTF-16 little-endian, FE FF means big-endian, and
// EF BB BF means UTF-8. Without one, valid UTF-8 is taken as UTF-8. "caf\xE9" is not valid UTF-8,
// because E9 has no continuation bytes, so it falls back to the ANSI code page, where E9 is é.
// Explicit lengths keep the UTF-16 zero bytes.
TEST(HtmlText, PageBytesAreDecodedByTheirMarkOrAsUtf8OrElseAnsi) {
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"UTF-16 little-endian", std::string("\xFF\xFE" "a\0\xE9\0", 6), L"a\u00e9"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0a\0\xE9", 6), L"a\u00e9"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "caf\xC3\xA9", L"caf\u00e9"},
      {"UTF-8 without it", "caf\xC3\xA9", L"caf\u00e9"},
      {"ANSI (code page 1252 here)", "caf\xE9", L"caf\u00e9"},
      {"nothing", "", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::DecodePageBytes(c.bytes), c.text) << c.what;
}

// In these cases, a relative target joins its page's folder, with '/' turned into '\\' on file
// paths. A '#fragment' is dropped. '..' stops at the drive root or the host. Absolute URLs pass
// through unchanged, a leading '/' goes to the host root, and a bare host gains a '/'.
TEST(HtmlText, LinksResolveAgainstTheirPage) {
  struct Case {
    std::wstring page, target, resolved;
  } cases[] = {
      {L"C:\\Prog\\Help\\help.htm", L"cleaning.htm", L"C:\\Prog\\Help\\cleaning.htm"},
      {L"C:\\Prog\\Help\\help.htm", L"sub/page.htm#part", L"C:\\Prog\\Help\\sub\\page.htm"},
      {L"C:\\Prog\\Help\\help.htm", L"../x.htm", L"C:\\Prog\\x.htm"},
      {L"C:\\Help\\help.htm", L"../../../x.htm", L"C:\\x.htm"},  // never above the drive
      {L"C:\\Prog\\Help\\help.htm", L"#top", L"C:\\Prog\\Help\\help.htm"},
      {L"C:\\Prog\\Help\\help.htm", L"http://example.test/a", L"http://example.test/a"},
      {L"http://up.test/updates/swpr/beta.htm", L"notes.htm", L"http://up.test/updates/swpr/notes.htm"},
      {L"http://up.test/updates/swpr/beta.htm", L"/root.htm", L"http://up.test/root.htm"},
      {L"http://up.test/updates/swpr/beta.htm", L"../../../../x.htm", L"http://up.test/x.htm"},
      {L"http://up.test", L"a.htm", L"http://up.test/a.htm"},
  };
  // Both the page and the target are printed on failure, since one page is paired with many
  // targets.
  for (const Case& c : cases)
    EXPECT_EQ(ui::ResolveLink(c.page, c.target), c.resolved) << Narrow(c.page) << " + " << Narrow(c.target);
}

}  // namespace
