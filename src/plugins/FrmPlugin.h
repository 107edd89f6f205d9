#pragma once
// The plug-in editor: a one-line description and, on three pages, the file,
// registry and INI entries of one plug-in. The lists show the plain model
// (ToModel / ShowModel); Save writes it and updates the manager's list.
#include <windows.h>

#include <string>

#include "plugins/PluginControls.h"
#include "plugins/PluginEditing.h"
#include "plugins/PluginFile.h"
#include "ui/Form.h"
#include "ui/ListView.h"

class FrmPlugin final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmPlugin"; }

  // Full path of the plug-in file; "NoName" for a new plug-in until its first Save.
  std::wstring PluginFile = L"NoName";
  bool IsNewPlugin = false;

  ui::Label lblDescription;
  ui::TextBox txtDescription;
  // The page tabs: Files, Registry, INI files.
  ui::CommandButton tabFiles, tabRegistry, tabIni;
  ui::CommandButton cmdSave, cmdClose;
  // Files page.
  ui::Label lblFilesPath, lblFileExt;
  ui::TextBox txtFilePath, txtFileExt;
  ui::CommandButton cmdFileBrowse, cmdFilesAdd, cmdFileRemove;
  ui::CheckBox chkFileRecurse, chkFileDeletesubFolders;
  ui::ListView lstvFiles;
  // The second way to pick one file: a drive, a folder, a file.
  plugins::ComboBox drvFileAlternate;
  plugins::ListBox dirFileAlternate, flFileAlternate;
  ui::CommandButton cmdFileAddAlternate;
  // Registry page.
  ui::Frame fmRegistryKey, fmRegistryMethod;
  plugins::OptionButton optLocalMachine, optClassesRoot, optUsers, optPerformanceData, optCurrentUser,
      optCurrentConfig, optDynData;
  plugins::OptionButton optEntireSubkey, optDeleteValue;
  ui::CheckBox chkDeleteAllSubkeys;
  ui::Label lblSubkey, lblValue;
  ui::TextBox txtRegistrySubkey, txtRegistryValue;
  ui::CommandButton cmdGeneratesubkeys, cmdGenerateValues, cmdRegistryAdd, cmdRegistryRemove;
  ui::ListView lstvRegistry;
  // INI files page.
  ui::Label lblINIFileName, lblINISection, lblINIValue;
  ui::TextBox txtINIFileName;
  ui::CommandButton cmdINIBrowse, cmdINIAdd, cmdINIRemove;
  plugins::ComboBox cmbINISections, cmbINIValues;
  ui::CheckBox chkINIEraseSection;
  ui::ListView lstvINI;

  // The root option's caption followed by "\", or empty when none is selected.
  std::wstring getRoot() const;
  // Loads PluginFile into the window (appends to the lists), first telling the
  // user of lines that cannot be shown (a Save leaves them out). False, with
  // nothing loaded, for a file that is no ANSI text or cannot be read: such a
  // file cannot be edited here, and a Save would write over it. The messages
  // show over `owner` (the editor is not shown yet).
  bool getPlugin(HWND owner);
  // The plug-in as the window shows it, and back.
  plugins::Plugin ToModel() const;
  void AppendModel(const plugins::Plugin& plugin);
  // The registry inputs as the generator needs them.
  plugins::RegistryInput RegistryInputs() const;
  // Shows one page: 0 files, 1 registry, 2 INI files.
  void ShowPage(int page);
  int Page() const { return page_; }

  void tabFiles_Click() { ShowPage(0); }
  void tabRegistry_Click() { ShowPage(1); }
  void tabIni_Click() { ShowPage(2); }
  void chkFileRecurse_Click();
  void cmdFileBrowse_Click();
  void cmdFilesAdd_Click();
  void cmdFileRemove_Click();
  void drvFileAlternate_Change();
  // A click chooses a folder for the file list; a double click opens it.
  void dirFileAlternate_Change();
  void dirFileAlternate_DblClick();
  void cmdFileAddAlternate_Click();
  // The folder the file list shows (ends in "\").
  const std::wstring& AlternateFolder() const { return altChosen_; }
  // Shows the folder (ending in "\") in the folder list, and its files.
  void OpenAlternateFolder(const std::wstring& folder);
  void optEntireSubkey_Click();
  void optDeleteValue_Click();
  void cmdRegistryAdd_Click();
  void cmdGeneratesubkeys_Click() { OpenGenerator(true); }
  void cmdGenerateValues_Click() { OpenGenerator(false); }
  void cmdRegistryRemove_Click();
  void cmdINIBrowse_Click();
  void cmbINISections_Click();
  void chkINIEraseSection_Click();
  void cmdINIAdd_Click();
  void cmdINIRemove_Click();
  void cmdSave_Click();
  // Closes the window; unsaved changes are kept only if the user says so.
  void cmdClose_Click();
  // The window holds what was last loaded or saved.
  bool Unchanged() const { return ToModel() == savedModel_; }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
  void OnCloseBox() override { cmdClose_Click(); }
  // The arrows within a group of options (the dialog manager's groups split them).
  bool KeyPreview(const MSG& msg) override;
  // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous of the three pages, its button focused.
  bool StepPage(bool previous) override;

 private:
  static LRESULT CALLBACK WindowHook(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
  // Fits the lists and the buttons below them to the window's client area.
  void Arrange(int widthPx, int heightPx);
  void Inform(const std::wstring& text);
  void OpenGenerator(bool forSubkeys);
  void AddRows(ui::ListView& list, const std::vector<std::vector<const std::wstring*>>& rows);
  std::vector<ui::Control*> PageControls(int page);
  void ShowAlternateFiles(const std::wstring& folder);
  int page_ = 0;
  std::wstring altFolder_, altChosen_;
  std::wstring savedName_;  // the manager row this window updates
  plugins::Plugin savedModel_;  // what the file holds (nothing for a new plug-in)
};

FrmPlugin& frmPlugin();
bool frmPluginExists();
