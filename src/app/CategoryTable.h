#pragma once
// The 30 cleaning categories of the main window, in the fixed order of a run.
#include <array>
#include <string>

enum class GroupFlag { FoFi, Misc, IE, FF, PLG };

class FrmMain;

// The cleaner of a category: a member of the main window. The three drive scans
// take whether the category runs alone; every other cleaner takes nothing.
struct CategoryCleaner {
  void (FrmMain::*plain)() = nullptr;
  void (FrmMain::*scan)(bool single) = nullptr;
  // Runs it on the main window (`single`: the category runs on its own).
  void Run(FrmMain& main, bool single) const;
};

struct CategoryInfo {
  const wchar_t* box;           // check box name, e.g. L"chkRecycleBin"
  const wchar_t* caption;       // check box caption
  const wchar_t* key;           // cleaner name = category key
  const wchar_t* popupCaption;  // right-click menu text
  GroupFlag group;              // flag a single run of this category sets
  int savePosition;             // 1-based position in "chkItems.txt"
  bool firefox;                 // counted through the Firefox counters
  CategoryCleaner cleaner;      // the procedure the key names
};

inline constexpr int kCategoryCount = 30;
const std::array<CategoryInfo, kCategoryCount>& Categories();
// The row of a key (exact, case-sensitive); -1 when no category has it.
int CategoryRowOfKey(const std::wstring& key);

// Read the main window's controls by name (0 when the window does not exist
// or has no such box). Other windows use these instead of reaching in.
int MainBoxValue(const wchar_t* boxName);
int MainGroupFlag(GroupFlag flag);

// The summary window's Close sets the main window's progress bar back to 0.
void MainProgressToZero();
