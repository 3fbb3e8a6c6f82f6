// The box that tells that a window or control of the launcher could not be made.
#pragma once

inline constexpr wchar_t failedWindowCaption[] = L"FAILED ";  // windows, bands, statics, text areas
inline constexpr wchar_t failedControlCaption[] = L"...";     // edit fields and buttons

// MessageBoxW without owner, one OK button.
int showFailureBox(const wchar_t* text, const wchar_t* caption);
