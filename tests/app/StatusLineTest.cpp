// The main window's status line stays one line: a long status (a deep file's
// path) ends in "..." instead of wrapping onto the "Last cleaned on" row.
#include "AppTestSupport.h"

namespace {
using app_tests::MainWindowTest;

class StatusLineTest : public MainWindowTest {};

// Drawn into a bitmap of the label's own size, a text four times too long for
// it leaves every pixel row below the first line of text untouched.
TEST_F(StatusLineTest, ALongStatusIsDrawnOnOneLineEndingInAnEllipsis) {
  FrmMain& m = StartMain();
  HWND label = m.lblStatus.hwnd();
  EXPECT_EQ(GetWindowLongW(label, GWL_STYLE) & SS_ELLIPSISMASK, SS_ENDELLIPSIS);
  m.lblStatus.Caption(L"Deleting file: C:\\" + std::wstring(400, L'w') + L" and more words that would wrap");
  RECT rc{};
  GetClientRect(label, &rc);
  HDC screen = GetDC(label);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
  HGDIOBJ old = SelectObject(dc, bmp);
  FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, oldFont);
  const COLORREF background = GetPixel(dc, rc.right - 1, rc.bottom - 1);
  int lowestInk = -1;
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x)
      if (GetPixel(dc, x, y) != background) lowestInk = y;
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(label, screen);
  EXPECT_GE(lowestInk, 0) << "nothing was drawn";
  EXPECT_LT(lowestInk, tm.tmHeight) << "a second line was drawn";
}

}  // namespace
