#include "support/launch_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/folder_tree.h"
#include "core/temp_folder.h"
#include "core/text_conversion.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/window_driver.h"

namespace launch_test {

using testing_support::TarEntry;

std::string InfoLines::text() const {
    std::ostringstream out;
    for (const std::string* line : {&version, &prefsName, &mode, &appName, &modelFileName, &locale, &cadFlag,
                                    &progressDisplay, &userPluginArchive, &developmentHeader, &folderPolicy,
                                    &defaultParent}) {
        out << *line << '\n';
    }
    out << products.size() << '\n';
    for (const std::string& p : products) out << p << '\n';
    out << sets.size() << '\n';
    for (const std::string& s : sets) out << s << '\n';
    return out.str();
}


std::wstring wide(const std::string& text) { return ::fromUtf8(text); }

std::wstring launchFile(const std::wstring& relative) {
    return testing_support::programBesideTests(L"whole_launch\\" + relative);
}

std::string readText(const std::wstring& path) {
    return testing_support::exists(path) ? testing_support::readBytes(path) : std::string();
}

bool isFolder(const std::wstring& path) { return testing_support::isFolder(path); }
bool isFile(const std::wstring& path) { return testing_support::exists(path) && !testing_support::isFolder(path); }

Launcher::Launcher(const std::string& version) {
    exe = dir / L"launch.exe";
    if (!CopyFileW(launchFile(L"launch_dat.exe").c_str(), exe.c_str(), FALSE)) {
        throw std::runtime_error("cannot copy the launcher");
    }
    prefs = dir / L"prefs";
    apps = dir / L"apps";
    writeAppFolderPrefs(prefs, apps);
    parent = dir / L"runtimes";
    CreateDirectoryW(parent.c_str(), nullptr);
    appRecord = dir / L"app.record";
    prereqRecord = dir / L"prereq.record";
    info.version = version;
    info.defaultParent = narrow(parent);
    job.reset(CreateJobObjectW(nullptr, nullptr));
    jobPort.reset(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT port{job.get(), jobPort.get()};
    if (!job || !jobPort ||
        !SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation, &port, sizeof port)) {
        throw std::runtime_error("cannot make the launcher's job");
    }
}

void makeFreshFolder(const std::wstring& path) {
    testing_support::removeTree(path);
    createDirectories(path);
}

void writeAppFolderPrefs(const std::wstring& prefs, const std::wstring& parent) {
    CreateDirectoryW(prefs.c_str(), nullptr);
    std::string escaped;
    for (char c : narrow(parent)) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == ':') {
            escaped += "\\:";
        } else {
            escaped += c;
        }
    }
    testing_support::writeBytes(prefs + L"\\tamrix.prefs",
                                "# launch tests\r\ntempfiles.tempfiles.tmpdir=" + escaped + "\r\n");
}

std::vector<TarEntry> Launcher::standardPayload() const {
    std::vector<TarEntry> entries = {
        {"version.info", info.text()},
        {"license_runtime_en_US.txt", readText(launchFile(L"embedded_payload\\license_runtime_en_US.txt"))},
        {"Runtime_Library_Installer.exe",
         testing_support::readBytes(testing_support::programBesideTests(L"Runtime_Library_Installer.exe"))},
        {"core.isa", testing_support::readBytes(launchFile(L"isa\\core.isa"))},
        {"extras.isa", testing_support::readBytes(launchFile(L"isa\\extras.isa"))},
        {"model.zqm", "sample model document\n"},
        {"splash.dll", "splash library stand-in\n"},
    };
    if (!info.userPluginArchive.empty()) entries.push_back({info.userPluginArchive, "plug-in archive\n"});
    return entries;
}

void Launcher::writePayload(const std::vector<TarEntry>& entries) const {
    testing_support::writeBytes(dir / L"launch.dat", testing_support::makeTarStream(entries));
}

void Launcher::acceptLicence() const {
    CreateDirectoryW(prefs.c_str(), nullptr);
    CreateDirectoryW((prefs + L"\\runtime").c_str(), nullptr);
    testing_support::writeBytes(prefs + L"\\runtime\\accept.dat", info.version + "\r\n");
}

