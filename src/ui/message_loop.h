// The one message loop of the launcher's windows: the questions' loops and the driver's.
#pragma once

#include <windows.h>

// Runs until WM_QUIT; no dialog navigation, so Tab, Enter and Escape mean nothing. onMessage,
// when given, sees every message before it is translated and dispatched.
void runMessageLoop(void (*onMessage)(const MSG& message) = nullptr);
