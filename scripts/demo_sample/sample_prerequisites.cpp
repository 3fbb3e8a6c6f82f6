// The demo's prerequisites installer: a machine without .NET gets it "installed" by writing
// the log the launcher copies, and ending with 0 (installed, no restart).
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i + 1 < argc; ++i) {
        if (std::wcscmp(argv[i], L"-log") != 0) continue;
        const HANDLE log =
            CreateFileW(argv[i + 1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (log != INVALID_HANDLE_VALUE) {
            const char text[] = "sample prerequisites installer: nothing to do on this machine\r\n";
            DWORD written = 0;
            WriteFile(log, text, sizeof text - 1, &written, nullptr);
            CloseHandle(log);
        }
    }
    if (argv) LocalFree(argv);
    return 0;
}
