// The program-wide instance handle, set by the entry point before any window is made.
#pragma once

#include <windows.h>

extern HINSTANCE instanceHandle;
