// The launcher's own error box: the one message box every early failure and fatal error shows.
#pragma once

#include <string>

// MessageBoxW without owner, caption "TAMRIX Error", error icon, one OK button.
void showErrorBox(const std::wstring& text);
