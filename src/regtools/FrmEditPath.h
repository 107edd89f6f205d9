#pragma once
// The two small dialogs that correct the path of an orphaned application-path
// or help-file entry. Save writes only a changed path, in the value's own type.
#include <windows.h>

#include <string>

#include "ui/Controls.h"
#include "ui/Form.h"

namespace regtools {

class FrmEditPathBase : public ui::Form {
 public:
  ui::Label lblName, lblNameValue, lblPath;
  ui::TextBox txtPath;
  ui::CommandButton cmdBrowse, cmdOk, cmdClose;

  // Where Save writes: the key (in the view the entry was found in) and the value name.
  HKEY Root = HKEY_LOCAL_MACHINE;
  std::wstring KeyPath, ValueName;
  bool Saved = false;  // a changed path was written

  void cmdBrowse_Click();
  void cmdOk_Click();
  void cmdClose_Click();

 protected:
  // The text before editing, to compare with.
  virtual const std::wstring& Original() const = 0;
  // What the path box takes from a chosen file.
  virtual std::wstring FromChosenFile(const std::wstring& fullPath) const = 0;
  virtual const wchar_t* NameCaption() const = 0;
  virtual const wchar_t* PathCaption() const = 0;

  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void OnCloseBox() override { cmdClose_Click(); }
};

class FrmEditAppPath final : public FrmEditPathBase {
 public:
  const wchar_t* FormName() const override { return L"FrmEditAppPath"; }
  ui::Label& lblApplication = lblName;
  ui::Label& lblAppPath = lblNameValue;
  std::wstring OriginalPath;

 protected:
  const std::wstring& Original() const override { return OriginalPath; }
  // The program itself: the entry names the program, not its folder.
  std::wstring FromChosenFile(const std::wstring& fullPath) const override { return fullPath; }
  const wchar_t* NameCaption() const override { return L"Application:"; }
  const wchar_t* PathCaption() const override { return L"Path:"; }
  ui::FormSpec Spec() override;
};

class FrmEditHelp final : public FrmEditPathBase {
 public:
  const wchar_t* FormName() const override { return L"FrmEditHelp"; }
  ui::Label& lblHelp = lblName;
  ui::Label& lblHelpFile = lblNameValue;
  std::wstring HelpKeyPath, OriginalFolder;

 protected:
  const std::wstring& Original() const override { return OriginalFolder; }
  // The help entry names the folder: the chosen path up to its last "\".
  std::wstring FromChosenFile(const std::wstring& fullPath) const override {
    size_t slash = fullPath.find_last_of(L'\\');
    return slash == std::wstring::npos ? fullPath : fullPath.substr(0, slash + 1);
  }
  const wchar_t* NameCaption() const override { return L"Help File:"; }
  const wchar_t* PathCaption() const override { return L"Help file path:"; }
  ui::FormSpec Spec() override;
};

}  // namespace regtools
