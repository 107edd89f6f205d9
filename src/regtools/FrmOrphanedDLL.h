#pragma once
// The shared-file reference counts Windows keeps under SharedDLLs (both
// registry views), with the entries whose file is gone ticked on top.
#include "regtools/FrmScanner.h"

namespace regtools {

inline constexpr wchar_t kSharedDllsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

class FrmOrphanedDLL final : public FrmScanner {
 public:
  FrmOrphanedDLL();
  const wchar_t* FormName() const override { return L"FrmOrphanedDLL"; }
  ui::ListView& lstvOrphanedDLL = lstvInvalid;

  int MissingCount() const { return missing_; }
  int ZeroUseCount() const { return zeroUse_; }

 protected:
  void Scan() override;
  void BeforeScan() override;
  void AfterScan(bool stopped) override;
  std::wstring StatusAfterScan() override;
  std::wstring StatusAfterDelete() override;
  std::wstring StatusAfterStop() override;

 private:
  std::wstring Status(int entries) const;
  int values_ = 0, examined_ = 0, missing_ = 0, zeroUse_ = 0;
};

}  // namespace regtools
