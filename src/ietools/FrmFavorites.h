#pragma once
// The favorites window: every Internet shortcut (".url" file) below the user's
// Favorites folder with its name, subfolder and address; open one, show its
// file properties, delete all or the ticked ones. One program-wide modeless
// window.
#include <windows.h>

#include <string>

#include "ui/Form.h"
#include "ui/ListView.h"

class FrmFavorites final : public ui::Form {
 public:
  // Columns of lstvFavorites; kColPath is never shown: the full path of the
  // shortcut the row was listed from, which a deletion removes.
  enum Column { kColName, kColFolder, kColURL, kColPath };

  const wchar_t* FormName() const override { return L"FrmFavorites"; }

  ui::Label lblHeading;
  ui::ListView lstvFavorites;
  ui::Label lblTotalFiles;
  ui::CommandButton cmdSelectAll, cmdDeselectAll, cmdDeleteSelected, cmdExit;
  ui::MenuItem mnuOptions, mnuDeleteAll, mnuDeleteSelected, mnuProperties, mnuSep1, mnuSelectAll, mnuDeselectAll,
      mnuSep2, mnuExit;

  // The Favorites folder, ending in "\"; empty when there is none.
  std::wstring FavoritesFolder;

  // Lists the shortcuts of a folder tree (the folder ends in "\"): each
  // folder's own shortcuts, then its subfolders, depth first.
  void FindURL(const std::wstring& folder);
  // The shortcut file a row was listed from.
  std::wstring RowFile(int index) const;

  void cmdSelectAll_Click() { mnuSelectAll_Click(); }
  void cmdDeselectAll_Click() { mnuDeselectAll_Click(); }
  void cmdDeleteSelected_Click() { mnuDeleteSelected_Click(); }
  void cmdExit_Click() { Unload(); }
  // Deletes every listed shortcut (or the ticked ones). Deleted rows go; a row
  // whose file stays (read-only, locked, gone) turns red and unticked, is not
  // counted, and one message names the red rows.
  void mnuDeleteAll_Click();
  void mnuDeleteSelected_Click();
  void mnuProperties_Click();
  void mnuSelectAll_Click();
  void mnuDeselectAll_Click();
  void mnuExit_Click() { Unload(); }
  // Opens the selected row's address, when it is a web address.
  void lstvFavorites_DblClick();
  void lstvFavorites_ColumnClick(int column);

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::MenuDef> Menus() override;
  void BindEvents() override;
  void Form_Load() override;

 private:
  void LoadFavorites();
  void AddFavorite(const std::wstring& path);
  void DeleteRows(bool tickedOnly);

};

// The address of an Internet shortcut: the "URL" value of its
// "[InternetShortcut]" section, read as Windows reads the file; empty when
// there is none.
std::wstring ReadShortcutAddress(const std::wstring& path);

// The program-wide favorites window, created on first use.
FrmFavorites& frmFavorites();
// Opens the window modeless (no owner), centred over `over`; an open window is
// shown again as it is.
void ShowFavorites(HWND over);
