// Reads "version.info" line by line into the information record and makes the decisions that
// need the user or the disk: preferences folders, licence, runtime folder, application folder.
#include "runtime/info_file.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <set>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/folder_checks.h"
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/plain_name.h"
#include "core/progress_provider.h"
#include "core/setup_env.h"
#include "core/system_error_text.h"
#include "core/text_conversion.h"
#include "core/text_mode_file.h"
#include "runtime/folder_preparation.h"
#include "runtime/records/install_set_records.h"
#include "runtime/records/remembered_choices.h"
#include "runtime/runtime_family.h"
#include "ui/ask_path_provider.h"
#include "ui/license_agreement_provider.h"
#include "ui/yes_no_question.h"

namespace {

constexpr wchar_t canceledByUser[] = L"Canceled by user.";

void logText(TXLogger::Logger& logger, const std::string& prefix, const std::wstring& value) {
    logger.log([&](std::ostream& out) { out << prefix << toUtf8(value); });
}

// The folder question: the answer becomes the runtime parent.
std::wstring askForFolder(SetupEnv& env, AskPathProvider& askPath, const std::wstring& proposed,
                          const std::wstring& version) {
    askPath.askPath(env.instance, proposed, version);
    return askPath.getPath();
}

// Reads a count line and the names it counts; a count past the end of the file invents no names
// (a count of two thousand million would otherwise fill memory with empty ones).
std::vector<std::wstring> readCountedNames(InfoFile& file, KwErrorProvider& errors) {
    const std::wstring line = file.readLine();
    int count = 0;
    if (!parseCountLine(line, count)) {
        if (file.readFailed()) errors.reportError(L"version.info could not be read.", L"");
        errors.reportError(L"Invalid count line in version.info: \"" + line + L"\"", L"");
    }
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) {
        if (file.atEnd())
            errors.reportError(L"Invalid count line in version.info: \"" + line + L"\" (the file ends after " +
                                   std::to_wstring(i) + L" of " + std::to_wstring(count) + L" names)",
                               L"");
        names.push_back(file.readLine());
    }
    return names;
}

// The subject names the line, the kind what its value becomes.
std::wstring invalidNameMessage(const wchar_t* subject, const wchar_t* kind, const std::wstring& value) {
    return std::wstring(subject) + L" in version.info is not a valid " + kind + L" name: \"" + value + L"\"";
}

void requirePlainName(const std::wstring& value, const wchar_t* subject, const wchar_t* kind,
                      KwErrorProvider& errors) {
    if (!isPlainName(value)) errors.reportError(invalidNameMessage(subject, kind, value), L"");
}

// Each set name becomes the file name of its archive and of the archive's temporary ".tar".
std::vector<std::wstring> readInstallSetNames(InfoFile& file, KwErrorProvider& errors) {
    std::vector<std::wstring> names = readCountedNames(file, errors);
    for (const std::wstring& name : names) requirePlainName(name, L"An install set name", L"file", errors);
    return names;
}

// The payload's names that become one component of a path, checked before anything is asked or
// written. The lists are read from a copy, positioned after line 12, so that the folder
// preparation still reads them from the file itself.
void checkPathNames(const SetupEnv& env, const std::wstring& prefsName, const RuntimeInfo& info, InfoFile lists,
                    KwErrorProvider& errors) {
    // With "-prefsdir" the line is not used.
    if (env.prefsDir.empty()) requirePlainName(prefsName, L"The preferences folder name", L"folder", errors);
    requirePlainName(info.modelFileName, L"The model file name", L"file", errors);
    if (!info.userPluginArchive.empty())
        requirePlainName(info.userPluginArchive, L"The user plug-in archive name", L"file", errors);
    readCountedNames(lists, errors);
    readInstallSetNames(lists, errors);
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
        logText(logger, "", canceledByUser);
        endRun(tamrix::exitcode::failure);
    }
    return asked;
}

// The licence of this runtime version, once per user; with windows off show returns at once.
// A licence that could not be shown is not recorded: the next run asks again.
void acceptLicence(SetupEnv& env, const RuntimeInfo& info, LicenseAgreementProvider& licence,
                   const std::wstring& licencePath) {
    if (isAgreementAccepted(info.runtimePrefsFolder, info.version)) return;
    if (!licence.show(env.instance, licencePath)) return;
    if (!folderExists(info.runtimePrefsFolder)) createDirectories(info.runtimePrefsFolder);
    writeAgreementAccepted(info.runtimePrefsFolder, info.version, env.logger);
}

void chooseApplicationFolder(SetupEnv& env, const RuntimeInfo& info, TXLogger::Logger& logger) {
    if (!env.appFolder.empty()) return;
    const std::wstring parent = readPrefs(info.prefsFolder, L"tempfiles.tempfiles.tmpdir", logger);
    if (parent.empty()) {
        env.appFolder = env.setupTempDir;
        return;
    }
    try {
        env.appFolder = createUniqueDirectory(parent, L"applicationfolder_" + env.processId);
    } catch (int) {
        env.appFolder = env.setupTempDir;
    }
}

}  // namespace

InfoFile::InfoFile(const std::wstring& path) {
    TextModeFile file = readTextModeFile(path);
    opened = file.opened;
    failed = file.failed;
    content = std::move(file.bytes);
}

