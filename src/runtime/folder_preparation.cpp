// The runtime folder of each mode: compact and plain embedded choose a parent (remembered,
// given or asked), the installer modes take an installed root; then the root is settled, locked,
// its pending lists read and the runtime checked for use in its present state.
#include "runtime/folder_preparation.h"

#include <windows.h>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/folder_checks.h"
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/progress_provider.h"
#include "core/setup_env.h"
#include "core/system_error_text.h"
#include "runtime/info_file.h"
#include "runtime/prerequisites.h"
#include "runtime/records/folder_lock.h"
#include "runtime/records/registry_probes.h"
#include "runtime/records/remembered_choices.h"
#include "runtime/runtime_info.h"
#include "ui/ask_path_provider.h"
#include "ui/yes_no_question.h"

namespace {

// The folder question: the answer becomes the runtime parent.
std::wstring askForFolder(SetupEnv& env, AskPathProvider& askPath, const std::wstring& proposed,
                          const std::wstring& version) {
    askPath.askPath(env.instance, proposed, version);
    return askPath.getPath();
}

// Plain embedded mode: default, remembered or asked folder; true when asked because nothing was remembered.
bool choosePlainEmbeddedFolder(SetupEnv& env, RuntimeInfo& info, bool ask, AskPathProvider& askPath,
                               TXLogger::Logger& logger) {
    bool asked = false;
    if (ask) {
        info.runtimeParent = askForFolder(env, askPath, info.runtimeParent, info.version);
    } else if (info.folderPolicy == L"ask" || validateDestinationFolder(info.runtimeParent, false) != 0) {
        const std::wstring remembered = getPreviouslySelectedPath(info.runtimePrefsFolder, logger);
        if (!remembered.empty()) {
            info.runtimeParent = remembered;
        } else {
            info.runtimeParent = askForFolder(env, askPath, localAppDataFolderOrReport(*env.errors), info.version);
            asked = true;
        }
    }

    const DWORD attributes = GetFileAttributesW(info.runtimeParent.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) env.errors->reportError(L"The provided path is a file.", L"");
        return asked;
    }
    const int answer = askYesNo(env.instance, L"Directory not found",
                                L"Runtime folder: " + info.runtimeParent + L" did not exist. Do you want to create it?",
                                L"Yes", L"No");
    if (answer != IDYES) {
        logger.log([](std::ostream& out) { out << "Canceled by user."; });
        endRun(tamrix::exitcode::failure);
    }
    return asked;
}

// A root that cannot be made (a file in its place, a name the file system refuses) could
// never be locked: waiting for its lock file would never end.
void createAndLockRoot(SetupEnv& env) {
    // The lock file lies inside the root, so the folder has to exist before the lock is tried.
    if (!folderExists(env.runtimeRoot) && !createDirectories(env.runtimeRoot)) {
        env.errors->reportError(L"Could not create the runtime folder " + env.runtimeRoot, lastErrorText());
    }
    // Waits for as long as another process holds the lock. False comes back only when the root is
    // no folder or another error lasts three attempts in a row, and the error code is set again
    // for lastErrorText.
    if (!acquireLockFile(env.runtimeRoot, *env.progress)) {
        env.errors->reportError(L"Could not lock the runtime folder " + env.runtimeRoot, lastErrorText());
    }
}

// Both lists come from the same forward-only reader, so products must be read before install sets.
// Entries already recorded under info.runtimeRoot are left out: with sets a and b listed and a
// installed, only b.isa becomes pending.
void readPendingLists(SetupEnv& env, InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger) {
    readBridgewayProductsToInfo(file, info, logger, *env.errors);
    readInstallSetToInfo(file, info, logger, *env.errors);
}

}  // namespace

std::wstring localAppDataFolderOrReport(KwErrorProvider& errors) {
    std::wstring folder = localAppDataFolder();
    if (folder.empty()) errors.reportError(L"Could not determine the local application data folder.", L"");
    return folder;
}

void prepareUnpackedRuntimeFolder(SetupEnv& env, InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger,
                                  bool compact, bool asked) {
    if (asked) writeSelectedPath(info.runtimePrefsFolder, info.runtimeParent, logger);
    const bool writable = canWriteToFolder(info.runtimeParent);
    env.progress->setInstallationPath(info.runtimeParent, info.version);

    info.runtimeRoot = info.runtimeParent + L"\\" + info.version;
    env.runtimeRoot = info.runtimeRoot;
    if (writable && !compact) createAndLockRoot(env);

    readPendingLists(env, file, info, logger);
    const bool pending = !info.archivesToInstall.empty();
    if (compact && pending) {
        env.errors->reportError(
            L"The specified runtime does not have all components installed. Please install the full runtime.", L"");
    }
    if (!writable) {
        if (!pending) return;
        env.errors->reportError(L"The specified runtime does not have all components installed. Use -ask to specify "
                                L"where to unpack the full runtime.",
                                L"");
    }
    if (!compact) writeSelectedCompactPath(info.runtimePrefsFolder, info.version, info.runtimeParent, logger);
    if (!pending) return;

    // Plain embedded with archives to unpack: a CAD runtime asks about a pending restart now.
    if (info.isCad() && isRebootPending() && env.guiEnabled) askAboutReboot(env.instance, logger);
}

void prepareInstalledRuntimeFolder(SetupEnv& env, InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger,
                                   bool exactVersion, const std::wstring& runtimePath) {
    if (!runtimePath.empty()) {
        info.runtimeParent = runtimePath;
    } else {
        std::wstring root;
        const bool found = exactVersion ? readRuntimeRootFromRegistry(info.version, root)
                                        : findNewestRuntimeRootInRegistry(info.version, root);
        if (found) {
            info.runtimeParent = root;
        } else {
            info.runtimeParent = localAppDataFolderOrReport(*env.errors);
        }
    }
    const bool writable = canWriteToFolder(info.runtimeParent);
    env.progress->setTexts(L"Initializing Installer", L"TAMRIX Runtime Installer",
                           info.isDownload() ? L"Downloading runtime components." : L"Unpacking runtime components.",
                           L"This may take a minute or two.");

    info.runtimeRoot = info.runtimeParent;
    env.runtimeRoot = info.runtimeRoot;
    if (writable) createAndLockRoot(env);
    readPendingLists(env, file, info, logger);
}

void chooseCompactRuntimeParent(SetupEnv& env, RuntimeInfo& info, AskPathProvider& askPath) {
    info.runtimeParent = getPreviouslySelectedCompactPath(info.runtimePrefsFolder, info.version);
    if (info.runtimeParent.empty())
        info.runtimeParent = askForFolder(env, askPath, localAppDataFolderOrReport(*env.errors), info.version);
}

void prepareRuntimeFolder(SetupEnv& env, InfoFile& file, RuntimeInfo& info, const std::wstring& defaultParent,
                          const RuntimeFolderOptions& options, AskPathProvider& askPath) {
    TXLogger::Logger& logger = *env.logger;
    if (info.runtimeParent.empty())
        info.runtimeParent = !defaultParent.empty() ? defaultParent : localAppDataFolderOrReport(*env.errors);

    if (info.usesRuntimeInstaller()) {
        prepareInstalledRuntimeFolder(env, file, info, logger, options.exactVersion, options.runtimePath);
    } else if (info.isCompact()) {
        prepareUnpackedRuntimeFolder(env, file, info, logger, true, false);
    } else {
        const bool asked = choosePlainEmbeddedFolder(env, info, options.ask, askPath, logger);
        prepareUnpackedRuntimeFolder(env, file, info, logger, false, asked);
    }
}
