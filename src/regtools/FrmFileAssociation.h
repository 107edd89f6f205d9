#pragma once
// The file extensions registered under HKEY_CLASSES_ROOT with their file-type
// descriptions: delete a registration, or edit the command that opens the type.
#include <windows.h>

#include <string>
#include <vector>

#include "regtools/ToolForm.h"
#include "ui/Controls.h"
#include "ui/ListView.h"

namespace regtools {

class FrmFileAssociation final : public ToolForm {
 public:
  const wchar_t* FormName() const override { return L"FrmFileAssociation"; }

  ui::Label lblHeading, lblStatus;
  ui::Image imgLine;
  ui::ListView lstvFileAssociation;
  ui::CommandButton cmdEdit, cmdDelete, cmdOk;
  ui::Timer tmrLoad;

  void tmrLoad_Timer();
  void LoadFileAssociations();
  void AddFileAssociation(const std::wstring& extension);
  void cmdDelete_Click();
  void cmdEdit_Click();
  void cmdOk_Click() { Unload(); }
  void lstvFileAssociation_ColumnClick(int column) { lstvFileAssociation.SortByHeaderClick(column); }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::Timer*> Timers() override { return {&tmrLoad}; }
  void BindEvents() override;
  void Form_Load() override;
  void Arrange(int width, int height) override;
  SIZE MinimumSize() override { return {5400, 3000}; }

 private:
  size_t skippedNames_ = 0;  // names the last load passed over (holding a NUL)
  void ShowCount();
};

class FrmEditFileAssociation final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmEditFileAssociation"; }

  ui::Label lblExtension, lblFileExtension, lblDescription, lblFileDesc, lblFileAssociation;
  ui::TextBox txtFileAssociation;
  ui::CommandButton cmdOk, cmdClose;
  std::wstring EditedProgID;
  std::wstring OriginalCommand;
  bool Saved = false;

  void getFileAssociation(const std::wstring& extension, const std::wstring& description);
  void cmdOk_Click();
  void cmdClose_Click() { Unload(); }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void OnCloseBox() override { cmdClose_Click(); }
};

// A file-type name that may be deleted or written below as a key of its own:
// one plain key name (no "\" or "/", not an extension, not one of the shell's
// own structural keys).
bool IsPlainTypeName(const std::wstring& name);
// True when an extension other than `except` names this file type.
bool FileTypeUsedElsewhere(const std::wstring& type, const std::wstring& except);

}  // namespace regtools
