/*
 * Builds the temporary folders, the logger and the filled-in env and info that a test passes to
 * runtime steps, and reads the log back for its assertions. The constructor points env at members
 * of the same object, so that object must outlive every use of env. logHas goes through
 * logMessages, which opens the log file anew on each call and so sees only what has reached the
 * file by then.
 */
#include "support/runtime_test_env.h"

#include <windows.h>

#include <fstream>
#include <stdexcept>

#include "support/file_io.h"
#include "support/process.h"
#include "support/tar_builder.h"

namespace testing_support {

void makeFolders(const std::wstring& path) {
    // The search starts at index 3, past a drive root: for C:\a\b the loop creates C:\a and the
    // call after it C:\a\b. Results are ignored, so a folder that exists already is no error.
    for (size_t i = path.find_first_of(L"\\/", 3); i != std::wstring::npos; i = path.find_first_of(L"\\/", i + 1))
        CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

void copyProgramBesideTests(const std::wstring& fileName, const std::wstring& target) {
    makeFolders(target.substr(0, target.find_last_of(L"\\/")));
    // FALSE lets the copy replace a file already at target.
    if (!CopyFileW(programBesideTests(fileName).c_str(), target.c_str(), FALSE))
        throw std::runtime_error("cannot copy a program built beside the tests");
}

void writeLauncherWithEntries(const std::wstring& path, const std::vector<TarEntry>& entries) {
    writeBytes(path, launcherWithPayload("MZ not a real image", 0, makeTarStream(entries)));
}

std::string installFixtureArchive(const std::wstring& name) {
    return readBytes(programBesideTests(L"fixtures\\install\\" + name));
}

// Members initialise in declaration order, so temp exists before logPath uses it, and logPath
// before logger does.
RuntimeTestEnv::RuntimeTestEnv(const std::wstring& runtimeRootName)
    : logPath(temp / L"runtimesetup.log"), logger(logPath) {
    env.instance = GetModuleHandleW(nullptr);
    env.processId = std::to_wstring(GetCurrentProcessId());
    env.setupTempDir = temp / L"setup";
    env.appFolder = temp / L"app";
    env.runtimeRoot = temp / runtimeRootName;
    env.logger = &logger;
    env.errors = &errors;
    env.progress = &progress;
    makeFolders(env.setupTempDir);
    makeFolders(env.appFolder);

    info.version = L"9.8.7.654";
    info.prefsFolder = temp / L"prefs";
    info.runtimePrefsFolder = info.prefsFolder + L"\\runtime";
    info.modelFileName = L"model.zqm";
    info.appName = L"Sample App";
    info.runtimeParent = temp.path();
    info.runtimeRoot = env.runtimeRoot;
    makeFolders(info.runtimePrefsFolder);
    makeFolders(info.runtimeRoot);
}

std::vector<std::string> RuntimeTestEnv::logMessages() const {
    std::vector<std::string> messages;
    std::ifstream in(logPath.c_str(), std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            continue;
        }
        // A line shorter than the nine-character prefix still yields an entry, an empty one.
        messages.push_back(line.size() >= 9 ? line.substr(9) : std::string());
    }
    return messages;
}

bool RuntimeTestEnv::logHas(const std::string& message) const {
    for (const std::string& line : logMessages())
        if (line == message) return true;
    return false;
}

}  // namespace testing_support
