#pragma once
// App Paths entries (both registry views) whose program is gone.
#include "regtools/FrmScanner.h"

namespace regtools {

inline constexpr wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";

class FrmInvalidAppPath final : public FrmScanner {
 public:
  FrmInvalidAppPath();
  const wchar_t* FormName() const override { return L"FrmInvalidAppPath"; }
  void cmdEdit_Click() override;

 protected:
  void Scan() override;
  std::wstring StatusAfterScan() override;
};

}  // namespace regtools
