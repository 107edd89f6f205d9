#pragma once
// One instance at a time: a second start brings the first one's main window to
// the front and ends.
class clsPrevInstance {
 public:
  // Brings the first instance's main window to the front, restored and active.
  void ShowApp();
};

// True when another instance of the program is running (the first instance
// keeps the marker for its whole life).
bool PrevInstanceRunning();
void ActivatePrevInstance();
