#pragma once
// Registry fixtures for the registry-tool tests: everything is written below
// the sandbox roots that RegistrySandbox maps HKLM, HKCU and HKCR onto.
#include <windows.h>

#include <string>

#include "TestSupport.h"

namespace regtools_tests {

void SetValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD size);
void SetDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value);
void SetText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
             DWORD type = REG_SZ);
void MakeKey(HKEY root, const std::wstring& key);
bool HasKey(HKEY root, const std::wstring& key);
bool HasValue(HKEY root, const std::wstring& key, const std::wstring& name);
DWORD TypeOf(HKEY root, const std::wstring& key, const std::wstring& name);
std::wstring TextOf(HKEY root, const std::wstring& key, const std::wstring& name);
// Takes away every right but reading from the key, so writes and deletes in it fail.
bool MakeReadOnly(HKEY root, const std::wstring& key);
// Gives the key its rights back (so the sandbox can be removed).
void MakeWritable(HKEY root, const std::wstring& key);

// A registry link at `path` to the existing key `target` (as a 32-bit twin
// that is the 64-bit key itself), removed as a link when it goes: deleting it
// by name would delete its target.
class KeyLink {
 public:
  KeyLink(HKEY root, const std::wstring& path, const std::wstring& target);
  ~KeyLink();
  KeyLink(const KeyLink&) = delete;
  KeyLink& operator=(const KeyLink&) = delete;

 private:
  HKEY root_;
  std::wstring path_;
};

// A file of the test in one of the prefix's own system folders, removed when it goes.
class PlantedFile {
 public:
  PlantedFile(const std::wstring& folder, const std::wstring& name, const std::string& bytes = "MZ");
  ~PlantedFile();
  PlantedFile(const PlantedFile&) = delete;
  PlantedFile& operator=(const PlantedFile&) = delete;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};
// The 32-bit system folder ("C:\windows\syswow64").
std::wstring Wow64SystemDir();

// A sandbox over HKLM, HKCU and HKCR for one test.
class RegToolsTest : public testing_support::SweeporaTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  testing_support::RegistrySandbox* sandbox_ = nullptr;
};

}  // namespace regtools_tests