std::wstring InfoFile::readLine() {
    if (position >= content.size()) return {};
    std::size_t end = content.find('\n', position);
    if (end == std::string::npos) end = content.size();
    const std::string bytes = content.substr(position, end - position);
    position = end + 1;
    // Substituting, unlike the licence text: a stray byte in one name must not blank every line after it.
    return fromUtf8(bytes);
}

bool parseCountLine(const std::wstring& line, int& count) {
    const wchar_t* begin = line.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(begin, &end, 10);
    if (end == begin || errno == ERANGE) return false;
    // long is 32 bits on Windows; the guard keeps the rule when it is not.
    if (value < INT_MIN || value > INT_MAX) return false;
    count = static_cast<int>(value);
    return true;
}

bool isUsableVersionFolderName(const std::wstring& version) {
    // compactPath.ini splits its lines at the first "=".
    return isPlainName(version) && version.find(L'=') == std::wstring::npos;
}

void readBridgewayProductsToInfo(InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger,
                                 KwErrorProvider& errors) {
    const std::set<std::wstring> installed = readInstalledBridgewayProducts(info.runtimeRoot);
    for (const std::wstring& name : readCountedNames(file, errors)) {
        if (installed.count(name) != 0) continue;
        info.bridgewayToRegister.push_back(name);
        logText(logger, "Should register Bridgeway: ", name);
    }
}

void readInstallSetToInfo(InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger, KwErrorProvider& errors) {
    const std::set<std::wstring> installed = readAlreadyInstalledSets(info.runtimeRoot);
    for (const std::wstring& name : readInstallSetNames(file, errors)) {
        if (installed.count(name) != 0) continue;
        info.archivesToInstall.push_back(name + L".isa");
        logText(logger, "", name);
    }
}

std::shared_ptr<BaseRuntime> parseInfoPayload(SetupEnv& env, const std::wstring& infoPath,
                                              const std::wstring& licencePath, bool ask,
                                              LicenseAgreementProvider& licence, AskPathProvider& askPath,
                                              bool exactVersion, const std::wstring& runtimePath) {
    TXLogger::Logger& logger = *env.logger;
    KwErrorProvider& errors = *env.errors;
    InfoFile file(infoPath);
    if (!file.isOpen()) errors.reportError(L"version.info could not be read.", lastErrorText());
    RuntimeInfo info;

    info.version = file.readLine();
    logText(logger, "Version started is: ", info.version);
    // The version names the runtime root's folder, the licence key and registry keys.
    if (!isUsableVersionFolderName(info.version))
        errors.reportError(invalidNameMessage(L"The runtime version", L"folder", info.version), L"");

    // The fixed lines are read before anything is asked, so that their names are checked first.
    const std::wstring prefsName = file.readLine();
    info.mode = file.readLine();
    info.appName = file.readLine();
    info.modelFileName = file.readLine();
    info.locale = file.readLine();
    info.cadFlag = file.readLine();
    info.progressDisplay = file.readLine();
    info.userPluginArchive = file.readLine();
    env.developmentHeader = file.readLine();
    info.folderPolicy = file.readLine();
    const std::wstring defaultParent = file.readLine();
    checkPathNames(env, prefsName, info, file, errors);

    info.prefsFolder = !env.prefsDir.empty() ? env.prefsDir : userProfileFolder(true) + L"\\.tamrix\\" + prefsName;
    info.runtimePrefsFolder = info.prefsFolder + L"\\runtime";

    const bool compact = info.mode == L"compact";
    const bool download = info.mode == L"download";
    const bool embeddedInstaller = info.mode == L"embeddedinstaller";
    if (compact) logger.log([](std::ostream& out) { out << "Started in compact mode."; });
    if (download) logger.log([](std::ostream& out) { out << "Started in download mode."; });
    if (embeddedInstaller) logger.log([](std::ostream& out) { out << "Started in embedded installer mode."; });

    if (compact) {
        info.runtimeParent = getPreviouslySelectedCompactPath(info.runtimePrefsFolder, info.version);
        if (info.runtimeParent.empty()) {
            info.runtimeParent =
                askForFolder(env, askPath, localAppDataFolderOrReport(*env.errors), info.version);
        }
    }

    if (!download && !embeddedInstaller) acceptLicence(env, info, licence, licencePath);

    if (!info.appName.empty()) env.progress->setTitle(info.appName);
    if (info.runtimeParent.empty()) {
        info.runtimeParent = !defaultParent.empty() ? defaultParent : localAppDataFolderOrReport(*env.errors);
    }

    if (download || embeddedInstaller) {
        prepareInstalledRuntimeFolder(env, file, info, logger, exactVersion, runtimePath);
    } else if (compact) {
        prepareUnpackedRuntimeFolder(env, file, info, logger, true, false);
    } else {
        const bool asked = choosePlainEmbeddedFolder(env, info, ask, askPath, logger);
        prepareUnpackedRuntimeFolder(env, file, info, logger, false, asked);
    }

    chooseApplicationFolder(env, info, logger);

    std::shared_ptr<BaseRuntime> runtime = makeRuntime(env, info);
    if (runtime->nothingToInstall() && !runtime->noBridgewayProductsRequested()) runtime->modifyInstallation();
    return runtime;
}
