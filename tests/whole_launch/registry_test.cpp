// Launches whose course depends on the machine's registry: the installed-runtime root from
// "-runtimepath", "-exactversion" or the newest build, a pending restart, the restart notice of
// the prerequisites installer, and the prerequisites step that the CAD flag and the windows
// flag decide.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "core/file_helpers.h"
#include "core/string_helpers.h"
#include "support/file_io.h"
#include "support/launch_fixture.h"
#include "support/message_box_watcher.h"
#include "support/process.h"
#include "support/registry_fixture.h"
#include "support/stand_in_records.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

using namespace launch_test;
using testing_support::RegistryView;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A folder that looks like an installed runtime: only the application stand-in.
std::wstring installedRuntime(const Launcher& launcher, const std::wstring& name) {
    const std::wstring root = launcher.dir / name;
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\bin").c_str(), nullptr);
    CreateDirectoryW((root + L"\\bin\\win64").c_str(), nullptr);
    CopyFileW(testing_support::programBesideTests(L"tamrixapplication.exe").c_str(),
              (root + L"\\bin\\win64\\tamrixapplication.exe").c_str(), FALSE);
    return root;
}

void acceptLicenceBeforehand(const Launcher& launcher) {
    CreateDirectoryW(launcher.prefs.c_str(), nullptr);
    CreateDirectoryW((launcher.prefs + L"\\runtime").c_str(), nullptr);
    testing_support::writeBytes(launcher.prefs + L"\\runtime\\accept.dat", launcher.info.version + "\r\n");
}

const wchar_t rebootKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
const wchar_t dotNetKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";

// Removes the .NET registration for the test; the whole key comes back afterwards.
class DotNetMissing {
public:
    DotNetMissing() { testing_support::deleteMachineTree(RegistryView::native, dotNetKey); }

private:
    const testing_support::SavedMachineKey saved_{RegistryView::native, dotNetKey};
};

// Makes Windows report a pending restart for the test, and no longer once it ends, also when an
// assertion ends it early: a key left in the prefix stops every later launch at the question.
class RestartPending {
public:
    RestartPending() : created(testing_support::createMachineKey(RegistryView::native, rebootKey)) {}
    ~RestartPending() { testing_support::deleteMachineTree(RegistryView::native, rebootKey); }
    const bool created;
};

// A launch whose runtime lacks .NET, so that the prerequisites installer runs and ends with
// exitCode (unset: 0).
struct PrerequisitesLaunch {
    PrerequisitesLaunch(const std::string& version, const wchar_t* exitCode)
        : launcher(version), exitCode(L"TAMRIX_PREREQ_EXIT", exitCode) {
        launcher.writePayload(launcher.standardPayload());
    }
    Launcher launcher;
    DotNetMissing missing;
    testing_support::ScopedEnvironmentVariable exitCode;
};

std::wstring prerequisitesFolder() { return withTrailingSeparator(tempPath()) + L"Runtime_Library_Installer"; }

}  // namespace

TEST(LaunchRegistry, InstalledRootComesFromRuntimepathExactVersionOrTheNewestBuild) {
    Launcher launcher("7.4.0.40");
    launcher.info.mode = "embeddedinstaller";
    launcher.info.sets = {};
    launcher.writePayload(launcher.standardPayload());
    const std::wstring exact = installedRuntime(launcher, L"exact");
    const std::wstring newest = installedRuntime(launcher, L"newest");
    const std::wstring given = installedRuntime(launcher, L"given");
    const testing_support::TestMachineKey exactKey(RegistryView::native, L"SOFTWARE\\TAMRIX\\TAMRIXRuntime7.4.0.40");
    const testing_support::TestMachineKey newestKey(RegistryView::native, L"SOFTWARE\\TAMRIX\\TAMRIXRuntime7.4.0.57");
    ASSERT_TRUE(testing_support::setMachineString(RegistryView::native, exactKey.path(), L"TAMRIXROOT", exact));
    ASSERT_TRUE(testing_support::setMachineString(RegistryView::native, newestKey.path(), L"TAMRIXROOT", newest));

    struct Case {
        std::vector<std::wstring> arguments;
        std::wstring root;
    };
    const Case cases[] = {
        {{L"-terrorGui", L"off"}, newest},
        {{L"-terrorGui", L"off", L"-exactversion"}, exact},
        {{L"-terrorGui", L"off", L"-runtimepath", given, L"-exactversion"}, given},
        {{L"-terrorGui", L"off", L"-runtimepath", exact, L"-runtimepath", given}, given},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.root));
        const LaunchResult result = launcher.run(c.arguments);
        ASSERT_EQ(result.exitCode, 0u);
        const auto records = testing_support::waitForStandInRecords(launcher.appRecord, ++count);
        ASSERT_EQ(records.size(), count);
        EXPECT_FALSE(testing_support::exists(c.root + L"\\lockfile")) << "released after the start";
        // The options reach the application unchanged.
        const auto& args = records.back().args;
        for (size_t i = 2; i < c.arguments.size(); ++i) {
            EXPECT_NE(std::find(args.begin(), args.end(), c.arguments[i]), args.end()) << narrow(c.arguments[i]);
        }
        const std::wstring started = testing_support::readStandInRecords(launcher.appRecord).back().commandLine;
        EXPECT_NE(started.find(c.root + L"\\bin\\win64\\tamrixapplication.exe"), std::wstring::npos)
            << narrow(started);
    }
    // "-runtimepath" standing last names no folder; it still reaches the application.
    launcher.start({L"-terrorGui", L"off", L"-runtimepath"}, false);
    ASSERT_EQ(launcher.wait().exitCode, 0u);
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, ++count);
    ASSERT_EQ(records.size(), count);
    EXPECT_EQ(records.back().args.back(), L"-runtimepath");
    // Without "-prefsdir" the setup folder is the application folder and stays: remove it.
    const std::wstring model = records.back().args.at(1);
    testing_support::removeTree(model.substr(0, model.rfind(L'\\')));
    EXPECT_NE(records.back().commandLine.find(newest + L"\\bin\\win64\\tamrixapplication.exe"), std::wstring::npos);
}

