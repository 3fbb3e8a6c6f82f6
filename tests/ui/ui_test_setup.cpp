#include "ui_test_setup.h"

#include <cstdlib>

#include "core/instance_handle.h"
#include "core/unique_handles.h"
#include "ui/window_class.h"

void ensureWindowClass() {
    static const bool registered = [] {
        instanceHandle = GetModuleHandleW(nullptr);
        registerWindowClass();
        return true;
    }();
    (void)registered;
}

int expectedScreenDpi() {
    const wchar_t* dpi = _wgetenv(L"TAMRIX_TEST_DPI");
    return dpi && *dpi ? _wtoi(dpi) : 96;
}

namespace {

// Without a window manager on the test display nobody draws the title bars: ask the
// platform's X11 driver to draw them itself, before it first starts in this process.
const bool ownDecorations = [] {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        const tamrix::UniqueRegKey owned(key);
        RegSetValueExW(key, L"Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(wchar_t));
    }
    return true;
}();

}  // namespace
