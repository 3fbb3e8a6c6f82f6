#include "record_writer.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "core/unique_handles.h"

namespace stand_in {

std::string toUtf8(const std::wstring& text) {
    // WideCharToMultiByte fails for a length of zero, so empty text is answered here. With the
    // explicit length used below, the result counts no terminator.
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

unsigned long long preciseNow() {
    FILETIME ft{};
    GetSystemTimePreciseAsFileTime(&ft);
    // The high half is widened before the shift, which would otherwise lose it. The unit is 100
    // nanoseconds.
    return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

static std::wstring ownFolder() {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring self(buffer.data(), n);
    // The + 1 keeps the separator, so that a file name can be appended directly.
    return self.substr(0, self.find_last_of(L"\\/") + 1);
}

std::wstring recordPath(const wchar_t* variable, const std::wstring& fallbackName) {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetEnvironmentVariableW(variable, buffer.data(), static_cast<DWORD>(buffer.size()));
    // Zero means unset or empty, and a value of the buffer's size or more means that it did not
    // fit. Both lead to the fallback.
    if (n > 0 && n < buffer.size()) return std::wstring(buffer.data(), n);
    return fallbackName.empty() ? std::wstring() : ownFolder() + fallbackName;
}

// The program token ends at the closing quote when it starts with one, else at the first blank
// or tab; the blanks after it are not part of the parameters.
std::wstring parametersOf(const std::wstring& commandLine) {
    size_t i = 0;
    if (i < commandLine.size() && commandLine[i] == L'"') {
        const size_t close = commandLine.find(L'"', 1);
        // For "C:\a b\x.exe" -q, with the program quoted, i lands behind the closing quote and the
        // result is -q. Without a closing quote the parameters are empty.
        i = close == std::wstring::npos ? commandLine.size() : close + 1;
    }
    while (i < commandLine.size() && commandLine[i] != L' ' && commandLine[i] != L'\t') ++i;
    while (i < commandLine.size() && (commandLine[i] == L' ' || commandLine[i] == L'\t')) ++i;
    return commandLine.substr(i);
}

static std::wstring currentFolder() {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return std::wstring(buffer.data(), n);
}

static std::wstring programName() {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring self(buffer.data(), n);
    return self.substr(self.find_last_of(L"\\/") + 1);
}

bool appendRecord(const std::wstring& path, unsigned long long startedAt, const std::string& extraLines) {
    const std::wstring commandLine = GetCommandLineW();
    std::string text;
    text += "program " + toUtf8(programName()) + "\r\n";
    text += "commandline " + toUtf8(commandLine) + "\r\n";
    text += "parameters " + toUtf8(parametersOf(commandLine)) + "\r\n";
    text += "folder " + toUtf8(currentFolder()) + "\r\n";
    text += "started " + std::to_string(startedAt) + "\r\n";
    int argc = 0;
    const tamrix::UniqueLocal<LPWSTR*> argv(CommandLineToArgvW(commandLine.c_str(), &argc));
    // Starts at 1 to leave out the program; argv is null when the split failed.
    for (int i = 1; argv && i < argc; ++i) text += "arg " + toUtf8(argv.get()[i]) + "\r\n";
    text += extraLines;
    text += "end\r\n";

    const tamrix::UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return ok && written == text.size();
}

}  // namespace stand_in