TEST(LaunchRegistry, RuntimepathFollowedByExactversionTakesItAsTheFolder) {
    Launcher launcher("7.4.0.41");
    launcher.info.mode = "embeddedinstaller";
    launcher.info.sets = {};
    launcher.writePayload(launcher.standardPayload());
    const testing_support::TestMachineKey key(RegistryView::native, L"SOFTWARE\\TAMRIX\\TAMRIXRuntime7.4.0.41");
    ASSERT_TRUE(testing_support::setMachineString(RegistryView::native, key.path(), L"TAMRIXROOT",
                                                  installedRuntime(launcher, L"exact")));
    // Named by the token, in the launcher's working folder.
    const std::wstring named = installedRuntime(launcher, L"-exactversion");

    const LaunchResult result = launcher.run({L"-terrorGui", L"off", L"-runtimepath", L"-exactversion"});
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0u);
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].commandLine.find(L"-exactversion\\bin\\win64\\tamrixapplication.exe"), std::wstring::npos)
        << narrow(records[0].commandLine);
    EXPECT_EQ(records[0].commandLine.find(L"exact\\bin"), std::wstring::npos) << "the registry was not asked";
    const auto& args = records[0].args;
    const auto option = std::find(args.begin(), args.end(), L"-runtimepath");
    ASSERT_NE(option, args.end());
    ASSERT_NE(option + 1, args.end());
    EXPECT_EQ(option[1], L"-exactversion") << "both reach the application";
    EXPECT_FALSE(testing_support::exists(named + L"\\lockfile"));
}

TEST(LaunchRegistry, CadRuntimeWithWindowsOffOnlyUpdatesTheSettingsFileAnotherFlagRunsThePrerequisites) {
    const DotNetMissing missing;
    struct Case {
        const char* cadFlag;
        bool prerequisitesRun;
    };
    for (const Case& c : {Case{"cad", false}, Case{"CAD", true}}) {
        SCOPED_TRACE(c.cadFlag);
        Launcher launcher(std::string("7.4.1.3-flag-") + c.cadFlag);
        launcher.info.cadFlag = c.cadFlag;
        launcher.writePayload(launcher.standardPayload());

        const LaunchResult result = launcher.run({L"-terrorGui", L"off"});
        ASSERT_FALSE(result.timedOut);
        ASSERT_EQ(result.exitCode, 0u);
        EXPECT_EQ(readText(launcher.runtimeRoot() + L"\\bin\\win64\\tamrix.ini").rfind("# Runtime Updated\r\n", 0), 0u);
        const auto prerequisites = testing_support::readStandInRecords(launcher.prereqRecord);
        ASSERT_EQ(prerequisites.size(), c.prerequisitesRun ? 1u : 0u) << "with .NET missing";
        if (c.prerequisitesRun) {
            EXPECT_NE(prerequisites[0].parameters.find(L"-dotnet"), std::wstring::npos);
            EXPECT_EQ(prerequisites[0].parameters.find(L"-cad"), std::wstring::npos) << "no VC runtimes for it";
        }
        EXPECT_FALSE(testing_support::exists(launcher.prefs + L"\\runtime\\cad.dat"));
        EXPECT_EQ(testing_support::waitForStandInRecords(launcher.appRecord, 1).size(), 1u);
    }
}

