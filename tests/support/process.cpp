/*
 * Splits running a child into a start and a wait, which runProcess chains. A failed start travels
 * as a null handle, which waitForProcess reports as started false.
 */
#include "support/process.h"

#include <windows.h>

#include <vector>

namespace testing_support {

StartedProcess ownStartedProcess(const PROCESS_INFORMATION& info) {
    // Closing the thread's handle on return does not stop the thread.
    const tamrix::UniqueHandle thread(info.hThread);
    StartedProcess child;
    child.handle.reset(info.hProcess);
    child.id = info.dwProcessId;
    return child;
}

StartedProcess startProcess(const std::wstring& commandLine, const std::wstring& workingFolder) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets a writable, terminated copy.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    // With no program name given, the first token of the command line names it. An empty
    // workingFolder becomes null, and the child then takes over this process's current folder.
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &si, &pi))
        return {};
    return ownStartedProcess(pi);
}

ProcessResult waitForProcess(const StartedProcess& child, unsigned long timeoutMs) {
    ProcessResult result;
    if (!child.handle) return result;
    result.started = true;
    if (WaitForSingleObject(child.handle.get(), timeoutMs) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(child.handle.get(), 999);
        // TerminateProcess returns before the process is gone; without this wait the exit code
        // could still read as STILL_ACTIVE.
        WaitForSingleObject(child.handle.get(), 5000);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.handle.get(), &code);
    result.exitCode = code;
    return result;
}

ProcessResult runProcess(const std::wstring& commandLine, unsigned long timeoutMs,
                         const std::wstring& workingFolder) {
    return waitForProcess(startProcess(commandLine, workingFolder), timeoutMs);
}

std::wstring thisProgramPath() {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), n);
}

std::wstring programBesideTests(const std::wstring& fileName) {
    const std::wstring self = thisProgramPath();
    // Z:\b\tests.exe and child.exe give Z:\b\child.exe. With no separator, npos + 1 wraps to 0 and
    // fileName stands alone.
    return self.substr(0, self.find_last_of(L"\\/") + 1) + fileName;
}

}  // namespace testing_support
