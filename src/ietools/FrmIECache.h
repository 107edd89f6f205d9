#pragma once
// The URL-cache viewer: the entries of the Windows Internet cache, filtered by
// entry type, with a preview of one entry and deletion of all listed or the
// ticked entries. One program-wide modeless window.
#include <windows.h>

#include <memory>
#include <string>

#include "ietools/OptionButton.h"
#include "ietools/PreviewBrowser.h"
#include "ui/Form.h"
#include "ui/ListView.h"

class FrmIECache final : public ui::Form {
 public:
  // Columns of lstvCache.
  enum Column { kColSource, kColLocalName, kColLocalPath, kColSize, kColHitRate, kColAccessed, kColModified, kColExpires };

  // Entry-type masks of the filter: an entry is listed when every bit of the
  // mask is set in its type.
  static constexpr DWORD kUrlEntryBit = 0x40;
  static constexpr DWORD kMaskAll = 0x1;            // normal entries
  static constexpr DWORD kMaskCookies = 0x100001;   // normal cookie entries
  static constexpr DWORD kMaskHistory = 0x200001;   // normal history entries
  static constexpr DWORD kMaskUrl = 0x1 | kUrlEntryBit;

  const wchar_t* FormName() const override { return L"FrmIECache"; }

  ui::ListView lstvCache;
  ietools::OptionButton optAll, optCookies, optHistory, optURL;
  ui::CommandButton cmdSelectAll, cmdDeselectAll, cmdView, cmdRefresh, cmdClear, cmdDelete, cmdClose;
  ui::Frame fraDisplay;
  ui::Label lblDisplaying, lblStatus;
  ui::Image picPreview;  // holds the preview browser
  ui::MenuItem mnuOptions, mnuDeleteAll, mnuDeleteSelected, mnuSep1, mnuSelectAll, mnuDeselectAll;
  // The preview browser (what it was asked to show is what a test checks).
  std::unique_ptr<ietools::IPreviewBrowser> wbCache;

  void optAll_Click();
  void optCookies_Click();
  void optHistory_Click();
  void optURL_Click();
  void cmdRefresh_Click();
  // Deletes the entry of every listed row, from the last row up; a row whose
  // entry cannot be deleted stays, red and unticked. While it runs, the
  // commands that change the list are disabled and Close waits for its end.
  void cmdClear_Click();
  // The same for the ticked rows only.
  void cmdDelete_Click();
  void cmdSelectAll_Click();
  void cmdDeselectAll_Click();
  void cmdView_Click();
  // Closes the window, or, during a deletion, once the deletion has ended.
  void cmdClose_Click();
  void lstvCache_DblClick() { cmdView_Click(); }
  void lstvCache_ColumnClick(int column);
  void mnuDeleteAll_Click() { cmdClear_Click(); }
  void mnuDeleteSelected_Click() { cmdDelete_Click(); }
  void mnuSelectAll_Click() { cmdSelectAll_Click(); }
  void mnuDeselectAll_Click() { cmdDeselectAll_Click(); }

  // True while a deletion runs.
  bool Deleting() const { return deleting_; }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::MenuDef> Menus() override;
  void BindEvents() override;
  void Form_Load() override;
  void Form_Unload() override;
  void OnCloseBox() override { cmdClose_Click(); }

 private:
  void ListCacheEntries(DWORD mask);
  void ShowEntryCount();
  void LoadFiltered(DWORD mask);
  DWORD ChosenMask() const;
  void DeleteRows(bool tickedOnly);
  void EnableListCommands(bool on);

  bool deleting_ = false;
  bool closeWhenDone_ = false;
};

// The program-wide cache viewer, created on first use.
FrmIECache& frmIECache();
// Opens the viewer modeless (no owner), centred over `over`; an open viewer is
// shown again as it is.
void ShowIECache(HWND over);
