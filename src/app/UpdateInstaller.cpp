/*
 * Keeps the downloaded installer in a file created under a fresh random name and written through
 * one handle, then sealed by swapping that handle for one that only reads and denies writing to
 * others. The signature is checked through that same handle with WinVerifyTrust, and the signer's
 * chain status and display name are then judged here against the expected publisher. Callers
 * create, write, seal and verify, then keep the file they started or discard it. Tests can replace
 * verifying and starting through two function globals that the real operations consult first.
 */
#include "app/UpdateInstaller.h"

#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

#include "common/FileLayer.h"
#include "common/RegistryHelpers.h"

namespace {
// These stay empty unless SetInstallerOperationsForTest fills them; a non-empty one answers in
// place of the real verification or launch.
VerifySignatureFn gVerifyForTest;
StartInstallerFn gStartForTest;

// Adds a backslash only when absent, so "C:\X" and "C:\X\" both give "C:\X\"; an empty path stays
// empty.
std::wstring WithSlash(std::wstring p) {
  if (!p.empty() && p.back() != L'\\') p.push_back(L'\\');
  return p;
}

// Creates each missing folder of a full path (literal form).
bool EnsureFolder(const std::wstring& folder) {
  std::wstring lit = files::Literal(folder);
  if (lit.empty()) return false;
  DWORD a = GetFileAttributesW(lit.c_str());
  // An existing entry counts only as a real folder: a file or a reparse point fails instead of
  // being followed or built over.
  if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
  std::wstring trimmed = folder;
  while (trimmed.size() > 3 && trimmed.back() == L'\\') trimmed.pop_back();
  // Trailing backslashes are dropped, keeping at least "C:\", so the last one found splits off the
  // parent: "C:\A\B\" becomes "C:\A\B", "C:\A\" is ensured first, then "C:\A\B" is created.
  size_t cut = trimmed.find_last_of(L'\\');
  if (cut == std::wstring::npos || cut < 2) return false;
  if (!EnsureFolder(trimmed.substr(0, cut + 1))) return false;
  // ERROR_ALREADY_EXISTS accepts a folder made by someone else between the check and this call.
  return CreateDirectoryW(files::Literal(trimmed).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}
}  // namespace

std::wstring InstallerFolder() {
  // The per-user shell-folder value comes first; only if it fails CheckPath is the system asked
  // for its local application-data folder.
  std::wstring local = RegReadString(HKEY_CURRENT_USER,
                                     L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                     L"Local AppData");
  if (!files::CheckPath(local, files::PathUse::Name)) {
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) local = path;
  }
  if (!files::CheckPath(local, files::PathUse::Name)) return {};
  return WithSlash(local) + L"Temp\\";
}

InstallerFile::~InstallerFile() { Discard(); }

