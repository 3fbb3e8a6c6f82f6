// What every window test needs first: the instance handle and the registered window class.
#pragma once

#include <windows.h>

// Registers the launcher's window class once per test program.
void ensureWindowClass();

// The dpi the screen of this run has: TAMRIX_TEST_DPI when a run at another dpi sets it, else 96.
int expectedScreenDpi();
