// The ends of a run that come from the runtime's own installer, started in modify mode on the
// main thread: its exit code of 2 or more, and no installed runtime registered afterwards; the
// launcher's "-s" and "-automodify" on its command line; and the run that leaves it nothing to
// do, which does not start it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "support/file_io.h"
#include "support/launch_fixture.h"
#include "support/process.h"
#include "support/registry_fixture.h"
#include "support/stand_in_records.h"

using namespace launch_test;
using testing_support::RegistryView;
using testing_support::ScopedEnvironmentVariable;

namespace {

// An installed runtime holding the application and the installer stand-ins.
std::wstring installedRuntime(const Launcher& launcher) {
    const std::wstring root = launcher.dir / L"installed";
    for (const wchar_t* folder : {L"", L"\\bin", L"\\bin\\win64"}) CreateDirectoryW((root + folder).c_str(), nullptr);
    CopyFileW(testing_support::programBesideTests(L"tamrixapplication.exe").c_str(),
              (root + L"\\bin\\win64\\tamrixapplication.exe").c_str(), FALSE);
    CopyFileW(testing_support::programBesideTests(L"setup.exe").c_str(), (root + L"\\bin\\win64\\setup.exe").c_str(),
              FALSE);
    return root;
}

// A launch of an installed runtime that lacks the product it asks for, so that the runtime's
// installer runs in modify mode and records its start in setupRecord.
struct ModifyLaunch {
    explicit ModifyLaunch(const std::string& version)
        : launcher(version),
          root(installedRuntime(launcher)),
          registration(RegistryView::native, L"SOFTWARE\\TAMRIX\\TAMRIXRuntime" + wide(version)),
          setupRecord(launcher.dir / L"setup.record"),
          record(L"TAMRIX_SETUP_RECORD", setupRecord.c_str()) {
        launcher.info.mode = "embeddedinstaller";
        launcher.info.sets = {};
        launcher.info.products = {"ProductA"};
        launcher.writePayload(launcher.standardPayload());
    }
    Launcher launcher;
    std::wstring root;
    testing_support::TestMachineKey registration;
    std::wstring setupRecord;
    ScopedEnvironmentVariable record;
};

}  // namespace

TEST(LaunchInstaller, ModifyRunExitCodeAndRegistrationDecideTheEnd) {
    ModifyLaunch modify("7.5.0.1");
    Launcher& launcher = modify.launcher;
    const std::wstring& root = modify.root;

    struct Case {
        const wchar_t* exitCode;
        bool registers;
        unsigned long expected;
    };
    const Case cases[] = {
        {L"2", true, 2},
        {L"0xC0000005", true, 0xC0000005ul},
        {L"0", false, 4},
        {L"1", true, 0},
    };
    size_t setupRuns = 0;
    size_t applicationStarts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.exitCode));
        const ScopedEnvironmentVariable exit(L"TAMRIX_SETUP_EXIT", c.exitCode);
        const ScopedEnvironmentVariable version(L"TAMRIX_SETUP_REGISTER_VERSION", c.registers ? L"7.5.0.1" : nullptr);
        const ScopedEnvironmentVariable registered(L"TAMRIX_SETUP_REGISTER_ROOT", root.c_str());
        const LaunchResult result = launcher.run({L"-terrorGui", L"off", L"-runtimepath", root});
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.expected);
        EXPECT_EQ(testing_support::readStandInRecords(modify.setupRecord).size(), ++setupRuns);
        if (c.expected == 0) ++applicationStarts;
        EXPECT_EQ(launcher.applicationStarts(), applicationStarts) << "only a successful run starts the application";
        if (c.expected != 0) {
            // Ends that are not reported errors leave the setup folder and the log.
            EXPECT_TRUE(isFile(launcher.setupFolder(result.processId) + L"\\version.info"));
            EXPECT_TRUE(isFile(launcher.logFile(result.processId)));
            testing_support::removeTree(launcher.setupFolder(result.processId));
            DeleteFileW(launcher.logFile(result.processId).c_str());
        }
        testing_support::deleteMachineTree(RegistryView::native, modify.registration.path());
    }
    const auto setup = testing_support::readStandInRecords(modify.setupRecord);
    ASSERT_FALSE(setup.empty());
    EXPECT_NE(setup.back().parameters.find(L"-modify true -flroot \"" + root + L"\""), std::wstring::npos)
        << narrow(setup.back().parameters);
    // The installer-driven modes leave the licence to the runtime's installer.
    EXPECT_FALSE(testing_support::exists(launcher.prefs + L"\\runtime\\accept.dat"));
    const auto apps = launcher.appRecords();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_NE(apps[0].commandLine.find(root + L"\\bin\\win64\\tamrixapplication.exe"), std::wstring::npos);
}