bool InstallerFile::Create(const std::wstring& folder, std::wstring& error) {
  // Any file this object already held is closed and deleted first, so one object holds at most one
  // file.
  Discard();
  if (!files::CheckPath(folder, files::PathUse::Name) || !EnsureFolder(folder)) {
    error = L"The folder \"" + folder + L"\" cannot hold the update.";
    return false;
  }
  // A fresh random name each time; CREATE_NEW never opens anything that exists.
  for (int attempt = 0; attempt < 32; ++attempt) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    // The counter, process id, attempt number and tick count are mixed, then scrambled by shifts
    // and a multiply so close inputs give unrelated low 32 bits, printed as eight hex digits.
    unsigned long long seed = static_cast<unsigned long long>(t.QuadPart) ^ (GetCurrentProcessId() * 2654435761ull) ^
                              (static_cast<unsigned long long>(attempt) << 40) ^ GetTickCount64();
    seed ^= seed >> 33;
    seed *= 0xff51afd7ed558ccdull;
    seed ^= seed >> 33;
    wchar_t name[32];
    swprintf(name, 32, L"swora-%08X.exe", static_cast<unsigned>(seed & 0xFFFFFFFFu));
    std::wstring path = WithSlash(folder) + name;
    // Sharing only reading means nobody else can open the file for writing or deleting while this
    // handle is open.
    HANDLE h = CreateFileW(files::Literal(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      path_ = path;
      sealed_ = false;
      return true;
    }
    // Only a name collision is worth another random name; any other error ends the attempts at
    // once.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = L"A new file could not be created in \"" + folder + L"\".";
  return false;
}

bool InstallerFile::Write(const void* data, DWORD size) {
  // Writing after Seal is refused because the handle then only reads; a short write counts as a
  // failure.
  if (handle_ == INVALID_HANDLE_VALUE || sealed_) return false;
  DWORD written = 0;
  return WriteFile(handle_, data, size, &written, nullptr) && written == size;
}

bool InstallerFile::Seal() {
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  if (sealed_) return true;
  if (!FlushFileBuffers(handle_)) return false;
  // A reader that lets the writer stay, then the writer goes, then a reader
  // that denies writing: the last open fails if anyone else got in between.
  HANDLE bridge = ReOpenFile(handle_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
  // The bridge must share writing because the writer handle is still open; if it cannot be had,
  // the writer stays held and unsealed.
  if (bridge == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle_);
  handle_ = bridge;
  // Sharing only reading makes this open fail if any other handle still has write access.
  HANDLE reader = ReOpenFile(bridge, GENERIC_READ, FILE_SHARE_READ, 0);
  // On failure handle_ still holds the bridge, so Discard or the destructor closes it.
  if (reader == INVALID_HANDLE_VALUE) return false;
  CloseHandle(bridge);
  handle_ = reader;
  sealed_ = true;
  return true;
}

void InstallerFile::Discard() {
  if (handle_ != INVALID_HANDLE_VALUE) {
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  // Deletion comes after closing, because the handle's own sharing denies deletion while it is
  // open.
  if (!path_.empty()) files::DeleteFileNow(path_);
  path_.clear();
  sealed_ = false;
}

void InstallerFile::Keep() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  // Clearing the path is what stops Discard, and so the destructor, from deleting the file.
  path_.clear();
  sealed_ = false;
}

void SetInstallerOperationsForTest(VerifySignatureFn verify, StartInstallerFn start) {
  gVerifyForTest = std::move(verify);
  gStartForTest = std::move(start);
}

namespace {
// Chain errors that say only that revocation could not be looked up.
constexpr DWORD kRevocationUnknown = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

// Eight upper-case hex digits with a prefix: 255 gives "0x000000FF".
std::wstring Hex(DWORD value) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(value));
  return text;
}

std::wstring SignatureFailure(LONG trust) {
  // The LONG is compared as an HRESULT so the TRUST_E and CERT_E codes match; anything else
  // reports its hex value.
  switch (static_cast<HRESULT>(trust)) {
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN: return L"The file carries no digital signature.";
    case TRUST_E_BAD_DIGEST: return L"The file was changed after it was signed.";
    case CERT_E_EXPIRED: return L"The certificate is not trusted: it has expired or is not yet valid.";
    case CERT_E_REVOKED: return L"The certificate is not trusted: it was revoked.";
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING: return L"The certificate is not trusted: it does not lead to a trusted root.";
    default: return L"The file's digital signature is not valid (" + Hex(static_cast<DWORD>(trust)) + L").";
  }
}

}  // namespace

std::wstring ChainTrustFailure(DWORD errorStatus) {
  // A status holding only CERT_TRUST_REVOCATION_STATUS_UNKNOWN masks to 0 and returns empty;
  // CERT_TRUST_IS_REVOKED survives the mask.
  const DWORD errors = errorStatus & ~kRevocationUnknown;
  if (errors == 0) return {};
  // The checks run in a fixed order, so a status with both an untrusted root and revocation
  // reports the root.
  if (errors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_CYCLIC))
    return L"The certificate is not trusted: it does not lead to a trusted root.";
  if (errors & CERT_TRUST_IS_REVOKED) return L"The certificate is not trusted: it was revoked.";
  if (errors & CERT_TRUST_IS_NOT_TIME_VALID)
    return L"The certificate is not trusted: it has expired or is not yet valid.";
  return L"The certificate is not trusted: its chain has errors (" + Hex(errors) + L").";
}

