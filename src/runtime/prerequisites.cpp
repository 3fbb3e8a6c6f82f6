// Runs "Runtime_Library_Installer.exe" from the setup folder with administrator rights and
// turns its exit code into done, restart required or a fatal error.
#include "runtime/prerequisites.h"

#include <shellapi.h>

#include <fstream>
#include <string>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/logger.h"
#include "core/text_conversion.h"
#include "core/win_handles.h"
#include "runtime/command_line.h"

namespace {

constexpr wchar_t logFileName[] = L"externalInstaller.log";

// The installer's exit code, or 0 when it cannot be read.
unsigned long waitForExit(HANDLE process) {
    tamrix::UniqueHandle owned(process);
    WaitForSingleObject(owned.get(), INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(owned.get(), &code)) code = prerequisitesexit::installed;
    return code;
}

void copyLogLines(const std::wstring& path, TXLogger::Logger& logger) {
    if (!fileExists(path)) return;
    std::ifstream in(path.c_str());
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) logger.log([&](std::ostream& out) { out << line; });
}

}  // namespace

ExternalInstallerHandler::ExternalInstallerHandler(const SetupEnv& env, const RuntimeInfo& info)
    : env(env), info(info), logFile(safeTempPath() + logFileName) {}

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
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    // The failure is reported once, through the run's error path, which also knows the windows flag.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = parameters.c_str();
    execute.lpDirectory = info.runtimeRoot.c_str();
    execute.nShow = SW_SHOW;
    if (!ShellExecuteExW(&execute) || !execute.hProcess)
        env.errors->reportError(L"Failed to start Installer utility", lastErrorText());

    logger.log([&](std::ostream& out) { out << "Started subprocess in Installer utility " << toUtf8(parameters); });
    const unsigned long exitCode = waitForExit(execute.hProcess);

    copyLogLines(logFile, logger);
    DeleteFileW(logFile.c_str());

    if (exitCode != prerequisitesexit::restartRequired && exitCode != prerequisitesexit::installed)
        env.errors->reportError(exitCode == prerequisitesexit::notStarted
                                    ? L"Failed to start external installer. Please read log file for more information."
                                    : L"Error in external installer. Please read log file for more information.",
                                L"");
    return exitCode == prerequisitesexit::restartRequired;
}
