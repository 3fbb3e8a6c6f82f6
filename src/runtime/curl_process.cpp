// curl.exe as a hidden child process of the worker thread.
#include "runtime/curl_process.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "core/errors.h"
#include "core/string_helpers.h"
#include "core/win_handles.h"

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
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    // No shell error dialog from the worker: a curl that cannot start is reported as our own error.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"open";
    execute.lpFile = program.c_str();
    execute.lpParameters = parameters.c_str();
    execute.lpDirectory = workingFolder.empty() ? nullptr : workingFolder.c_str();
    execute.nShow = SW_HIDE;
    // Only a full path reaches ShellExecuteExW: a bare name would be looked up on the search path.
    if (program.empty() || !ShellExecuteExW(&execute) || !execute.hProcess)
        errors.reportError(L"FAILED starting subprocess curl.", L"");

    tamrix::UniqueHandle process(execute.hProcess);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) code = 0;
    return static_cast<int>(code);
}
