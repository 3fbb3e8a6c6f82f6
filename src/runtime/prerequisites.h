// The prerequisites installer (VC runtime libraries, .NET), run elevated with its log copied
// into the launcher's log, and the question about a Windows restart that is already pending.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/setup_env.h"
#include "core/temp_folder.h"
#include "runtime/runtime_info.h"

namespace TXLogger {
class Logger;
}

// Exit codes of "Runtime_Library_Installer.exe".
namespace prerequisitesexit {
inline constexpr unsigned long installed = 0;
inline constexpr unsigned long notStarted = 2;
inline constexpr unsigned long restartRequired = 29087;
}  // namespace prerequisitesexit

class ExternalInstallerHandler {
public:
    ExternalInstallerHandler(const SetupEnv& env, const RuntimeInfo& info);

    // Runs the installer when a flag is set and waits for it; true when Windows must restart.
    // Every failure is reported through the error interface and does not return.
    bool runExternalInstallers();
    std::wstring buildInstallerArguments() const;

    SetupEnv env;
    RuntimeInfo info;
    std::wstring logFile;
    bool installVcRuntimes = false;
    bool installDotNet = false;
    // Set when no safe folder for the log could be found; reported when the installer is to run.
    std::optional<TempFolderRefused> logFolderRefused;
};

// Set once the restart question was answered "Continue"; the question is asked once per process.
extern bool rebootQuestionAsked;

// Asks whether to exit or continue despite a pending restart; "Exit", or a dialog that cannot
// be shown, ends the run with the thrown exit code 0.
void askAboutReboot(HINSTANCE& instance, TXLogger::Logger& logger);
