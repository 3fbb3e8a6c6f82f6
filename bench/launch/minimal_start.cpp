// The baseline of the warm-start benchmark: a program that only starts the given program the
// way the launcher starts the application (ShellExecuteExW, shown, not waited for). With
// "--window" it first makes one hidden top-level window, which shows what the first window of a
// process costs by itself.
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) return 2;
    const bool window = argc > 2 && lstrcmpW(argv[1], L"--window") == 0;
    HWND hidden = nullptr;
    if (window) {
        hidden = CreateWindowExW(0, L"STATIC", L"minimal", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = argv[window ? 2 : 1];
    info.lpParameters = L"-run \"model.zqm\" -Dtx.runtimemode=on";
    info.nShow = SW_SHOW;
    const BOOL started = ShellExecuteExW(&info);
    if (started && info.hProcess) CloseHandle(info.hProcess);
    LocalFree(argv);
    if (hidden) DestroyWindow(hidden);
    return started ? 0 : 1;
}
