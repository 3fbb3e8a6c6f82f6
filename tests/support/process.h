// Starting a child process of a test and waiting for its exit code.
#pragma once

#include <windows.h>

#include <string>

#include "core/unique_handles.h"

namespace testing_support {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    unsigned long exitCode = 0;
};

// A child that runs on while the test looks at it; the handle is closed on destruction.
struct StartedProcess {
    tamrix::UniqueHandle handle;
    unsigned long id = 0;
};

// Takes over both handles of a process that CreateProcessW started: the thread's is closed at
// once, the process's kept.
StartedProcess ownStartedProcess(const PROCESS_INFORMATION& info);
// Starts commandLine without waiting; handle stays null when it cannot be started.
StartedProcess startProcess(const std::wstring& commandLine, const std::wstring& workingFolder = {});
// Waits up to timeoutMs for a started child (terminated at the time-out) and gives its result.
ProcessResult waitForProcess(const StartedProcess& child, unsigned long timeoutMs = 60000);

// Runs commandLine (the program's path quoted as needed by the caller), waits up to timeoutMs.
// A child still running at the time-out is terminated.
ProcessResult runProcess(const std::wstring& commandLine, unsigned long timeoutMs = 60000,
                         const std::wstring& workingFolder = {});

// The full path of the running test program, and of a program built beside it.
std::wstring thisProgramPath();
std::wstring programBesideTests(const std::wstring& fileName);

}  // namespace testing_support
