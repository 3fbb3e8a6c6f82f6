// Starting a child process of a test and waiting for its exit code.
#pragma once

#include <string>

namespace testing_support {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    unsigned long exitCode = 0;
};

// Runs commandLine (the program's path quoted as needed by the caller), waits up to timeoutMs.
// A child still running at the time-out is terminated.
ProcessResult runProcess(const std::wstring& commandLine, unsigned long timeoutMs = 60000,
                         const std::wstring& workingFolder = {});

// The full path of the running test program, and of a program built beside it.
std::wstring thisProgramPath();
std::wstring programBesideTests(const std::wstring& fileName);

}  // namespace testing_support
