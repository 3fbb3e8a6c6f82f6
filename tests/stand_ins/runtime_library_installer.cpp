// Stand-in for the prerequisites installer: records its command line, writes the log file
// named after "-log" and ends with the exit code the test asks for.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "core/unique_handles.h"
#include "record_writer.h"
#include "support/stand_in_protocol.h"

namespace {

bool readVariable(const wchar_t* name, std::wstring& value) {
    std::vector<wchar_t> buffer(32768);
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    value.assign(buffer.data(), n);
    return true;
}

std::wstring logPathArgument() {
    int argc = 0;
    const tamrix::UniqueLocal<LPWSTR*> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    std::wstring path;
    for (int i = 1; argv && i + 1 < argc; ++i)
        if (std::wcscmp(argv.get()[i], L"-log") == 0) path = argv.get()[i + 1];
    return path;
}

void writeLog(const std::wstring& path, const std::string& text) {
    const tamrix::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace testing_support::stand_in;
    const unsigned long long started = stand_in::preciseNow();
    // It runs from the launcher's setup folder, which a record left there would keep alive.
    const std::wstring record = stand_in::recordPath(prereqRecordVariable, L"");
    const std::wstring logPath = logPathArgument();
    const bool logFound = !logPath.empty() && GetFileAttributesW(logPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!record.empty()) stand_in::appendRecord(record, started, logFound ? "logfile found\r\n" : "logfile absent\r\n");

    std::wstring logText;
    const std::string log = readVariable(prereqLogVariable, logText) ? stand_in::toUtf8(logText) : defaultPrereqLog;
    if (!logPath.empty()) writeLog(logPath, log);

    std::wstring exitText;
    if (!readVariable(prereqExitVariable, exitText) || exitText.empty()) return 0;
    // Parsed as unsigned so that codes such as 0xC0000005 can be asked for too.
    return static_cast<int>(std::wcstoul(exitText.c_str(), nullptr, 0));
}
