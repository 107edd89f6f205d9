// Fitting the review list's columns to their texts: the list view's
// FitColumnsToContent against the control's own content sizing
// (LVM_SETCOLUMNWIDTH with LVSCW_AUTOSIZE_USEHEADER on every column) over the
// same rows, for 2,000, 10,000 and 50,000 rows of seven columns. Paired rounds
// in one process with the order swapped each round, every column narrowed
// before each run and checked to be widened after it; prints each round's
// ratio with the median, min and max. Asserts nothing.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "ui/Form.h"
#include "ui/ListView.h"

namespace {

class ListForm : public ui::Form {
 public:
  ui::ListView list;
  const wchar_t* FormName() const override { return L"ListForm"; }

 protected:
  ui::FormSpec Spec() override { return {L"bench", 10800, 5700}; }
  std::vector<ui::ControlDef> Layout() override { return {{&list, L"list", L"", 120, 120, 10560, 5000}}; }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Texts of varied lengths, as a drive scan's rows have them.
std::wstring Text(int row, int column) {
  std::wstring s = L"c" + std::to_wstring(column) + L"-";
  const int length = 4 + (row * 7 + column * 13) % (column == 4 ? 60 : 20);
  for (int k = 0; k < length; ++k) s.push_back(static_cast<wchar_t>(L'a' + (row + k * 5) % 26));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {2000, 10000, 50000};
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  std::printf("%8s %14s %14s   (seconds: median [min - max])\n", "rows", "ours", "control");
  for (int count : counts) {
    ListForm form;
    form.Load();
    ui::ListView& l = form.list;
    const wchar_t* headers[] = {L"Name", L"Bytes", L"Date/Time", L"Attribute", L"Path", L"File Type", L"Category"};
    for (const wchar_t* h : headers) l.AddColumn(h, 900);
    l.BeginUpdate();
    for (int r = 0; r < count; ++r) {
      int i = l.ListItems.Add(Text(r, 0));
      for (int c = 1; c < 7; ++c) l.SubItem(i, c, Text(r, c));
    }
    l.EndUpdate();
    std::vector<double> ours, control, ratios;
    bool faults = false;
    const int rounds = count >= 50000 ? bench::kMinRounds : 7;
    for (int round = 0; round < rounds; ++round) {
      double o = 0, p = 0;
      for (int turn = 0; turn < 2; ++turn) {
        // Each side starts from narrow columns, so each must widen them again.
        for (int c = 0; c < 7; ++c) SendMessageW(l.hwnd(), LVM_SETCOLUMNWIDTH, c, 10);
        const bool oursNow = bench::Rotated(round, turn, 2) == 0;
        auto t = std::chrono::steady_clock::now();
        if (oursNow) {
          l.FitColumnsToContent();
          ours.push_back(o = Seconds(t));
        } else {
          for (int c = 0; c < 7; ++c) SendMessageW(l.hwnd(), LVM_SETCOLUMNWIDTH, c, LVSCW_AUTOSIZE_USEHEADER);
          control.push_back(p = Seconds(t));
        }
        // The control gives its last column only the list's remaining width,
        // which may be none: that column is not checked on its side.
        for (int c = 0; c < (oursNow ? 7 : 6); ++c) {
          const LRESULT w = SendMessageW(l.hwnd(), LVM_GETCOLUMNWIDTH, c, 0);
          if (w <= 10) {
            if (!faults) std::printf("  round %d: %s left column %d %ld pixels wide\n", round, oursNow ? "ours" : "the control", c, static_cast<long>(w));
            faults = true;
          }
        }
      }
      ratios.push_back(o / p);
    }
    std::printf("%8d %14s %14s\n", count, bench::Spread(ours, "%.4f").c_str(), bench::Spread(control, "%.4f").c_str());
    bench::PrintRatios("ours / control:", ratios);
    if (faults) std::printf("  A RUN LEFT A COLUMN UNSIZED: the figures do not count\n");
    form.Discard();
  }
  return 0;
}
