// The launcher's own error box.
#include "core/error_box.h"

#include <windows.h>

#include "core/constants.h"

void showErrorBox(const std::wstring& text) { MessageBoxW(nullptr, text.c_str(), tamrix::errorCaption, MB_ICONERROR); }
