#pragma once
// Every string value of HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE whose data
// names a path on an existing drive that is not there. The walk yields between
// keys, so Stop and Close work while it runs.
#include <functional>
#include <string>
#include <vector>

#include "regtools/FrmScanner.h"

namespace regtools {

class FrmInvalidFile final : public FrmScanner {
 public:
  FrmInvalidFile();
  const wchar_t* FormName() const override { return L"FrmInvalidFile"; }

  ui::Frame fmResize;
  ui::Label lblKeyData;
  ui::TextBox txtKey, txtValue, txtPath;

  // Drive roots ("C:\") as listed when the window loaded.
  std::vector<std::wstring> DriveList;

  void lstvInvalid_ItemClick(const ui::MouseArgs&);
  void lstvInvalid_Select(int row);
  void lstvInvalid_ColumnClick(int column);
  void cmdStopFile_Click();

  // The walk over one root, for callers other than the window (the bench):
  // appends what it finds to `out` as (key path, value name, data).
  struct Reference {
    std::wstring key, name, data;
  };
  static void CollectReferences(HKEY root, const std::vector<std::wstring>& drives, std::vector<Reference>& out);

 protected:
  void Scan() override;
  void AfterScan(bool stopped) override;
  std::wstring StatusAfterScan() override;
  std::wstring StatusAfterStop() override;
  void ExtraLayout(std::vector<ui::ControlDef>& defs) override;
  void ArrangeExtra(int width, int listBottom, int& extraTop) override;
  int ExtraHeight() override { return 1500; }
  void BindEvents() override;
  void Form_Load() override;

 private:
  void CheckValues(HKEY key, const std::wstring& path);
  HKEY root_ = nullptr;
  ULONGLONG lastDraw_ = 0;
  std::wstring RootLabel;
  std::wstring CurrentKeyPath;
};

// True when the data (after expanding a REG_EXPAND_SZ) begins with the
// upper-case letter of a listed drive and a colon, and the path probe finds it
// definitely missing (`wow32`: read from the 32-bit view). `sharedKey`, asked
// only for data missing in the 64-bit view: whether 32-bit programs read the
// same key, so that the data must be missing for them too.
bool IsMissingReference(const std::wstring& data, DWORD type, const std::vector<std::wstring>& drives,
                        bool wow32 = false, const std::function<bool()>& sharedKey = {});

}  // namespace regtools
