/*
 * Runs work on a detached thread that shares a Context with the job through a shared_ptr, and
 * carries the thread's reports back as messages posted to a message-only window. That window's
 * procedure finds the job through the window's user data and raises onReport or onFinished. Cancel
 * and the finished message both end in Detach, which cuts the window's link to the job before
 * destroying it.
 */
#include "app/BackgroundJob.h"

#include <algorithm>
#include <thread>

namespace {
constexpr wchar_t kJobWindowClass[] = L"SweeporaJobWindow";
constexpr UINT kReportMessage = WM_APP + 1;
constexpr UINT kFinishedMessage = WM_APP + 2;

void RegisterJobWindowClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kJobWindowClass;
  RegisterClassExW(&wc);
  done = true;
}
}  // namespace

void BackgroundJob::Context::Report() {
  // exchange lets only the first report since the last delivery post a message; WndProc clears the
  // flag before raising onReport, so reports made in between merge into one.
  if (reportPending_.exchange(true)) return;
  HWND w = window_;
  if (w) PostMessageW(w, kReportMessage, 0, 0);
}

BackgroundJob::~BackgroundJob() { Cancel(); }

bool BackgroundJob::Start(std::function<void(Context&)> work, std::function<void()> abort) {
  if (running_) return false;
  RegisterJobWindowClass();
  window_ = CreateWindowExW(0, kJobWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  if (!window_) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The user data is set before the procedure is swapped in, so WndProc never runs on this window
  // without finding its job.
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BackgroundJob::WndProc));
  context_ = std::make_shared<Context>();
  context_->window_ = window_;
  context_->abort = std::move(abort);
  context_->finished_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  running_ = true;
  // The thread holds its own copy of the pointer, so the Context outlives the job when Cancel
  // stops waiting.
  std::shared_ptr<Context> context = context_;
  try {
    std::thread([context, work = std::move(work)] {
      work(*context);
      SetEvent(context->finished_);
      HWND w = context->window_;
      if (w) PostMessageW(w, kFinishedMessage, 0, 0);
    }).detach();
  } catch (...) {
    running_ = false;
    Detach();
    return false;
  }
  return true;
}

void BackgroundJob::Cancel() {
  if (!context_) return;
  std::shared_ptr<Context> context = context_;
  context->cancelled_ = true;
  // With the window cleared, any later Report or finished post goes nowhere instead of to a window
  // about to be destroyed.
  context->window_ = nullptr;
  if (running_ && context->abort) context->abort();
  // The wait is one second at most; a thread still running after that keeps its Context and
  // returns on its own.
  if (running_) WaitForSingleObject(context->finished_, 1000);
  running_ = false;
  Detach();
}

void BackgroundJob::Detach() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
  if (context_) {
    // The thread holds its own reference; the event goes with the last one.
    std::shared_ptr<Context> context = std::move(context_);
    HANDLE finished = context->finished_;
    // The handle is closed only once the event is signalled, when the thread has already made its
    // SetEvent call.
    if (finished && WaitForSingleObject(finished, 0) == WAIT_OBJECT_0) {
      CloseHandle(finished);
      context->finished_ = nullptr;
    }
    // An unfinished thread still sets the event; the handle is then left to
    // the process (a rare case: work that ignored its abort for a second).
  }
}

LRESULT CALLBACK BackgroundJob::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<BackgroundJob*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && self->context_) {
    if (msg == kReportMessage) {
      self->context_->reportPending_ = false;
      self->onReport();
      return 0;
    }
    if (msg == kFinishedMessage) {
      self->running_ = false;
      self->onReport();  // the last progress, if its report was still queued
      // onReport may have called Cancel, which already detached; onFinished is then not raised.
      if (self->context_) {
        self->Detach();
        self->onFinished();
      }
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  // Wakes at least every 50 ms, or on any input for this thread, and dispatches every queued
  // message before testing done() again.
  ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!done()) {
    ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}
