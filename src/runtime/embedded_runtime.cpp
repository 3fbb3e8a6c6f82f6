// The install steps of the embedded runtimes: unpack the pending archive sets from the payload
// into the runtime root, then settings file, .NET and (CAD) VC runtime libraries, restart notice.
#include <windows.h>

#include <string>
#include <vector>

#include "core/constants.h"
#include "core/end_run.h"
#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/progress_provider.h"
#include "core/string_helpers.h"
#include "core/system_error_text.h"
#include "core/text_conversion.h"
#include "payload/archive_unpacker.h"
#include "payload/payload_handler.h"
#include "runtime/records/folder_lock.h"
#include "runtime/records/install_set_records.h"
#include "runtime/records/registry_probes.h"
#include "runtime/records/remembered_choices.h"
#include "runtime/records/settings_file.h"
#include "runtime/runtime_family.h"

namespace {

constexpr wchar_t dataFolderName[] = L"\\data\\runtime";
constexpr wchar_t prerequisitesFolderName[] = L"Runtime_Library_Installer";

struct VcRuntimeRequirement {
    const wchar_t* version;
    unsigned major, minor, build, revision;
};
// Checked in this order; a failing check skips the ones after it.
constexpr VcRuntimeRequirement vcRuntimeRequirements[] = {
    {L"11.0", 11, 0, 50727, 1},
    {L"14.0", 14, 12, 25810, 0},
};

std::wstring prerequisitesFolder() {
    return withTrailingSeparator(tempPath()) + prerequisitesFolderName;
}

bool vcRuntimesInstalled() {
    for (const VcRuntimeRequirement& r : vcRuntimeRequirements)
        if (!isVcRuntimeInstalled(r.version, r.major, r.minor, r.build, r.revision)) return false;
    return true;
}

}  // namespace

bool EmbeddedRuntime::nothingToInstall() { return info.archivesToInstall.empty(); }

bool EmbeddedRuntime::noBridgewayProductsRequested() { return true; }

void BaseRuntime::updateIniFile() { updateSettingsFile(info.runtimeRoot, *logger); }

void EmbeddedRuntime::unpackdata(PayloadHandler& payload) {
    ProgressProvider& progress = *env.progress;
    // One step per archive, one for the prerequisites, one for the application's files.
    progress.setRange(0, static_cast<int>(info.archivesToInstall.size()) + 2);
    progress.show();

    const std::wstring dataFolder = info.runtimeRoot + dataFolderName;
    if (!fileExists(dataFolder)) createDirectories(dataFolder);
    logger->log([&](std::ostream& out) {
        out << "Extracting runtime from " << toUtf8(launcherPath()) << " to " << toUtf8(dataFolder);
    });
    payload.extractFiles(dataFolder, namePointers(info.archivesToInstall));

    for (const std::wstring& name : info.archivesToInstall) {
        isahandler::unpack(name, dataFolder, info.runtimeRoot, *logger, *env.errors);
        progress.advance(1);
    }
    // Recorded only once every set is in place, so that a failed run records nothing.
    updateAlreadyInstalledSets(info.runtimeRoot, info.archivesToInstall, *logger);
}

void EmbeddedRuntime::installPrerequisites() {
    ProgressProvider& progress = *env.progress;
    // Takes effect only when nothing was unpacked before.
    progress.setRange(0, 2);
    updateIniFile();
    if (isDotNetMissing()) externalInstallers.installDotNet = true;

    const bool needed = externalInstallers.installDotNet || externalInstallers.installVcRuntimes;
    if (needed && isRebootPending()) askAboutReboot(env.instance, *logger);

    if (needed) {
        // Two launchers never run the prerequisites installer at the same time.
        const std::wstring folder = prerequisitesFolder();
        createDirectories(folder);
        // A folder that cannot be locked at all cannot be locked by another launcher either:
        // the installer then runs unguarded rather than not at all.
        if (!acquireLockFile(folder, progress)) {
            const std::wstring reason = lastErrorText();
            logger->log([&](std::ostream& out) {
                out << "Could not lock " << toUtf8(folder) << ": " << toUtf8(reason);
            });
        }
        progress.show();
        restartRequired = externalInstallers.runExternalInstallers();
        // Released only once the installer's work is done. A failure ends the run before this,
        // and the lock, like the runtime folder's, lasts until the process ends.
        releaseLockFile(folder);
        // Fails silently while another launcher's files are still in it.
        RemoveDirectoryW(folder.c_str());
    }
    progress.advance(1);
}

void CadEmbeddedRuntime::installPrerequisites() {
    // "cad.dat" records that an earlier run installed the libraries; the registry is not read then.
    if (!isCadInstalled(info.runtimePrefsFolder) && !vcRuntimesInstalled())
        externalInstallers.installVcRuntimes = true;
    EmbeddedRuntime::installPrerequisites();
    if (externalInstallers.installVcRuntimes) writeCadInstalled(info.runtimePrefsFolder);
}

void EmbeddedRuntime::checkRestartRequired() {
    if (!restartRequired) return;
    env.progress->hide();
    MessageBoxW(nullptr, L"A restart is required before running the application.", L"TAMRIX Information",
                MB_ICONERROR | MB_OK);
    endRun(tamrix::exitcode::success);
}
