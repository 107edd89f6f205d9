#pragma once
// The small set of main-window and review-window calls that the shared services
// need (status line, end of a step, review rows). The main window implements it;
// tests install a recording fake. With no link installed every call does nothing.
#include <string>

#include "common/FileLayer.h"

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

class IMainLink {
 public:
  virtual ~IMainLink() = default;
  virtual void SetStatus(const std::wstring& text) = 0;              // frmMain.lblStatus
  virtual void stopOperation(const std::wstring& message) = 0;      // frmMain.stopOperation
  virtual void AddReviewRow(const ReviewRow& row) = 0;              // frmDeletetion.lstvDeletion
  virtual void ReleaseReviewWindow() = 0;                           // discard the review window with its rows
};

IMainLink& MainLink();
void SetMainLink(IMainLink* link);  // nullptr: calls do nothing
