#pragma once
// The programs registered for removal under UnInstall (both registry views of
// HKLM): run an uninstaller, correct its command, or delete the registration.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "regtools/ToolForm.h"
#include "ui/Controls.h"
#include "ui/ListView.h"

namespace regtools {

inline constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall";

class FrmUninstall final : public ToolForm {
 public:
  struct Entry {
    HKEY root = nullptr;
    std::wstring keyPath;  // the registration's own key, in the view it was found in
    bool expandable = false;  // the command is stored as REG_EXPAND_SZ
    bool wow32 = false;       // found in the 32-bit view
  };

  const wchar_t* FormName() const override { return L"FrmUninstall"; }

  ui::Label lblHeading, lblStatus;
  ui::Image imgLine;
  ui::ListView lstvUninstall;
  ui::CommandButton cmdUnInstall, cmdEdit, cmdDelete, cmdOk;

  void GetUnInstallFiles();
  void cmdUnInstall_Click();
  void cmdEdit_Click();
  void cmdDelete_Click();
  void cmdOk_Click() { Unload(); }
  void lstvUninstall_ColumnClick(int column) { lstvUninstall.SortByHeaderClick(column); }
  const Entry* EntryOf(int row) const;

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
  void Arrange(int width, int height) override;
  SIZE MinimumSize() override { return {6600, 3000}; }

 private:
  void ShowCount();
  std::vector<Entry> entries_;
  size_t skippedNames_ = 0;  // names the last load passed over (holding a NUL)
  std::set<std::wstring> failed_;
};

class FrmEditUnInstall final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmEditUnInstall"; }

  ui::Label lblApp, lblAppName, lblUninstall;
  ui::TextBox txtUnInstall;
  ui::CommandButton cmdOk, cmdClose;

  std::wstring EditedUnInstallKey;  // the registration's subkey name
  HKEY Root = HKEY_LOCAL_MACHINE;
  std::wstring KeyPath;             // the registration's key, in its view
  std::wstring OriginalCommand;
  FrmUninstall* List = nullptr;     // reloaded after Save
  bool Saved = false;

  void setUnInstall(const std::wstring& name, const std::wstring& command, const std::wstring& subkey);
  void cmdOk_Click();
  void cmdClose_Click() { Unload(); }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void OnCloseBox() override { cmdClose_Click(); }
};

}  // namespace regtools
