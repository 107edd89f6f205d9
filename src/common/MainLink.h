#pragma once
// The small set of main-window and review-window calls that the shared services
// need (status line, end of a step, review rows). The main window implements it;
// tests install a recording fake. With no link installed every call does nothing.
#include <windows.h>

#include <string>

#include "common/FileLayer.h"

namespace ui {
class Form;
}

// One row of the review list, columns in order.
struct ReviewRow {
  std::wstring Name;       // the file name without its folder
  std::wstring Bytes;      // decimal size without separators
  std::wstring DateTime;
  std::wstring Attribute;
  std::wstring Path;       // folder, ending in "\"
  std::wstring FileType;   // extension in upper case, or empty
  std::wstring Category;   // "Unnecessary Files", "Empty Files" or "Dead Shortcuts"
  files::Seen Seen;        // what the scan saw: the removal acts only on that same, unchanged file
};

// What the options window hands to the running program when it is accepted.
struct AppliedOptions {
  bool autoClean = false;
  int autoCleanMinutes = 0;
  bool emptyFilesEnabled = false;  // the Empty (zero-byte) files category may be ticked
  bool deadLinksEnabled = false;   // the Dead (shortcut) links category may be ticked
  bool tipBox = true;
};

class IMainLink {
 public:
  virtual ~IMainLink() = default;
  virtual void SetStatus(const std::wstring& text) = 0;              // frmMain.lblStatus
  virtual void stopOperation(const std::wstring& message) = 0;      // frmMain.stopOperation
  virtual void AddReviewRow(const ReviewRow& row) = 0;              // frmDeletetion.lstvDeletion
  virtual void ReleaseReviewWindow() = 0;                           // discard the review window with its rows
  // For the windows below the main one (options, plug-ins manager). A link
  // that is no main window does nothing here.
  virtual void ShowHelp(ui::Form& over) {}                           // the help pages, over that window
  virtual void ApplyOptions(const AppliedOptions& options) {}       // the accepted options, at once
  // True (and the user is told, in a message owned by `owner`) while a run is in progress.
  virtual bool RunRefused(HWND owner) { return false; }
  virtual void DeleteFoundFiles() {}                                 // frmMain.deleteFiles
  virtual void DeleteFoundFolders() {}                               // frmMain.deleteFolders
};

IMainLink& MainLink();
void SetMainLink(IMainLink* link);  // nullptr: calls do nothing
