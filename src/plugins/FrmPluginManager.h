#pragma once
// The plug-ins manager: the plug-ins the user has registered in "plg.txt" (one
// line per plug-in: the enabled flag "1" or "0", the file name in the Plugins
// folder and the description, separated by the character of code 1), with
// commands to create, add, edit, delete and process them.
#include <windows.h>

#include <string>

#include "ui/Form.h"
#include "ui/ListView.h"

class FrmPluginManager final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmPluginManager"; }

  ui::ListView lstvPlugin;
  ui::Label lblStatus, lblHeading;
  ui::CommandButton cmdClose;
  ui::MenuItem mnuFile, mnuCreate, mnuAdd, mnuEdit, mnuDelete, mnuProcess, mnuSep1, mnuExit;
  ui::MenuItem mnuView, mnuSelectAll, mnuDeselectAll, mnuSep2, mnuCheckAll, mnuUncheckAll;

  // Adds a row (file name, its check box, description) and keeps the list in
  // file-name order. Returns the row's index.
  int AddPluginRow(const std::wstring& name, bool enabled, const std::wstring& description);
  // The row of a file name, or -1.
  int RowOf(const std::wstring& name) const;
  void ShowCount(const wchar_t* wording);

  // The enabled states of the File and View items follow the selection; called
  // whenever a menu opens, and after each command.
  void mnuFile_Click();
  void mnuView_Click();
  void mnuCreate_Click();
  void mnuAdd_Click();
  void mnuEdit_Click();
  void mnuDelete_Click();
  void mnuProcess_Click();
  void mnuExit_Click() { Unload(); }
  void cmdClose_Click() { Unload(); }
  void mnuSelectAll_Click();
  void mnuDeselectAll_Click();
  void mnuCheckAll_Click() { lstvPlugin.CheckAll(true); }
  void mnuUncheckAll_Click() { lstvPlugin.CheckAll(false); }
  void lstvPlugin_DblClick();
  void lstvPlugin_ColumnClick(int column) { lstvPlugin.SortByHeaderClick(column); }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::MenuDef> Menus() override;
  void BindEvents() override;
  void Form_Load() override;
  void Form_Unload() override;

 private:
  static LRESULT CALLBACK WindowHook(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
  // Fits the list, the status line and the Close button to the window's client area.
  void Arrange(int widthPx, int heightPx);
  void LoadPluginList();
  void SavePluginList();
  bool HasSelection() const;
  // "plg.txt" existed but could not be read when the window loaded: closing
  // the window then leaves it as it is rather than replacing it with the rows shown.
  bool listUnreadable_ = false;
};

FrmPluginManager& frmPluginManager();
bool frmPluginManagerExists();
