// The one window class of the launcher's own windows and its window procedure.
#pragma once

#include <windows.h>

inline constexpr wchar_t windowClassName[] = L"TAMRIX";
inline constexpr int launcherIconId = 129;

// Registers "TAMRIX" for instanceHandle; ends the process with exit code 1 when that fails.
void registerWindowClass();

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The light-grey brush of every static control; null until the first WM_CTLCOLORSTATIC.
extern HBRUSH staticBrush;
