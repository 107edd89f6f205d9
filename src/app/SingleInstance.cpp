#include "app/SingleInstance.h"

#include <windows.h>

namespace {
constexpr wchar_t kMarker[] = L"Local\\Sweepora.SingleInstance";
constexpr wchar_t kFormClass[] = L"SweeporaForm";
constexpr wchar_t kMainCaption[] = L"Sweepora";
}  // namespace

bool PrevInstanceRunning() {
  // The handle stays open until the process ends: that is the marker.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kMarker);
  return mutex && GetLastError() == ERROR_ALREADY_EXISTS;
}

void clsPrevInstance::ShowApp() {
  HWND main = FindWindowW(kFormClass, kMainCaption);
  if (!main) return;
  // A hidden run keeps its window hidden: only a window the user has seen is
  // brought back.
  if (!IsWindowVisible(main)) return;
  ShowWindow(main, SW_SHOW);
  if (IsIconic(main)) OpenIcon(main);
  SetForegroundWindow(main);
}

void ActivatePrevInstance() {
  clsPrevInstance prev;
  prev.ShowApp();
}
