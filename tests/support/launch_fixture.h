// Runs the real launcher as its own process: a copy of the ".dat" launcher with a payload the
// test writes, the stand-ins' records, and the windows of the launcher process.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/unique_handles.h"
#include "support/process_windows.h"
#include "support/stand_in_records.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"
#include "support/text.h"

namespace launch_test {

// The lines of "version.info" in file order.
struct InfoLines {
    std::string version;
    std::string prefsName = "LaunchTests";
    std::string mode;
    std::string appName = "Launch Test";
    std::string modelFileName = "sample.zqm";
    std::string locale = "de";
    std::string cadFlag;
    std::string progressDisplay;
    std::string userPluginArchive;
    std::string developmentHeader;
    std::string folderPolicy;
    std::string defaultParent;
    std::vector<std::string> products;
    std::vector<std::string> sets = {"core", "extras"};

    std::string text() const;
};

struct LaunchResult {
    bool started = false;
    bool timedOut = false;
    unsigned long exitCode = 0;
    DWORD processId = 0;
};

using testing_support::narrow;
std::wstring wide(const std::string& text);
// The file of the build tree made for these tests (tests/whole_launch/... of the build tree).
std::wstring launchFile(const std::wstring& relative);
std::string readText(const std::wstring& path);
bool isFolder(const std::wstring& path);
bool isFile(const std::wstring& path);

// Removes the folder with everything in it and makes it again with its parents: for the fixed
// runtime parents that the information files packed at build time name.
void makeFreshFolder(const std::wstring& path);

// Writes prefs\tamrix.prefs naming parent as the parent of the application folders, escaped.
void writeAppFolderPrefs(const std::wstring& prefs, const std::wstring& parent);

// A launcher copy in a temporary folder with its own prefs, runtime parent and records.
class Launcher {
public:
    // Its "tamrix.prefs" puts the application folders below apps, so that a successful run
    // leaves no setup folder in the shared temporary folder.
    explicit Launcher(const std::string& version);
    // Waits for every process of its runs to end before its folder is removed.
    ~Launcher();

    // Version, default parent (an existing folder of this test) and the two sets.
    InfoLines info;
    // version.info from info, the licence, the prerequisites stand-in, both sets and the
    // application's files.
    std::vector<testing_support::TarEntry> standardPayload() const;
    void writePayload(const std::vector<testing_support::TarEntry>& entries) const;
    // Records this version's licence as accepted, so that a run with windows on does not ask.
    void acceptLicence() const;

    // Starts the launcher with "-prefsdir" and the arguments. beforeRunning, when given, runs
    // with the new process's id while the process is held before its first instruction.
    LaunchResult start(const std::vector<std::wstring>& arguments, bool withPrefsdir = true,
                       const std::function<void(DWORD processId)>& beforeRunning = {});
    // Waits for the process started last.
    LaunchResult wait(unsigned long timeoutMs = 120000);
    LaunchResult run(const std::vector<std::wstring>& arguments, unsigned long timeoutMs = 120000);

    // The setup folder that the run's log names (a process id of an earlier run may have left
    // "runtimesetup_<id>" behind, so that this run took a suffix); without a log, the plain name.
    std::wstring setupFolder(DWORD processId) const;
    std::wstring logFile(DWORD processId) const;
    std::wstring runtimeRoot() const { return parent + L"\\" + wide(info.version); }
    std::vector<testing_support::StandInRecord> appRecords() const;
    // The application's recorded starts once every process that this launcher's runs started
    // has ended. The launcher does not wait for the application, so a start it made wrongly may
    // come up after the launcher has ended; its process is in the launcher's job all the same,
    // and the stand-in records itself before it ends.
    size_t applicationStarts();

    testing_support::TempDir dir;
    std::wstring exe;
    std::wstring prefs;
    std::wstring parent;
    std::wstring apps;
    std::wstring appRecord;
    std::wstring prereqRecord;

private:
    // Every run of this launcher and whatever it starts belong to this job; its port tells when
    // one of them ends.
    tamrix::UniqueHandle job;
    tamrix::UniqueHandle jobPort;
    tamrix::UniqueHandle process;
    DWORD processId = 0;

    // True once no process of the job is left; false when one still runs after timeoutMs.
    bool jobEnded(DWORD timeoutMs);
};

// The folder after " to " in the log's "Extracting data payload from " line; empty when none.
std::wstring setupFolderNamedIn(const std::wstring& logPath);

// Holds a folder's lock as another launcher would: the exclusive open "lockfile" in it.
class HeldLock {
public:
    explicit HeldLock(const std::wstring& folder);
    bool held() const { return handle.valid(); }
    void release() { handle.reset(); }

private:
    tamrix::UniqueFile handle;
};

// True when the process is still running after waiting forMs for its end.
bool stillRunning(DWORD processId, DWORD forMs);

using testing_support::processWindows;
HWND waitForProcessWindow(DWORD processId, const std::wstring& title, DWORD timeoutMs = 30000);
// A descendant whose text is exactly the given one, or null.
HWND findByText(HWND parent, const std::wstring& text);

}  // namespace launch_test
