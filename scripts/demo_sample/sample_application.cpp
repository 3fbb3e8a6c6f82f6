// The demo's sample application: writes the command line it received, one argument a line,
// into "received.txt" beside the model document it was asked to open, and ends.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

// Measures first, then converts: the call without a buffer returns the byte count. The explicit
// length keeps a terminating zero out of the count. Empty text returns early because the API fails
// on a length of 0.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring model;
    // Stopping at i + 1 < argc means a final "-run" without a value is ignored. Of several, the
    // last one wins.
    for (int i = 1; argv && i + 1 < argc; ++i) {
        if (std::wcscmp(argv[i], L"-run") == 0) model = argv[i + 1];
    }
    std::string text = "sample application started\r\ncommand line: " + utf8(GetCommandLineW()) + "\r\n";
    for (int i = 1; argv && i < argc; ++i) text += "argument " + std::to_string(i) + ": " + utf8(argv[i]) + "\r\n";
    if (argv) LocalFree(argv);

    // Keeps the separator: "C:\demo\model.zqm" gives "C:\demo\". Without a separator, npos + 1
    // wraps to 0, so the folder is empty and the file lands in the current directory.
    const std::wstring folder = model.substr(0, model.find_last_of(L"\\/") + 1);
    const HANDLE file = CreateFileW((folder + L"received.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
