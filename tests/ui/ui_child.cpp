// A child process for the tests of how the windows end the process: it opens one window,
// lets a helper thread act as the person, and tells by its exit code and a marker file
// whether the process ended inside the window procedure through the normal exit.
#include <windows.h>

#include <fstream>
#include <string>
#include <thread>

#include "core/constants.h"
#include "core/instance_handle.h"
#include "support/window_driver.h"
#include "ui/ask_path_dialog.h"
#include "ui/control_ids.h"
#include "ui/help_window.h"
#include "ui/license_agreement.h"
#include "ui/message_loop.h"
#include "ui/progress_window.h"
#include "ui/window_class.h"

using namespace testing_support;

namespace {

// Returned when the window call came back, which only the progress window's end should allow.
constexpr int returnedToCaller = 3;

// Its destructor runs only on the run-time's normal exit path.
struct ExitWitness {
    std::wstring marker;
    ~ExitWitness() {
        if (!marker.empty()) std::ofstream(marker.c_str()) << "normal exit";
    }
} witness;

void person(const wchar_t* title, std::function<void(HWND)> act) {
    const DWORD mainThread = GetCurrentThreadId();
    std::thread([=] {
        HWND window = waitForWindow(mainThread, title);
        if (window) act(window);
    }).detach();
}

void pressId(HWND window, int id) {
    clickButton(GetDlgItem(window, id));
}

void closeBox(HWND window) {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring mode = argv[1];
    if (argc > 2) witness.marker = argv[2];
    instanceHandle = GetModuleHandleW(nullptr);
    registerWindowClass();

    if (mode == L"register-twice") {
        registerWindowClass();
    } else if (mode == L"askpath-cancel" || mode == L"askpath-close") {
        person(L"Runtime Location", [&](HWND w) {
            mode == L"askpath-cancel" ? pressId(w, controlid::leaveButtonId) : closeBox(w);
        });
        askPathDialog.askPath(instanceHandle, L"C:\\runtime", L"1");
    } else if (mode == L"license-exit" || mode == L"license-altf4") {
        person(L"License Agreement", [&](HWND w) {
            mode == L"license-exit" ? pressId(w, controlid::leaveButtonId) : pressAltF4(w);
        });
        licenseAgreement.show(instanceHandle, L"C:\\no licence here.txt");
    } else if (mode == L"progress-close") {
        // Closing is ignored; the loop ends when the worker's final message destroys the window,
        // which is posted behind the attempts to close it and so handled after them.
        ProgressWindow progress(L"Demo");
        progress.show();
        person(L"Initializing Application", [](HWND w) {
            PostMessageW(w, WM_CLOSE, 0, 0);
            pressAltF4(w);
            closeBox(w);
            PostMessageW(w, tamrix::workerDoneMessage, 0, 0);
        });
        runMessageLoop([](const MSG& message) {
            if (message.message == tamrix::workerDoneMessage) DestroyWindow(message.hwnd);
        });
    } else if (mode == L"help-close") {
        person(L"Help", closeBox);
        showHelp(instanceHandle, argc > 3 ? argv[3] : L"");
    }
    return returnedToCaller;
}
