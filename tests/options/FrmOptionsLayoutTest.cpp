// The options window's layout: on every tab, each control lies inside the
// tab's page, no two controls overlap (a frame holds its controls wholly),
// and every caption fits its control in the window's own font.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "options/FrmOptions.h"
#include "ui/Controls.h"

using testing_support::Narrow;

namespace {

class FrmOptionsLayoutTest : public testing_support::SweeporaTest {};

// Converts the control's screen rectangle into the form's client coordinates. MapWindowPoints
// treats the RECT as two POINTs, so both corners move. Every rectangle the test compares comes
// from here, so they all share one coordinate space.
RECT ClientRectOf(HWND form, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Shared edges count as inside, because the comparisons allow equality on all four sides.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// IntersectRect returns nonzero only for a non-empty intersection, and a RECT's right and bottom
// edges are exclusive. So two controls that merely touch, with a.right equal to b.left, do not
// count as overlapping.
bool Overlap(const RECT& a, const RECT& b) {
  RECT i{};
  return IntersectRect(&i, &a, &b) != 0;
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[64] = {};
  // The buffer is zeroed first, so a failed call gives an empty name rather than garbage. A class
  // name longer than 63 characters is cut short.
  GetClassNameW(h, buf, 64);
  return buf;
}

// The room a caption needs in its control's font: text, plus the check box or
// option circle, plus a button's edges. Multi-line labels wrap to their width.
bool CaptionFits(HWND h, std::string& why) {
  // A control with no caption fits trivially and is never measured.
  int n = GetWindowTextLengthW(h);
  if (n == 0) return true;
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  // The buffer has room for the terminator. It is then cut to the length GetWindowTextW reports,
  // so the trailing null is not part of the measured text.
  text.resize(GetWindowTextW(h, text.data(), n + 1));
  std::wstring cls = ClassOf(h);
  LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
  // Edit and combo boxes are skipped, because their text is not a fixed caption to fit.
  if (_wcsicmp(cls.c_str(), L"Edit") == 0 || _wcsicmp(cls.c_str(), L"ComboBox") == 0) return true;
  RECT client{};
  GetClientRect(h, &client);
  HDC dc = GetDC(h);
  // The text is measured in the control's own font. The previous object is selected back before
  // the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
  int extra = 0;
  bool button = _wcsicmp(cls.c_str(), L"Button") == 0;
  DWORD type = static_cast<DWORD>(style & BS_TYPEMASK);
  // extra is the width the control's own parts take from the text: 16 for a group box, 20 for a
  // check box or option button, 12 for any other button. For example, a 100-wide check box leaves
  // 80 for its text.
  if (button && type == BS_GROUPBOX) extra = 16;
  else if (button && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_RADIOBUTTON ||
                      type == BS_AUTORADIOBUTTON || type == BS_AUTO3STATE))
    extra = 20;
  else if (button) extra = 12;
  // With DT_CALCRECT, DrawTextW keeps the right edge as the wrapping width and writes the needed
  // size into need.
  RECT need{0, 0, client.right - extra, 0};
  UINT flags = DT_CALCRECT | DT_NOPREFIX;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // A non-button at least two text lines tall is measured as a wrapping label. For example, with
  // tmHeight 13, a client 26 high wraps while one 25 high stays single-line.
  bool multiLine = !button && client.bottom >= 2 * tm.tmHeight;
  if (multiLine) flags |= DT_WORDBREAK;
  else flags |= DT_SINGLELINE;
  if (button) flags &= ~DT_NOPREFIX;  // "&" marks the access key
  DrawTextW(dc, text.c_str(), -1, &need, flags);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  // The height gets 2 pixels of slack and the width gets none. For example, text 85 wide in a
  // check box needs 85+20=105. In a client 100 wide that fails, and why reads "... needs 105x13 in
  // 100x...".
  bool fits = need.right + extra <= client.right && need.bottom <= client.bottom + 2;
  if (!fits)
    why = Narrow(text) + " needs " + std::to_string(need.right + extra) + "x" + std::to_string(need.bottom) +
          " in " + std::to_string(client.right) + "x" + std::to_string(client.bottom);
  return fits;
}

TEST_F(FrmOptionsLayoutTest, EveryTabShowsItsControlsUnclippedAndApart) {
  FrmOptions f;
  f.Load();
  ASSERT_TRUE(f.IsLoaded());
  HWND form = f.hwnd();
  // TCM_ADJUSTRECT with FALSE shrinks the tab control's rectangle to its display area. page is
  // therefore the region below the tab strip, in form coordinates.
  RECT page = ClientRectOf(form, f.tabOptions.hwnd());
  SendMessageW(f.tabOptions.hwnd(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  RECT formClient{};
  GetClientRect(form, &formClient);
  // strip is the whole tab control, tabs included. The form's command buttons must stay clear of
  // it.
  RECT strip = ClientRectOf(form, f.tabOptions.hwnd());
  for (ui::CommandButton* b : {&f.cmdAccept, &f.cmdCancel, &f.cmdHelp}) {
    RECT r = ClientRectOf(form, b->hwnd());
    EXPECT_TRUE(Inside(r, formClient)) << Narrow(b->Name());
    EXPECT_FALSE(Overlap(r, strip)) << Narrow(b->Name());
    std::string why;
    EXPECT_TRUE(CaptionFits(b->hwnd(), why)) << why;
  }
  for (int tab = 0; tab < f.tabOptions.TabCount(); ++tab) {
    SCOPED_TRACE(Narrow(f.tabOptions.TabCaption(tab)));
    // Selecting the tab first is what makes its page's controls visible, so the checks below see
    // the real state.
    f.tabOptions.Tab(tab);
    const auto& controls = f.tabOptions.PageControls(tab);
    ASSERT_FALSE(controls.empty());
    // Only the selected page may show: every control of every other page must be hidden.
    for (int other = 0; other < f.tabOptions.TabCount(); ++other) {
      if (other == tab) continue;
      for (ui::Control* c : f.tabOptions.PageControls(other)) EXPECT_FALSE(c->Visible()) << Narrow(c->Name());
    }
    for (size_t i = 0; i < controls.size(); ++i) {
      ui::Control* a = controls[i];
      EXPECT_TRUE(a->Visible()) << Narrow(a->Name());
      RECT ra = ClientRectOf(form, a->hwnd());
      EXPECT_TRUE(Inside(ra, page)) << Narrow(a->Name()) << " leaves the page";
      std::string why;
      EXPECT_TRUE(CaptionFits(a->hwnd(), why)) << Narrow(a->Name()) << ": " << why;
      // A frame paired with a non-frame takes the containment rule below. Two frames, or two
      // ordinary controls, must simply not overlap.
      bool aFrame = dynamic_cast<ui::Frame*>(a) != nullptr;
      for (size_t j = i + 1; j < controls.size(); ++j) {
        ui::Control* b = controls[j];
        RECT rb = ClientRectOf(form, b->hwnd());
        bool bFrame = dynamic_cast<ui::Frame*>(b) != nullptr;
        if (aFrame != bFrame) {
          // A control on a frame sits wholly below the frame's caption line.
          const RECT& frame = aFrame ? ra : rb;
          const RECT& inner = aFrame ? rb : ra;
          // room is the frame less a 2-pixel border and a 12-pixel caption band at the top. For
          // example, a frame {10,10,200,100} gives room {12,22,198,98}.
          RECT room{frame.left + 2, frame.top + 12, frame.right - 2, frame.bottom - 2};
          // A control wholly clear of the frame passes. One that touches it at all must lie
          // entirely within room.
          EXPECT_TRUE(!Overlap(inner, frame) || Inside(inner, room))
              << Narrow(a->Name()) << " and " << Narrow(b->Name());
        } else {
          EXPECT_FALSE(Overlap(ra, rb)) << Narrow(a->Name()) << " overlaps " << Narrow(b->Name());
        }
      }
    }
  }
}

}  // namespace
