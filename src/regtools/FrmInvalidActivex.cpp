#include "regtools/FrmInvalidActivex.h"

#include <algorithm>
#include <optional>

#include "common/RegistryHelpers.h"

namespace regtools {

using namespace reg;

FrmInvalidActivex::FrmInvalidActivex()
    : FrmScanner({L"Orphaned ActiveX control references",
                  L"Orphaned ActiveX control references",
                  L"lstvInvalid",
                  {{L"ActiveX control", 3000}, {L"IsInstalled", 1100}, {L"StubPath", 3000}, {L"SubKey", 2400}},
                  /*hasEdit*/ false,
                  /*hasDeleteFile*/ false,
                  /*hasProgress*/ false,
                  /*yields*/ false,
                  /*deleteLastFirst*/ false,
                  /*removeRows*/ false,
                  /*rescanAfterDelete*/ true,
                  /*orphansOnTop*/ true}) {}

namespace {

enum class Installed { Yes, No, Unreadable };

// The number a text holds: decimal digits, blanks around them allowed.
std::optional<bool> NonZeroNumberIn(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return std::nullopt;
  const size_t last = text.find_last_not_of(L' ');
  const std::wstring digits = text.substr(first, last - first + 1);
  if (digits.find_first_not_of(L"0123456789") != std::wstring::npos) return std::nullopt;
  return digits.find_first_not_of(L'0') != std::wstring::npos;
}

// The IsInstalled value read by its type: a number (DWORD, QWORD, or decimal
// digits in text); 0 is not installed. The setup mechanism takes a component
// without the value (or with an empty one) for installed. Anything else cannot
// be read, and says nothing either way.
Installed InstalledState(const std::optional<RawValue>& value) {
  if (!value || value->data.empty()) return Installed::Yes;
  const std::vector<BYTE>& d = value->data;
  std::optional<bool> nonZero;
  switch (value->type) {
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
    case REG_QWORD:
      if (d.size() == (value->type == REG_QWORD ? 8u : 4u))
        nonZero = std::any_of(d.begin(), d.end(), [](BYTE b) { return b != 0; });
      break;
    case REG_SZ:
    case REG_EXPAND_SZ: {
      const std::wstring text = TextOf(*value).value_or(std::wstring());
      if (text.find_first_not_of(L' ') == std::wstring::npos) return Installed::Yes;
      nonZero = NonZeroNumberIn(text);
      break;
    }
    default:
      break;
  }
  if (!nonZero) return Installed::Unreadable;
  return *nonZero ? Installed::Yes : Installed::No;
}

const wchar_t* InstalledText(Installed state) {
  switch (state) {
    case Installed::Yes:
      return L"True";
    case Installed::No:
      return L"False";
    case Installed::Unreadable:
      break;
  }
  return L"Unknown";
}

}  // namespace

void FrmInvalidActivex::Scan() {
  for (const KeyRef& key : KeyAndTwin(HKEY_LOCAL_MACHINE, kInstalledComponentsKey)) {
    for (const std::wstring& sub : SubKeyNames(key.root, key.path)) {
      const std::wstring component = key.path + L"\\" + sub;
      const std::wstring name = ReadTextOrEmpty(key.root, component, L"");
      if (name.empty()) continue;
      // Only a value that says "not installed" makes an orphan; one that
      // cannot be read is listed as it is and never ticked.
      const Installed installed = InstalledState(ReadValue(key.root, component, L"IsInstalled"));
      Finding f;
      f.columns = {name, InstalledText(installed), ReadTextOrEmpty(key.root, component, L"StubPath"), sub};
      f.orphan = installed == Installed::No;
      f.tick = f.orphan;
      f.root = key.root;
      f.keyPath = component;
      f.kind = Finding::Kind::KeyTree;
      Add(std::move(f));
    }
  }
}

std::wstring FrmInvalidActivex::StatusAfterScan() {
  return std::to_wstring(Model().Size()) + L" entries, " + std::to_wstring(Model().OrphanCount()) + L" orphaned";
}

}  // namespace regtools
