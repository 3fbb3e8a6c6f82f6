// What every window test needs first: the instance handle and the registered window class.
#pragma once

#include <windows.h>

// Registers the launcher's window class once per test program.
void ensureWindowClass();
