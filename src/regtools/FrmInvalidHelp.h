#pragma once
// Help and HTML Help registrations (both registry views) whose file is not in
// the registered folder.
#include "regtools/FrmScanner.h"

namespace regtools {

inline constexpr wchar_t kHelpKey[] = L"Software\\Microsoft\\Windows\\Help\\";
inline constexpr wchar_t kHtmlHelpKey[] = L"Software\\Microsoft\\Windows\\HTML Help\\";

class FrmInvalidHelp final : public FrmScanner {
 public:
  FrmInvalidHelp();
  const wchar_t* FormName() const override { return L"FrmInvalidHelp"; }
  void cmdEdit_Click() override;

 protected:
  void Scan() override;
  std::wstring StatusAfterScan() override;
  void DeleteEntryFile(const Finding& finding) override;

 private:
  void ScanHelpKey(const std::wstring& keyPath);
};

// True for a help value name that can only name a file inside its own folder.
bool IsPlainFileName(const std::wstring& name);

}  // namespace regtools
