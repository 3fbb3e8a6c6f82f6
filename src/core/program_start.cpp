// Programs started through the shell for the launcher: curl, the installers, the application.
#include "core/program_start.h"

#include <shellapi.h>

// Starts a program through the shell and waits for its exit code. A caller that wants the code
// must set keepHandle, since waitForExitCode needs the process handle.
bool startProgramWithShell(const ProgramStart& start, tamrix::UniqueHandle& process) {
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_FLAG_NO_UI | (start.keepHandle ? SEE_MASK_NOCLOSEPROCESS : SEE_MASK_NOASYNC);
    execute.lpVerb = start.verb;
    execute.lpFile = start.program.c_str();
    execute.lpParameters = start.parameters.c_str();
    execute.lpDirectory = start.folder.empty() ? nullptr : start.folder.c_str();
    execute.nShow = start.show;
    const bool started = ShellExecuteExW(&execute) != FALSE;
    // The shell can succeed without giving a process handle, so a true result does not prove that
    // process is valid.
    process.reset(started && start.keepHandle ? execute.hProcess : nullptr);
    return started;
}

DWORD waitForExitCode(const tamrix::UniqueHandle& process, DWORD fallback) {
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    return GetExitCodeProcess(process.get(), &code) ? code : fallback;
}
