// The failure box: a plain message box without owner, so that it shows whatever else failed.
#include "ui/failure_box.h"

#include <windows.h>

int showFailureBox(const wchar_t* text, const wchar_t* caption) {
    return MessageBoxW(nullptr, text, caption, MB_OK);
}
