// curl.exe as a hidden child process of the worker thread.
#include "runtime/download/curl_process.h"

#include <windows.h>

#include <vector>

#include "core/errors.h"
#include "core/program_start.h"
#include "core/string_helpers.h"
#include "core/unique_handles.h"

std::wstring systemCurlPath() {
    const UINT needed = GetSystemDirectoryW(nullptr, 0);
    if (needed == 0) return {};
    std::vector<wchar_t> buffer(needed);
    const UINT length = GetSystemDirectoryW(buffer.data(), needed);
    if (length == 0 || length >= needed) return {};
    return withTrailingSeparator(std::wstring(buffer.data(), length)) + L"curl.exe";
}

int runCurlProgram(const std::wstring& program, const std::wstring& parameters, const std::wstring& workingFolder,
                   KwErrorProvider& errors) {
    tamrix::UniqueHandle process;
    // Only a full path reaches the shell: a bare name would be looked up on the search path.
    const ProgramStart start{
        .program = program, .parameters = parameters, .folder = workingFolder, .verb = L"open", .show = SW_HIDE};
    if (program.empty() || !startProgramWithShell(start, process) || !process)
        errors.reportError(L"FAILED starting subprocess curl.", L"");
    return static_cast<int>(waitForExitCode(process, 0));
}