LaunchResult Launcher::start(const std::vector<std::wstring>& arguments, bool withPrefsdir,
                             const std::function<void(DWORD processId)>& beforeRunning) {
    SetEnvironmentVariableW(L"TAMRIX_APP_RECORD", appRecord.c_str());
    SetEnvironmentVariableW(L"TAMRIX_PREREQ_RECORD", prereqRecord.c_str());
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (withPrefsdir) commandLine += L" -prefsdir " + prefs;
    for (const std::wstring& argument : arguments) commandLine += L" " + argument;

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    LaunchResult result;
    // Held until it is in the job, so that everything it starts is in the job too.
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        dir.path().c_str(), &si, &pi)) {
        return result;
    }
    process.reset(pi.hProcess);
    const tamrix::UniqueHandle thread(pi.hThread);
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        TerminateProcess(process.get(), 999);
        process.reset();
        throw std::runtime_error("cannot put the launcher into its job");
    }
    if (beforeRunning) beforeRunning(pi.dwProcessId);
    ResumeThread(thread.get());
    processId = pi.dwProcessId;
    result.started = true;
    result.processId = processId;
    return result;
}

LaunchResult Launcher::wait(unsigned long timeoutMs) {
    LaunchResult result;
    if (!process) return result;
    result.started = true;
    result.processId = processId;
    if (WaitForSingleObject(process.get(), timeoutMs) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(process.get(), 999);
        WaitForSingleObject(process.get(), 5000);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    result.exitCode = code;
    process.reset();
    return result;
}

LaunchResult Launcher::run(const std::vector<std::wstring>& arguments, unsigned long timeoutMs) {
    start(arguments);
    return wait(timeoutMs);
}

std::wstring setupFolderNamedIn(const std::wstring& logPath) {
    const std::string log = readText(logPath);
    const std::string marker = "Extracting data payload from ";
    const size_t line = log.find(marker);
    if (line == std::string::npos) return {};
    const size_t end = log.find_first_of("\r\n", line);
    const size_t to = log.rfind(" to ", end);
    if (to == std::string::npos || to < line) return {};
    return wide(log.substr(to + 4, end - to - 4));
}

std::wstring Launcher::setupFolder(DWORD pid) const {
    const std::wstring named = setupFolderNamedIn(logFile(pid));
    return !named.empty() ? named : safeTempPath() + L"\\runtimesetup_" + std::to_wstring(pid);
}

std::wstring Launcher::logFile(DWORD pid) const {
    return safeTempPath() + L"\\runtimesetup_" + std::to_wstring(pid) + L".log";
}

std::vector<testing_support::StandInRecord> Launcher::appRecords() const {
    return testing_support::readStandInRecords(appRecord);
}

bool Launcher::jobEnded(DWORD timeoutMs) {
    // Each process of the job that ends posts to the port.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (!QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr)) {
            return false;
        }
        if (accounting.ActiveProcesses == 0) return true;
        const ULONGLONG now = GetTickCount64();
        DWORD message = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* detail = nullptr;
        if (now >= end ||
            !GetQueuedCompletionStatus(jobPort.get(), &message, &key, &detail, static_cast<DWORD>(end - now))) {
            return false;
        }
    }
}

size_t Launcher::applicationStarts() {
    // The bound is reached only by a hung process.
    if (!jobEnded(120000)) throw std::runtime_error("a process that the launcher started is still running");
    return appRecords().size();
}

Launcher::~Launcher() {
    // The folder goes with this object: no process of the job may still use it or write its
    // records then. A launcher that an early assertion left at a question is ended.
    if (!jobEnded(30000)) {
        TerminateJobObject(job.get(), 999);
        jobEnded(5000);
    }
}

HeldLock::HeldLock(const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    handle.reset(CreateFileW((folder + L"\\lockfile").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN, nullptr));
}

bool stillRunning(DWORD pid, DWORD forMs) {
    const tamrix::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process) return false;
    return WaitForSingleObject(process.get(), forMs) == WAIT_TIMEOUT;
}

namespace {

BOOL CALLBACK collectChild(HWND window, LPARAM parameter) {
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

}  // namespace

HWND waitForProcessWindow(DWORD pid, const std::wstring& title, DWORD timeoutMs) {
    HWND found = nullptr;
    testing_support::waitUntil(
        [&] {
            for (HWND window : testing_support::processWindows(pid)) {
                if (testing_support::windowText(window) == title) found = window;
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

HWND findByText(HWND parent, const std::wstring& text) {
    std::vector<HWND> all;
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&all));
    for (HWND window : all) {
        if (testing_support::windowText(window) == text) return window;
    }
    return nullptr;
}

}  // namespace launch_test