namespace {

std::wstring SubjectName(PCCERT_CONTEXT cert) {
  // The first call returns the length including the terminating NUL, so 1 or less means an empty
  // name.
  DWORD n = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  if (n <= 1) return {};
  std::vector<wchar_t> name(n);
  CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), n);
  return name.data();
}

// The signer's chain as the verification built it; built here from the
// signature's own certificates when the verification kept none.
bool JudgeSigner(CRYPT_PROVIDER_SGNR* signer, const std::wstring& publisher, std::wstring& cause) {
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert) {
    cause = L"The signature names no signer.";
    return false;
  }
  PCCERT_CONTEXT leaf = signer->pasCertChain[0].pCert;
  PCCERT_CHAIN_CONTEXT own = nullptr;
  PCCERT_CHAIN_CONTEXT chain = signer->pChainContext;
  // With no chain kept by the verification, one is built as of the signature's verification time,
  // using the signature's own store for intermediates.
  if (!chain) {
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    if (!CertGetCertificateChain(nullptr, leaf, &signer->sftVerifyAsOf, leaf->hCertStore, &para, 0, nullptr, &own) ||
        !own) {
      cause = L"The certificate is not trusted: its chain could not be built.";
      return false;
    }
    chain = own;
  }
  cause = ChainTrustFailure(chain->TrustStatus.dwErrorStatus);
  // The verdict is taken before the locally built chain is freed; the verification's own chain is
  // never freed here.
  const bool ok = cause.empty();
  if (own) CertFreeCertificateChain(own);
  if (!ok) return false;
  std::wstring name = SubjectName(leaf);
  // An exact, case-sensitive comparison; an unreadable name is empty and so never matches a
  // non-empty publisher.
  if (name != publisher) {
    cause = L"The publisher differs: the file is signed by \"" + name + L"\", not by \"" + publisher + L"\".";
    return false;
  }
  return true;
}
}  // namespace

bool VerifyInstallerSignature(HANDLE file, const std::wstring& path, const std::wstring& publisher,
                              std::wstring& cause) {
  cause.clear();
  // A test replacement takes precedence over every check below, including those on the handle and
  // the publisher.
  if (gVerifyForTest) return gVerifyForTest(file, path, publisher, cause);
  if (file == INVALID_HANDLE_VALUE) {
    cause = L"The downloaded file is not open.";
    return false;
  }
  if (publisher.empty()) {
    cause = L"No publisher is set for updates.";
    return false;
  }
  LARGE_INTEGER zero{};
  // WinVerifyTrust reads the file through this handle, and writing left its position at the end.
  SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path.c_str();
  fileInfo.hFile = file;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // No revocation server is asked; ChainTrustFailure then tolerates the resulting
  // unknown-revocation bits.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  // VERIFY keeps state data open so the signer's chain can be read after the call; the CLOSE call
  // below releases it on both paths.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  LONG trust = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  bool ok = false;
  if (trust != ERROR_SUCCESS) {
    cause = SignatureFailure(trust);
  } else {
    // The verification's answer alone is not enough: judge its chain here.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    ok = JudgeSigner(signer, publisher, cause);
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return ok;
}

bool StartInstaller(const std::wstring& path) {
  if (gStartForTest) return gStartForTest(path);
  // The full path as the application name avoids any search; the quoted copy only becomes the
  // program's first argument.
  std::wstring commandLine = L"\"" + path + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command-line buffer, so a writable string is passed.
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // Both handles are closed at once: the installer runs on and is never waited for.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}