TEST(LaunchRegistry, RestartQuestionAnsweredExitEndsWithZeroAndKeepsTheSetupFolder) {
    Launcher launcher("7.4.1.1-restart-exit");
    launcher.info.cadFlag = "cad";
    launcher.writePayload(launcher.standardPayload());
    acceptLicenceBeforehand(launcher);
    const RestartPending restart;
    ASSERT_TRUE(restart.created);

    const LaunchResult started = launcher.start({});
    HWND dialog = waitForProcessWindow(started.processId, L"Windows Update Pending Restart");
    ASSERT_NE(dialog, nullptr);
    HWND exitButton = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] { return (exitButton = findByText(dialog, L"Exit")) != nullptr; }));
    testing_support::clickButton(exitButton);
    const LaunchResult result = launcher.wait();

    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(isFile(launcher.setupFolder(result.processId) + L"\\version.info"));
    EXPECT_TRUE(contains(readText(launcher.logFile(result.processId)), "Canceled by user."));
    EXPECT_FALSE(testing_support::exists(launcher.runtimeRoot() + L"\\uninstall\\isl\\isl.dat"));
    EXPECT_EQ(launcher.applicationStarts(), 0u);
    testing_support::removeTree(launcher.setupFolder(result.processId));
    DeleteFileW(launcher.logFile(result.processId).c_str());
}

TEST(LaunchRegistry, RestartNoticeAfterThePrerequisitesEndsWithZeroWithoutTheApplication) {
    PrerequisitesLaunch prerequisites("7.4.1.2-restart-notice", L"29087");
    Launcher& launcher = prerequisites.launcher;

    const LaunchResult started = launcher.start({L"-terrorGui", L"off"});
    testing_support::MessageBoxWatcher boxes(started.processId);
    const LaunchResult result = launcher.wait();
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, L"A restart is required before running the application.");
    const auto prereq = testing_support::readStandInRecords(launcher.prereqRecord);
    ASSERT_EQ(prereq.size(), 1u);
    EXPECT_NE(prereq[0].parameters.find(L"-dotnet"), std::wstring::npos);
    const std::wstring setup = launcher.setupFolder(result.processId);
    EXPECT_TRUE(isFile(setup + L"\\version.info"));
    EXPECT_FALSE(testing_support::exists(setup + L"\\runtimelog.log"));
    EXPECT_EQ(launcher.applicationStarts(), 0u);
    testing_support::removeTree(setup);
    DeleteFileW(launcher.logFile(result.processId).c_str());
}

TEST(LaunchRegistry, AltF4OnTheProgressWindowDuringTheInstallStepsIsIgnored) {
    PrerequisitesLaunch prerequisites("7.4.1.3-alt-f4", nullptr);
    Launcher& launcher = prerequisites.launcher;
    // The worker, once the runtime is unpacked, waits here with the progress window shown.
    HeldLock other(prerequisitesFolder());
    ASSERT_TRUE(other.held());

    const LaunchResult started = launcher.start({L"-terrorGui", L"off"});
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return testing_support::exists(launcher.runtimeRoot() + L"\\uninstall\\isl\\isl.dat"); }, 30000));
    HWND progress = waitForProcessWindow(started.processId, L"Initializing Application");
    ASSERT_NE(progress, nullptr);
    testing_support::pressAltF4(progress);
    PostMessageW(progress, WM_CLOSE, 0, 0);
    EXPECT_TRUE(stillRunning(started.processId, 1500)) << "closing ended the run in the middle of its install";
    EXPECT_TRUE(IsWindowVisible(progress));

    other.release();
    const LaunchResult result = launcher.wait();
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(testing_support::readStandInRecords(launcher.prereqRecord).size(), 1u);
    EXPECT_EQ(testing_support::waitForStandInRecords(launcher.appRecord, 1).size(), 1u)
        << "0 only after the application started";
}

TEST(LaunchRegistry, AFailedRunKeepsBothItsLocksUntilItEnds) {
    PrerequisitesLaunch prerequisites("7.4.1.4-failed-prerequisites", L"1");
    Launcher& launcher = prerequisites.launcher;

    const LaunchResult result = launcher.run({L"-terrorGui", L"off"});
    EXPECT_EQ(result.exitCode, 4u);
    EXPECT_TRUE(contains(readText(launcher.logFile(result.processId)), "EXIT FAILURE: Error in external installer."));
    EXPECT_EQ(launcher.applicationStarts(), 0u);
    // Neither lock was given up on the failure path: both files stay, and block nobody now.
    for (const std::wstring& folder : {launcher.runtimeRoot(), prerequisitesFolder()}) {
        SCOPED_TRACE(narrow(folder));
        const std::wstring lockFile = folder + L"\\lockfile";
        EXPECT_TRUE(testing_support::exists(lockFile));
        HeldLock again(folder);
        EXPECT_TRUE(again.held());
    }
    DeleteFileW((prerequisitesFolder() + L"\\lockfile").c_str());
    RemoveDirectoryW(prerequisitesFolder().c_str());
    DeleteFileW(launcher.logFile(result.processId).c_str());
}
