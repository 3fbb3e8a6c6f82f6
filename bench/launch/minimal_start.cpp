// The baseline of the warm-start benchmark: a program that only starts the given program the
// way the launcher starts the application (ShellExecuteExW, shown, not waited for).
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) return 2;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = argv[1];
    info.lpParameters = L"-run \"model.zqm\" -Dtx.runtimemode=on";
    info.nShow = SW_SHOW;
    const BOOL started = ShellExecuteExW(&info);
    if (started && info.hProcess) CloseHandle(info.hProcess);
    LocalFree(argv);
    return started ? 0 : 1;
}
