// Runs "Runtime_Library_Installer.exe" from the setup folder with administrator rights and
// turns its exit code into done, restart required or a fatal error.
#include "runtime/prerequisites.h"


#include <fstream>
#include <string>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/logger.h"
#include "core/owner_only_access.h"
#include "core/program_start.h"
#include "core/system_error_text.h"
#include "core/temp_folder.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "runtime/records/command_line.h"

namespace {

constexpr wchar_t logFileName[] = L"externalInstaller.log";

void copyLogLines(const std::wstring& path, TXLogger::Logger& logger) {
    if (!fileExists(path)) return;
    std::ifstream in(path.c_str());
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) logger.log([&](std::ostream& out) { out << line; });
}

}  // namespace

ExternalInstallerHandler::ExternalInstallerHandler(const SetupEnv& env, const RuntimeInfo& info)
    : env(env), info(info) {
    // Only a run that starts the installer needs the folder; that run reports the refusal.
    try {
        logFile = safeTempPath() + logFileName;
    } catch (const TempFolderRefused& refused) {
        logFolderRefused = refused;
    }
}

std::wstring ExternalInstallerHandler::buildInstallerArguments() const {
    CommandLine commandLine;
    commandLine.separator = L" ";
    commandLine.addArgument(L"-tamrixPath", info.runtimeRoot);
    commandLine.addArgument(L"-log", logFile);
    if (installVcRuntimes) commandLine.args.push_back(L"-cad");
    if (installDotNet) commandLine.args.push_back(L"-dotnet");
    return commandLine.join();
}

bool ExternalInstallerHandler::runExternalInstallers() {
    if (!installVcRuntimes && !installDotNet) return false;
    TXLogger::Logger& logger = *env.logger;
    logger.log([](std::ostream& out) { out << "Starting subprocess for Installer utility."; });

    const std::wstring program = env.setupTempDir + L"\\" + tamrix::prerequisitesInstallerName;
    const std::wstring parameters = buildInstallerArguments();
    if (logFolderRefused) env.errors->reportError(logFolderRefused->message, logFolderRefused->details);
    // Made new and for this user only before the elevated installer writes to it: a file that
    // someone else left or planted at the path would be taken for its log, or written through.
    if (!createOwnerOnlyFile(logFile))
        env.errors->reportError(L"Unable to create the log file of the Installer utility " + logFile, lastErrorText());
    tamrix::UniqueHandle process;
    if (!startProgramWithShell(
            {.program = program, .parameters = parameters, .folder = info.runtimeRoot, .verb = L"runas"}, process) ||
        !process) {
        const std::wstring details = lastErrorText();
        // The empty log made for it goes too, before the report ends the run.
        DeleteFileW(logFile.c_str());
        env.errors->reportError(L"Failed to start Installer utility", details);
    }

    logger.log([&](std::ostream& out) { out << "Started subprocess in Installer utility " << toUtf8(parameters); });
    // An exit code that cannot be read counts as installed.
    const unsigned long exitCode = waitForExitCode(process, prerequisitesexit::installed);
    process.reset();

    copyLogLines(logFile, logger);
    DeleteFileW(logFile.c_str());

    if (exitCode != prerequisitesexit::restartRequired && exitCode != prerequisitesexit::installed)
        env.errors->reportError(exitCode == prerequisitesexit::notStarted
                                    ? L"Failed to start external installer. Please read log file for more information."
                                    : L"Error in external installer. Please read log file for more information.",
                                L"");
    return exitCode == prerequisitesexit::restartRequired;
}
