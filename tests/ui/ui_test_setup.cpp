#include "ui_test_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// Cancel, Exit and the close box end the process with exit code 0, which CTest would count as a
// passed run: a process that ends in the middle of a test fails instead. The running test's
// name is kept in plain storage, which outlives the test framework's objects at exit.
char runningTest[256] = "";

class RunningTestWatch : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::snprintf(runningTest, sizeof runningTest, "%s.%s", test.test_suite_name(), test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { runningTest[0] = '\0'; }
};

const bool exitDuringTestFails = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestWatch);
    std::atexit([] {
        if (runningTest[0] == '\0') return;
        std::fprintf(stderr, "The process ended during %s.\n", runningTest);
        std::fflush(stderr);
        std::_Exit(1);
    });
    return true;
}();

}  // namespace
