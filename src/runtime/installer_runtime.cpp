// The installer-driven runtimes: assemble a temporary installer folder from the installer's base
// archives and the other pending archives, run the runtime's own "setup.exe" on it (or, when
// only products wait, the installed runtime's one in modify mode) and take the root it records.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/program_start.h"
#include "core/progress_provider.h"
#include "core/string_helpers.h"
#include "core/system_error_text.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "payload/archive_unpacker.h"
#include "payload/payload_handler.h"
#include "runtime/records/command_line.h"
#include "runtime/records/install_set_records.h"
#include "runtime/records/registry_probes.h"
#include "runtime/runtime_family.h"

namespace {

constexpr wchar_t installerFolderName[] = L"\\installer";
constexpr wchar_t archivesFolderName[] = L"\\archives";
constexpr wchar_t installerProgram[] = L"setup.exe";
constexpr wchar_t installedInstallerPath[] = L"bin\\win64\\setup.exe";
constexpr wchar_t installSetListName[] = L"runtime_installer_base.isl";

const std::vector<std::wstring>& baseArchives() {
    static const std::vector<std::wstring> names(std::begin(tamrix::installerArchiveNames),
                                                 std::end(tamrix::installerArchiveNames));
    return names;
}

bool isBaseArchive(const std::wstring& name) {
    const auto& base = baseArchives();
    return std::find(base.begin(), base.end(), name) != base.end();
}

}  // namespace

bool RuntimeInstallerBase::nothingToInstall() {
    const std::vector<std::wstring>& pending = info.archivesToInstall;
    if (pending.empty()) return true;
    if (pending.size() != baseArchives().size()) return false;
    // Only the installer's own archives pending: there is nothing for it to install.
    return std::is_permutation(pending.begin(), pending.end(), baseArchives().begin());
}

bool RuntimeInstallerBase::noBridgewayProductsRequested() { return info.bridgewayToRegister.empty(); }

void RuntimeInstallerBase::modifyInstallation() {
    const std::wstring installer = withTrailingSeparator(info.runtimeRoot) + installedInstallerPath;
    std::vector<std::wstring> products = info.bridgewayToRegister;
    for (const std::wstring& installed : readInstalledBridgewayProducts(info.runtimeRoot)) products.push_back(installed);
    startJavaInstaller(installer, info.runtimeRoot, true, products);
}

void RuntimeInstallerBase::unpackdata(PayloadHandler& payload) {
    ProgressProvider& progress = *env.progress;
    progress.setRange(0, static_cast<int>(info.archivesToInstall.size()));
    progress.show();

    const std::wstring installerFolder = env.setupTempDir + installerFolderName;
    if (!fileExists(installerFolder)) createDirectories(installerFolder);
    // Removed however unpackdata ends: normally, by a reported error or by a thrown installer
    // exit code.
    const tamrix::ScopeExit removeInstallerFolder([&] {
        // A reported error has removed the whole setup folder already.
        if (!fileExists(installerFolder)) return;
        try {
            removeDirectoryRecursive(installerFolder, *logger);
        } catch (...) {
        }
    });

    copyFilesTo(payload, baseArchives(), installerFolder);
    // Made here rather than left to the base archives, so that the moves and the copies into
    // it never depend on what the archives happen to carry.
    const std::wstring archivesFolder = installerFolder + archivesFolderName;
    createDirectories(archivesFolder);
    for (const std::wstring& name : baseArchives()) {
        isahandler::unpack(name, installerFolder, installerFolder, *logger, *env.errors);
        MoveFileW((installerFolder + L"\\" + name).c_str(), (archivesFolder + L"\\" + name).c_str());
        advanceCopyProgress(1);
    }

    std::vector<std::wstring> others;
    for (const std::wstring& name : info.archivesToInstall)
        if (!isBaseArchive(name)) others.push_back(name);
    copyFilesTo(payload, others, archivesFolder);
    advanceCopyProgress(static_cast<int>(others.size()));

    payload.extractFiles(archivesFolder, {tamrix::sizeFileName, installSetListName});
    progress.hide();
    startJavaInstaller(installerFolder + L"\\" + installerProgram, installerFolder, false, info.bridgewayToRegister);
}

void RuntimeInstallerBase::startJavaInstaller(const std::wstring& installerPath, const std::wstring& installationRoot,
                                              bool modify, const std::vector<std::wstring>& products) {
    CommandLine commandLine;
    commandLine.separator = L" ";
    if (modify) {
        commandLine.args.push_back(L"-modify");
        commandLine.args.push_back(L"true");
    }
    commandLine.addArgument(L"-flroot", installationRoot);
    if (!env.sValue.empty())
        commandLine.addArgument(L"-s", env.sValue);
    else if (modify && env.autoModify)
        commandLine.addProperty(L"automodify", L"on");
    commandLine.args.push_back(L"-runtimeapp");
    commandLine.args.push_back(L"true");
    commandLine.addQuotedProperty(L"runtimeinstallerapplication", info.appName);
    commandLine.addQuotedProperty(L"runtimeinstallerexefolder", parentDirectory(launcherPath()));
    commandLine.addQuotedProperty(L"runtimeinstallerruntimetype", info.mode);
    if (!info.bridgewayToRegister.empty()) commandLine.addQuotedProperty(L"runtimeinstallerbw", join(products, L","));
    if (modify) commandLine.addQuotedProperty(L"updateroot", installationRoot);
    const std::wstring parameters = commandLine.join();

    tamrix::UniqueHandle process;
    const ProgramStart start{.program = installerPath, .parameters = parameters, .folder = installationRoot};
    if (!startProgramWithShell(start, process))
        env.errors->reportError(L"Failed to start runtime installer.", lastErrorText());
    logger->log([](std::ostream& out) { out << "Started installer."; });

    // No process to wait on counts as an exit code that cannot be read.
    const DWORD exitCode = process ? waitForExitCode(process, tamrix::exitcode::failure) : tamrix::exitcode::failure;
    process.reset();
    // 0 and 1 both mean success; anything else is the run's own exit code.
    if (exitCode > 1) endRun(static_cast<int>(exitCode));

    std::wstring installedRoot;
    if (!findNewestRuntimeRootInRegistry(info.version, installedRoot)) endRun(tamrix::exitcode::failure);
    runtimeRoot = installedRoot;
}

void EmbeddedInstallerRuntime::advanceCopyProgress(int n) { env.progress->advance(n); }

void EmbeddedInstallerRuntime::copyFilesTo(PayloadHandler& payload, const std::vector<std::wstring>& names,
                                           const std::wstring& destination) {
    logger->log([](std::ostream& out) { out << "Untaring data from payload."; });
    logger->log([&](std::ostream& out) {
        out << "Files: ";
        for (std::size_t i = 0; i < names.size(); ++i) out << (i > 0 ? TXLogger::continuation : "") << toUtf8(names[i]);
    });
    logger->log([&](std::ostream& out) { out << "Destination directory: " << toUtf8(destination); });
    // With no names the payload reader would extract every entry.
    if (!names.empty()) payload.extractFiles(destination, namePointers(names));
}
