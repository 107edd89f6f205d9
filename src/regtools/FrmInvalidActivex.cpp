#include "regtools/FrmInvalidActivex.h"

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

void FrmInvalidActivex::Scan() {
  for (const KeyRef& key : KeyAndTwin(HKEY_LOCAL_MACHINE, kInstalledComponentsKey)) {
    for (const std::wstring& sub : SubKeyNames(key.root, key.path)) {
      const std::wstring component = key.path + L"\\" + sub;
      const std::wstring name = ReadTextOrEmpty(key.root, component, L"");
      if (name.empty()) continue;
      // The setup mechanism takes a component without the value (or with an
      // empty one) for installed: only a value that says otherwise makes an orphan.
      auto installed = ReadValue(key.root, component, L"IsInstalled");
      const bool notInstalled = installed && !installed->data.empty() && installed->data[0] != 1;
      Finding f;
      f.columns = {name, notInstalled ? L"False" : L"True", ReadTextOrEmpty(key.root, component, L"StubPath"), sub};
      f.orphan = notInstalled;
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
