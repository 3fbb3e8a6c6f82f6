// Starting another program through the shell, and waiting for it: the one place that fills a
// SHELLEXECUTEINFOW.
#pragma once

#include <windows.h>

#include <string>

#include "core/unique_handles.h"

struct ProgramStart {
    std::wstring program{};
    std::wstring parameters{};
    // The child's working folder; empty leaves the launcher's own.
    std::wstring folder{};
    // "runas" asks for elevation; null is the program's default verb.
    const wchar_t* verb = nullptr;
    int show = SW_SHOW;
    // Keep the process handle to wait on; without it the start is complete when the call returns.
    bool keepHandle = true;
};

// Starts the program without the shell's own error dialog: every failure is reported by the
// caller through the run's error path. False when it could not be started (GetLastError says
// why); process holds the child when keepHandle was set and the shell gave a handle.
bool startProgramWithShell(const ProgramStart& start, tamrix::UniqueHandle& process);

// Waits without a time-out and gives the exit code, or fallback when it cannot be read.
DWORD waitForExitCode(const tamrix::UniqueHandle& process, DWORD fallback);
