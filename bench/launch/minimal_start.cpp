// The baseline of the warm-start benchmark: a program that only starts the given program the
// way the launcher starts the application (ShellExecuteExW, shown, not waited for). With
// "--window" it first registers the launcher's window class and builds its hidden progress
// window, which shows what those windows cost by themselves.
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "core/instance_handle.h"
#include "core/unique_handles.h"
#include "ui/progress_window.h"
#include "ui/window_class.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    const tamrix::UniqueLocal<LPWSTR*> arguments(CommandLineToArgvW(GetCommandLineW(), &argc));
    if (!arguments || argc < 2) return 2;
    LPWSTR* argv = arguments.get();
    const bool window = argc > 2 && lstrcmpW(argv[1], L"--window") == 0;
    std::unique_ptr<ProgressWindow> progress;
    if (window) {
        instanceHandle = instance;
        registerWindowClass();
        progress = std::make_unique<ProgressWindow>(L"minimal");
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = argv[window ? 2 : 1];
    info.lpParameters = L"-run \"model.zqm\" -Dtx.runtimemode=on";
    info.nShow = SW_SHOW;
    const BOOL started = ShellExecuteExW(&info);
    const tamrix::UniqueHandle process(started ? info.hProcess : nullptr);
    if (progress && progress->window) DestroyWindow(progress->window);
    return started ? 0 : 1;
}
