#pragma once
// What Windows starts at logon: the Run values of HKLM (both registry views)
// and HKCU and the shortcuts of the user's and the common Startup folder.
// Each row keeps its own record, so a sorted list deletes what it shows.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "regtools/ToolForm.h"
#include "ui/Controls.h"
#include "ui/ListView.h"

namespace regtools {

inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class FrmStartupPrograms final : public ToolForm {
 public:
  struct Entry {
    HKEY root = nullptr;       // a Run value: its root; a shortcut: nullptr
    std::wstring keyPath;      // a Run value: its key, in the view it was found in
    std::wstring name;         // value name, or the shortcut's file name
    std::wstring file;         // the command line, or the shortcut's full path
    std::wstring Identity() const;
  };

  const wchar_t* FormName() const override { return L"FrmStartupPrograms"; }

  ui::Label lblHeading, lblStatus;
  ui::Image imgLine;
  ui::ListView lstvStartup;
  ui::CommandButton cmdDelete, cmdOk;

  void LoadStartupPrograms();
  void cmdDelete_Click();
  void cmdOk_Click() { Unload(); }
  void lstvStartup_ColumnClick(int column);
  const Entry* EntryOf(int row) const;

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
  void Arrange(int width, int height) override;
  SIZE MinimumSize() override { return {6000, 3000}; }

 private:
  void LoadRunKey(HKEY root);
  void LoadShortcuts(HKEY root, const wchar_t* valueName, const wchar_t* keyText);
  void AddRow(Entry entry, const std::wstring& keyText);
  std::vector<Entry> entries_;
  std::set<std::wstring> failed_;
};

}  // namespace regtools
