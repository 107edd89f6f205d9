#include "regtools/FrmInvalidActivex.h"

#include "regtools/RegAccess.h"

namespace regtools {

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
      auto installed = ReadValue(key.root, component, L"IsInstalled");
      const bool isInstalled = installed && !installed->data.empty() && installed->data[0] == 1;
      Finding f;
      f.columns = {name, isInstalled ? L"True" : L"False", ReadTextOrEmpty(key.root, component, L"StubPath"), sub};
      f.orphan = !isInstalled;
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
