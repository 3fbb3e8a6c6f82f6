// Fatal-error reporting: every error that ends a run is logged, shown, cleans the setup
// folder and ends in a thrown integer exit code.
#pragma once

#include <string>

namespace TXLogger {
class Logger;
}
class ProgressProvider;
struct WindowHolder;

class KwErrorProvider {
public:
    virtual ~KwErrorProvider() = default;
    // Never returns: ends by throwing the exit code as a plain int.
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

// The system's text for GetLastError(), without its final CR LF; empty when there is none.
std::wstring lastErrorText();
