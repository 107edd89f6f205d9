/*
 * Clears the browser's URL history through the system history object, or through a function a test
 * stored in a function-local static.
 */
#include "app/UrlHistorySeam.h"

#include <objbase.h>
#include <shlguid.h>
#include <urlhist.h>

namespace {
std::function<HRESULT()>& TestClear() {
  static std::function<HRESULT()> clear;
  return clear;
}

HRESULT ClearThroughHistoryObject() {
  // The caller's thread normally has COM already; this only balances its own start.
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IUrlHistoryStg2* history = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_CUrlHistory, nullptr, CLSCTX_INPROC_SERVER, IID_IUrlHistoryStg2,
                                reinterpret_cast<void**>(&history));
  if (SUCCEEDED(hr)) {
    hr = history->ClearHistory();
    history->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return hr;
}
}  // namespace

HRESULT ClearUrlHistory() {
  if (TestClear()) return TestClear()();
  return ClearThroughHistoryObject();
}

void SetClearHistoryForTest(std::function<HRESULT()> clear) { TestClear() = std::move(clear); }
