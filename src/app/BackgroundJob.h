#pragma once
// Runs one piece of blocking work (a network request, a download) on a thread
// of its own and hands its reports back to the user-interface thread through a
// message-only window, so the window that started it never stops answering.
// Cancel (or destroying the job) asks the work to stop, runs its abort hook
// (closing the network handles) and waits at most a second for the thread;
// work still running after that finishes on its own without touching the job.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

#include "ui/Event.h"

class BackgroundJob {
 public:
  // What the work sees: the stop request and the way to tell the UI thread.
  class Context {
   public:
    bool Cancelled() const { return cancelled_; }
    // Wakes the UI thread's onReport (several reports may arrive as one).
    void Report();

   private:
    friend class BackgroundJob;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> reportPending_{false};
    std::atomic<HWND> window_{nullptr};
    HANDLE finished_ = nullptr;  // set when the work has returned
    std::function<void()> abort;
  };

  BackgroundJob() = default;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;
  ~BackgroundJob();

  // On the UI thread: the work reported progress (read its shared state).
  ui::Event<> onReport;
  // On the UI thread: the work has returned (not raised after Cancel).
  ui::Event<> onFinished;

  // Starts work(context) on a new thread; abort runs on Cancel from the UI
  // thread to end a blocking call. False when a job is already running.
  bool Start(std::function<void(Context&)> work, std::function<void()> abort = {});
  bool Running() const { return running_; }
  // Stops the work: no onReport or onFinished follows. Returns once the thread
  // has ended, or after a second at most.
  void Cancel();

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Detach();
  std::shared_ptr<Context> context_;
  HWND window_ = nullptr;
  bool running_ = false;
};

// For tests and modal waits: pumps this thread's messages until done() holds
// or the time is up; true when done() held.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);
