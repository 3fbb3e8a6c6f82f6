// How a run ends, and fatal-error reporting.
//
// A run ends in one of two ways, both by a thrown plain int, the exit code (constants.h names
// them: tamrix::exitcode):
// - reportError, for every error: hides the progress display, logs "EXIT FAILURE: " and the
//   details, shows the box when windows are on, removes the setup folder, then throws 4.
// - endRun(code), for the other ends (the user's "No" or "Exit", the restart notice, the
//   runtime installer's own exit code): throws the code and does nothing else.
// The rule for every caller of reportError: close what you hold before you report. Its
// clean-up runs before the stack unwinds, while the caller's owners still hold their files, and
// a file that is open cannot be removed: the setup folder it lies in stays behind, and so does a
// partial file. So a caller closes the files it has open (an archive it reads, a file it
// writes, the payload), deletes what it wrote only in part (a partial ".tar"), and only then
// reports. Not meant: the run log (the handler's own) and the folder locks, which last until
// the process ends by design.
// The driver (createRuntime) catches the int and returns it as the process exit code; anything
// else that reaches it is reported as "Unexpected failure: ..." and ends with 4. On the worker
// thread whatever is thrown is kept and thrown again on the main thread after the join. A
// caller that can go on without a step (a folder that cannot be made) catches the int itself.
#pragma once

#include <string>

#include "core/end_run.h"  // endRun, the other way a run ends

namespace TXLogger {
class Logger;
}
class ProgressProvider;
struct WindowHolder;

class KwErrorProvider {
public:
    virtual ~KwErrorProvider() = default;
    // Never returns: ends by throwing the exit code 4 as a plain int. Close what you hold first
    // (the rule above).
    [[noreturn]] virtual void reportError(const std::wstring& message, const std::wstring& details) = 0;
};

class KwErrorDisplayer : public KwErrorProvider {};

class KwErrorHandler : public KwErrorDisplayer {
public:
    // tempFolder is read only when an error is reported, so its owner may fill it later.
    KwErrorHandler(const std::wstring* tempFolder, TXLogger::Logger* logger, WindowHolder* windowHolder,
                   bool guiEnabled);
    ~KwErrorHandler() override = default;

    [[noreturn]] void reportError(const std::wstring& message, const std::wstring& details) override;
    [[noreturn]] void failWithExitCode(const std::wstring& message, const std::wstring& details);

    const std::wstring* tempFolder;
    TXLogger::Logger* logger;
    WindowHolder* windowHolder;
    bool guiEnabled;
    ProgressProvider* progress = nullptr;
};

// Closes the holder's window, then does what kwSetupError does.
int destroyWindowAndFail(const std::wstring& message, const std::wstring& details, const std::wstring& tempDir,
                         TXLogger::Logger& logger, WindowHolder& holder, bool showBox);

// Logs the failure, shows it (with the log's path) when showBox is set, removes tempDir
// when it is not empty, and returns 4.
int kwSetupError(const std::wstring& message, const std::wstring& details, const std::wstring& tempDir,
                 TXLogger::Logger& logger, bool showBox);