TEST(LaunchInstaller, SValueAndAutomodifyReachTheModifyRunsInstallerOnly) {
    struct Case {
        const char* what;
        std::vector<std::wstring> options;
        // What stands between the installation root and "-runtimeapp".
        std::wstring passed;
    };
    const Case cases[] = {
        {"both: the value wins", {L"-s", L"quiet.ini", L"-automodify"}, L" -s \"quiet.ini\""},
        {"-automodify alone", {L"-automodify"}, L" -Dtx.automodify=on"},
        {"neither", {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModifyLaunch modify("7.5.0.3");
        Launcher& launcher = modify.launcher;
        const std::wstring& root = modify.root;
        const ScopedEnvironmentVariable exit(L"TAMRIX_SETUP_EXIT", nullptr);
        const ScopedEnvironmentVariable version(L"TAMRIX_SETUP_REGISTER_VERSION", L"7.5.0.3");
        const ScopedEnvironmentVariable registered(L"TAMRIX_SETUP_REGISTER_ROOT", root.c_str());

        std::vector<std::wstring> arguments = {L"-terrorGui", L"off", L"-runtimepath", root};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const LaunchResult result = launcher.run(arguments);
        ASSERT_FALSE(result.timedOut);
        ASSERT_EQ(result.exitCode, 0u);
        const auto setup = testing_support::readStandInRecords(modify.setupRecord);
        ASSERT_EQ(setup.size(), 1u);
        const std::wstring quotedRoot = L"\"" + root + L"\"";
        EXPECT_EQ(setup[0].parameters,
                  L"-modify true -flroot " + quotedRoot + c.passed +
                      L" -runtimeapp true -Dtx.runtimeinstallerapplication=\"Launch Test\""
                      L" -Dtx.runtimeinstallerexefolder=\"" + launcher.dir.path() +
                      L"\" -Dtx.runtimeinstallerruntimetype=\"embeddedinstaller\" -Dtx.runtimeinstallerbw=\"ProductA\""
                      L" -Dtx.updateroot=" + quotedRoot);
        const auto apps = testing_support::waitForStandInRecords(launcher.appRecord, 1);
        ASSERT_EQ(apps.size(), 1u);
        for (const std::wstring& option : c.options) {
            EXPECT_EQ(std::find(apps[0].args.begin(), apps[0].args.end(), option), apps[0].args.end())
                << "not for the application: " << narrow(option);
        }
    }
}

TEST(LaunchInstaller, NothingToInstallAndNoProductsRequestedRunsNoInstaller) {
    const ScopedEnvironmentVariable exit(L"TAMRIX_SETUP_EXIT", nullptr);
    struct Case {
        const char* what;
        std::vector<std::string> sets;
    };
    const Case cases[] = {
        {"no sets", {}},
        // Only the installer's own archives pending: nothing for it to install.
        {"the installer's three archives", {"runtime_ext_cad_win64", "runtime_installer_base", "runtime_ext_win64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launcher launcher("7.5.0.2");
        launcher.info.mode = "embeddedinstaller";
        launcher.info.sets = c.sets;
        launcher.writePayload(launcher.standardPayload());
        const std::wstring root = installedRuntime(launcher);
        const std::wstring setupRecord = launcher.dir / L"setup.record";
        const ScopedEnvironmentVariable record(L"TAMRIX_SETUP_RECORD", setupRecord.c_str());

        const LaunchResult result = launcher.run({L"-terrorGui", L"off", L"-runtimepath", root});
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0u);
        const auto apps = testing_support::waitForStandInRecords(launcher.appRecord, 1);
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_NE(apps[0].commandLine.find(root + L"\\bin\\win64\\tamrixapplication.exe"), std::wstring::npos);
        EXPECT_TRUE(testing_support::readStandInRecords(setupRecord).empty()) << "setup.exe ran";
    }
}
