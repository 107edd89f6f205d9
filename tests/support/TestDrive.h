#pragma once
// A drive letter of a test's own, mapped onto a folder of the test the way Wine
// maps every drive: a link in the prefix's "dosdevices" folder. The host's tool
// makes the link (a program inside Wine cannot make a Unix link), and it goes
// again with the object, so a test that fails leaves no drive behind. Outside
// Wine nothing is made and the drive is not usable.
#include <windows.h>

#include <string>

#include "WineUnix.h"

namespace testing_support {

class TestDrive {
 public:
  // Maps the first free letter of a few that no other test names onto `folder`
  // (a full path of an existing folder).
  explicit TestDrive(const std::wstring& folder) {
    std::string devices = wine_unix::UnixName(L"C:\\");  // ".../dosdevices/c:/"
    const std::string tail = "c:/";
    if (devices.size() <= tail.size() || devices.compare(devices.size() - tail.size(), tail.size(), tail) != 0) return;
    devices.resize(devices.size() - tail.size());
    const std::string target = wine_unix::UnixName(folder);
    if (target.empty()) return;
    const DWORD used = GetLogicalDrives();
    for (wchar_t letter : {L'K', L'L', L'M', L'J', L'V', L'W'}) {
      const std::wstring root = std::wstring(1, letter) + L":\\";
      // A letter the platform does not list yet may still be in use (its list
      // lags behind a link just made): the root must not open either.
      if ((used & (1u << (letter - L'A'))) || GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
      const std::string link = devices + static_cast<char>(letter - L'A' + 'a') + ':';
      if (!wine_unix::RunHostProgram(L"\\\\?\\unix\\bin\\ln", "-sn \"" + target + "\" \"" + link + "\"")) continue;
      root_ = root;
      const bool came = WaitFor(true);
      if (came && SameFolder(root_, folder)) {
        link_ = link;
        return;
      }
      if (!came) {
        // Made but never seen (or never made): take it away again.
        link_ = link;
        Remove();
      }
      // A drive that leads elsewhere is someone else's: it stays.
      root_.clear();
    }
  }
  ~TestDrive() { Remove(); }
  TestDrive(const TestDrive&) = delete;
  TestDrive& operator=(const TestDrive&) = delete;

  bool Usable() const { return !root_.empty(); }
  // "K:\" for a usable drive.
  const std::wstring& Root() const { return root_; }

 private:
  // Waits until the platform sees the drive come (or go); Wine reads its
  // drive links again about once a second.
  bool WaitFor(bool present) const {
    for (int i = 0; i < 500; ++i) {
      const DWORD a = GetFileAttributesW(root_.c_str());
      if ((a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) == present) return true;
      Sleep(10);
    }
    return false;
  }
  static bool SameFolder(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    auto info = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& out) {
      HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (h == INVALID_HANDLE_VALUE) return false;
      const bool ok = GetFileInformationByHandle(h, &out) != 0;
      CloseHandle(h);
      return ok;
    };
    return info(a, ia) && info(b, ib) && ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  }
  void Remove() {
    if (link_.empty()) return;
    // "rm -f" on the link's own name: never what it leads to.
    if (wine_unix::RunHostProgram(L"\\\\?\\unix\\bin\\rm", "-f \"" + link_ + "\"") && !root_.empty()) WaitFor(false);
    link_.clear();
    root_.clear();
  }

  std::string link_;   // the Unix name of the drive link
  std::wstring root_;
};

}  // namespace testing_support
