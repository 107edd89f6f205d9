#pragma once
// Icons drawn by res/make-images.py, at 16, 32 and 48 pixels.
#define IDI_APP 101   // the application
#define IDI_TIP 102   // the tip box's light bulb
#define IDI_STEP 103  // the marker beside the category being cleaned
// The main window's page buttons, top-bar buttons and Tools tiles.
#define IDI_PAGE_MAIN 104
#define IDI_PAGE_TOOLS 105
#define IDI_PAGE_UPDATES 106
#define IDI_OPTIONS 107
#define IDI_HELP 108
#define IDI_TILE_STARTUP 109
#define IDI_TILE_UNINSTALL 110
#define IDI_TILE_FILE_ASSOCIATIONS 111
#define IDI_TILE_REGISTRY 112
#define IDI_TILE_IE 113
#define IDI_TILE_PLUGINS 114
