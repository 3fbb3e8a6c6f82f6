// Reads "version.info" line by line into the information record: its fixed lines, the checks of
// the names they hold and the two counted lists.
#include "runtime/info_file.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <set>

#include "core/errors.h"
#include "core/logger.h"
#include "core/plain_name.h"
#include "core/setup_env.h"
#include "core/text_conversion.h"
#include "core/text_mode_file.h"
#include "runtime/records/install_set_records.h"

namespace {

void logText(TXLogger::Logger& logger, const std::string& prefix, const std::wstring& value) {
    logger.log([&](std::ostream& out) { out << prefix << toUtf8(value); });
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

void requireName(bool usable, const std::wstring& value, const wchar_t* subject, const wchar_t* kind,
                 KwErrorProvider& errors) {
    if (!usable) errors.reportError(invalidNameMessage(subject, kind, value), L"");
}

void requirePlainName(const std::wstring& value, const wchar_t* subject, const wchar_t* kind,
                      KwErrorProvider& errors) {
    requireName(isPlainName(value), value, subject, kind, errors);
}

// Each set name becomes the file name of its archive, "name.isa", and of the archive's temporary
// "name.tar": a name that is plain only without its extension would name no file.
bool isUsableSetName(const std::wstring& name) {
    return isPlainName(name) && isPlainName(name + L".isa") && isPlainName(name + L".tar");
}

std::vector<std::wstring> readInstallSetNames(InfoFile& file, KwErrorProvider& errors) {
    std::vector<std::wstring> names = readCountedNames(file, errors);
    for (const std::wstring& name : names)
        requireName(isUsableSetName(name), name, L"An install set name", L"file", errors);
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

// Lines 1 to 12.
InfoFixedLines readFixedLines(InfoFile& file, SetupEnv& env, RuntimeInfo& info) {
    info.version = file.readLine();
    logText(*env.logger, "Version started is: ", info.version);
    // The version names the runtime root's folder, the licence key and registry keys.
    if (!isUsableVersionFolderName(info.version))
        env.errors->reportError(invalidNameMessage(L"The runtime version", L"folder", info.version), L"");

    InfoFixedLines lines;
    lines.prefsName = file.readLine();
    info.mode = file.readLine();
    info.appName = file.readLine();
    info.modelFileName = file.readLine();
    info.locale = file.readLine();
    info.cadFlag = file.readLine();
    info.progressDisplay = file.readLine();
    info.userPluginArchive = file.readLine();
    env.developmentHeader = file.readLine();
    info.folderPolicy = file.readLine();
    lines.defaultParent = file.readLine();
    return lines;
}

}  // namespace

InfoFixedLines readFixedPart(InfoFile& file, SetupEnv& env, RuntimeInfo& info) {
    InfoFixedLines lines = readFixedLines(file, env, info);
    checkPathNames(env, lines.prefsName, info, file, *env.errors);
    return lines;
}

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
