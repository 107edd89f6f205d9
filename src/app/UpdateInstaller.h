#pragma once
// The downloaded installer, from its first byte until it is started. It is
// saved under a new unique name in the Temp folder below the user's local
// application-data folder and held open from creation to launch, so no other
// program can write, rename or delete it in between: once the download is
// complete the handle is swapped for one that only reads and still denies
// writing and deleting to others; the signature is checked through that
// handle, and exactly that file is started while it is still held.
#include <windows.h>

#include <functional>
#include <string>

class InstallerFile {
 public:
  InstallerFile() = default;
  InstallerFile(const InstallerFile&) = delete;
  InstallerFile& operator=(const InstallerFile&) = delete;
  // Removes the file unless it was kept (a started installer).
  ~InstallerFile();

  // Creates a new, empty file "swora-XXXXXXXX.exe" in folder (which must be a
  // full path; it is created when missing). False, with the reason, otherwise.
  bool Create(const std::wstring& folder, std::wstring& error);
  bool Write(const void* data, DWORD size);
  // Ends the writing: the file is then open for reading only, with writing
  // and deleting still denied to others. False when that cannot be had.
  bool Seal();
  bool Sealed() const { return sealed_; }
  // Closes and removes the file (a partial, refused or unused download).
  void Discard();
  // Closes the file and leaves it where it is.
  void Keep();

  const std::wstring& Path() const { return path_; }
  HANDLE Handle() const { return handle_; }

 private:
  std::wstring path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool sealed_ = false;
};

// The folder the installer is saved in: "Local AppData" of the user's shell
// folders followed by "\Temp\"; when that value is unusable, the system's own
// local application-data folder. Empty when neither is a full path: the
// download then fails instead of using the current folder.
std::wstring InstallerFolder();

// True when the open file carries a valid code signature whose certificate
// chain leads, without any error, to a root the system trusts, and whose
// signer's name is the expected publisher. The chain is judged here from the
// verification's own data, so a lenient verification cannot let an untrusted
// root through. Only an unknown revocation state is accepted (the check runs
// without asking revocation servers, which may be out of reach); a revoked
// certificate is refused. Otherwise false, with the cause in plain words.
bool VerifyInstallerSignature(HANDLE file, const std::wstring& path, const std::wstring& publisher,
                              std::wstring& cause);
// The cause a signer's chain with this trust status is refused for; empty when
// the status is acceptable (no error, or only an unknown revocation state).
std::wstring ChainTrustFailure(DWORD errorStatus);
// Starts the file as a program (its full path is the program, the command line
// only repeats it quoted), in a normal window with the focus.
bool StartInstaller(const std::wstring& path);

// Tests replace the two operations (most tests start nothing, and need no
// signed file); empty functions restore the real ones.
using VerifySignatureFn =
    std::function<bool(HANDLE file, const std::wstring& path, const std::wstring& publisher, std::wstring& cause)>;
using StartInstallerFn = std::function<bool(const std::wstring& path)>;
void SetInstallerOperationsForTest(VerifySignatureFn verify, StartInstallerFn start);
