#pragma once
// Active Setup components (both registry views) not recorded as installed.
#include "regtools/FrmScanner.h"

namespace regtools {

inline constexpr wchar_t kInstalledComponentsKey[] = L"Software\\Microsoft\\Active Setup\\Installed Components";

class FrmInvalidActivex final : public FrmScanner {
 public:
  FrmInvalidActivex();
  const wchar_t* FormName() const override { return L"FrmInvalidActivex"; }

 protected:
  void Scan() override;
  std::wstring StatusAfterScan() override;
};

}  // namespace regtools
