// The trivial program: a windowed program that starts and ends at once. The
// start-up figures of the benches are measured against it, under the same Wine.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
