#pragma once
// Icons drawn by res/make-images.py, at 16, 32 and 48 pixels.
#define IDI_APP 101   // the application
#define IDI_TIP 102   // the tip box's light bulb
#define IDI_STEP 103  // the marker beside the category being cleaned
