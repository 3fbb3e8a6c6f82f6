// The launcher as its own process with windows off: the plain embedded first and second run,
// the ends of a run and what each leaves on disk, compact mode, the default preferences folder,
// two launchers on one lock.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <map>
#include <thread>

#include "core/file_helpers.h"
#include "core/temp_folder.h"
#include "core/unique_handles.h"
#include "support/file_io.h"
#include "support/folder_access.h"
#include "support/launch_fixture.h"
#include "support/message_box_watcher.h"
#include "support/stand_in_records.h"
#include "support/temp_dir.h"
#include "support/tree_listing.h"
#include "support/window_driver.h"

using namespace launch_test;
using testing_support::TarEntry;

namespace {

const std::wstring windowsOff[] = {L"-terrorGui", L"off"};

std::vector<std::wstring> offPlus(std::vector<std::wstring> more) {
    std::vector<std::wstring> args(std::begin(windowsOff), std::end(windowsOff));
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<TarEntry> without(std::vector<TarEntry> entries, const std::string& name) {
    std::erase_if(entries, [&](const TarEntry& e) { return e.name == name; });
    return entries;
}

}  // namespace

TEST(LaunchRun, PlainEmbeddedFirstRunUnpacksAndStartsTheApplicationSecondRunOnlyStarts) {
    Launcher launcher("7.2.0.1-first-run");
    launcher.info.userPluginArchive = "plugins.zip";
    launcher.writePayload(launcher.standardPayload());
    const std::wstring apps = launcher.apps;

    const LaunchResult first =
        launcher.run(offPlus({L"alpha", L"-vm", L"vmopt", L"beta", L"-3drend", L"gl"}));
    ASSERT_FALSE(first.timedOut);
    ASSERT_EQ(first.exitCode, 0u);

    const std::wstring root = launcher.runtimeRoot();
    EXPECT_TRUE(isFile(root + L"\\bin\\win64\\tamrixapplication.exe"));
    EXPECT_TRUE(isFile(root + L"\\data\\extras\\readme.txt"));
    EXPECT_TRUE(isFile(root + L"\\data\\runtime\\core.isa"));
    EXPECT_EQ(readText(root + L"\\uninstall\\isl\\isl.dat"), "core\r\nextras\r\n");
    EXPECT_EQ(readText(root + L"\\bin\\win64\\tamrix.ini"),
              "# Runtime Updated\r\n-Xmx2g\r\n-Dtx.other=1\r\n-Xverify:none\r\n-Dtx.javasecurity=off\r\n\r\n");
    EXPECT_FALSE(testing_support::exists(root + L"\\lockfile")) << "the lock is released after the start";

    const std::wstring app = apps + L"\\applicationfolder_" + std::to_wstring(first.processId);
    EXPECT_TRUE(isFile(app + L"\\sample.zqm"));
    EXPECT_FALSE(testing_support::exists(app + L"\\model.zqm"));
    EXPECT_TRUE(isFile(app + L"\\splash.dll"));
    EXPECT_TRUE(isFile(app + L"\\tmp_archvie\\plugins.zip"));

    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    const std::wstring expected = L"-run \"" + app + L"\\sample.zqm\" -Dtx.runtimeexec=\"" + launcher.exe +
                                  L"\" -Dtx.runtimemode=on -Dtx.runtimelocale=de -Dtx.userplugins=\"" + app +
                                  L"\\tmp_archvie\" alpha beta -3drend gl -prefsdir " + launcher.prefs +
                                  L" -vm \"vmopt\"";
    EXPECT_EQ(testing_support::splitAtBlanks(records[0].parameters), testing_support::splitAtBlanks(expected));

    const std::string copiedLog = readText(app + L"\\runtimelog.log");
    EXPECT_TRUE(contains(copiedLog, "Version started is: 7.2.0.1-first-run"));
    EXPECT_TRUE(contains(copiedLog, "Extracting runtime from"));
    EXPECT_TRUE(contains(copiedLog, "Started subprocess tamrixapplication.exe."));
    const std::wstring setup = setupFolderNamedIn(app + L"\\runtimelog.log");
    ASSERT_FALSE(setup.empty());
    EXPECT_FALSE(testing_support::exists(setup));
    EXPECT_FALSE(testing_support::exists(launcher.logFile(first.processId)));

    const LaunchResult second = launcher.run(offPlus({}));
    ASSERT_EQ(second.exitCode, 0u);
    EXPECT_EQ(testing_support::waitForStandInRecords(launcher.appRecord, 2).size(), 2u);
    EXPECT_EQ(readText(root + L"\\uninstall\\isl\\isl.dat"), "core\r\nextras\r\n");
    const std::string secondLog =
        readText(apps + L"\\applicationfolder_" + std::to_wstring(second.processId) + L"\\runtimelog.log");
    EXPECT_TRUE(contains(secondLog, "Started subprocess tamrixapplication.exe."));
    EXPECT_FALSE(contains(secondLog, "Extracting runtime from")) << secondLog;
}

TEST(LaunchRun, PayloadInsideTheLauncherFileRunsTheSameWay) {
    const std::wstring parent = L"C:\\tamrix_launch_tests\\embedded";
    makeFreshFolder(parent);
    Launcher launcher("unused");
    ASSERT_TRUE(CopyFileW(launchFile(L"launch_embedded.exe").c_str(), launcher.exe.c_str(), FALSE));
    DeleteFileW((launcher.prefs + L"\\tamrix.prefs").c_str());

    const LaunchResult result = launcher.run(offPlus({}));
    ASSERT_EQ(result.exitCode, 0u);
    const std::wstring root = parent + L"\\7.1.0.100-embedded";
    EXPECT_EQ(readText(root + L"\\uninstall\\isl\\isl.dat"), "core\r\nextras\r\n");
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args.at(0), L"-run");
    // Without an application-folder setting the files stay in the setup folder, and so does it.
    const std::wstring model = records[0].args.at(1);
    const std::wstring setup = model.substr(0, model.rfind(L'\\'));
    EXPECT_EQ(model, setup + L"\\sample.zqm");
    EXPECT_EQ(setupFolderNamedIn(setup + L"\\runtimelog.log"), setup);
    EXPECT_TRUE(isFile(setup + L"\\runtimelog.log"));
    EXPECT_FALSE(testing_support::exists(setup + L"\\version.info"));
    EXPECT_FALSE(testing_support::exists(launcher.logFile(result.processId)));
    testing_support::removeTree(parent);
    testing_support::removeTree(setup);
}

TEST(LaunchRun, TmpdirMakesTheSetupFolderTheApplicationFolder) {
    Launcher launcher("7.2.0.2-tmpdir");
    launcher.writePayload(launcher.standardPayload());
    const std::wstring tmp = launcher.dir / L"tmp";
    CreateDirectoryW(tmp.c_str(), nullptr);

    const LaunchResult result = launcher.run(offPlus({L"-tmpdir", tmp}));
    ASSERT_EQ(result.exitCode, 0u);
    const std::wstring setup = tmp + L"\\runtimesetup_" + std::to_wstring(result.processId);
    EXPECT_TRUE(isFile(setup + L"\\runtimelog.log"));
    EXPECT_TRUE(isFile(setup + L"\\sample.zqm"));
    EXPECT_FALSE(testing_support::exists(setup + L"\\version.info"));
    EXPECT_FALSE(testing_support::exists(tmp + L"\\runtimesetup_" + std::to_wstring(result.processId) + L".log"));
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    // "-tmpdir" reaches the application again, before the re-appended "-prefsdir".
    const auto& args = records[0].args;
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(std::vector<std::wstring>(args.end() - 4, args.end()),
              (std::vector<std::wstring>{L"-tmpdir", tmp, L"-prefsdir", launcher.prefs}));
}

TEST(LaunchRun, ArgumentsWithBlanksOrEmptyReachTheApplicationWhole) {
    Launcher launcher("7.2.0.2-blanks");
    launcher.writePayload(launcher.standardPayload());
    launcher.prefs = launcher.dir / L"some user\\prefs";
    CreateDirectoryW((launcher.dir / L"some user").c_str(), nullptr);
    writeAppFolderPrefs(launcher.prefs, launcher.apps);

    // Quoted as a person types them; the launcher's own splitting knows no escapes, so the
    // last one ends in a backslash.
    const LaunchResult result = launcher.start(offPlus({L"-prefsdir", L"\"" + launcher.prefs + L"\"", L"\"a b\"",
                                                        L"\"\"", L"\"C:\\some dir\\\"", L"-vm", L"vmopt"}),
                                               false);
    ASSERT_TRUE(result.started);
    ASSERT_EQ(launcher.wait().exitCode, 0u);
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    const auto& args = records[0].args;
    ASSERT_GE(args.size(), 7u);
    EXPECT_EQ(std::vector<std::wstring>(args.end() - 7, args.end()),
              (std::vector<std::wstring>{L"a b", L"", L"C:\\some dir\\", L"-prefsdir", launcher.prefs, L"-vm", L"vmopt"}));
    EXPECT_EQ(args.at(1).rfind(launcher.apps + L"\\applicationfolder_", 0), 0u)
        << "the preferences were read from the folder with a blank";
}

TEST(LaunchRun, SetupFolderWithASuffixKeepsTheLogsNameWithout) {
    struct Case {
        const char* what;
        bool withInfo;
        unsigned long exitCode;
    };
    for (const Case& c : {Case{"success", true, 0}, Case{"reported failure", false, 4}}) {
        SCOPED_TRACE(c.what);
        Launcher launcher("7.2.0.9-suffix");
        std::vector<TarEntry> payload = launcher.standardPayload();
        launcher.writePayload(c.withInfo ? payload : without(payload, "version.info"));
        const std::wstring tmp = launcher.dir / L"tmp";
        CreateDirectoryW(tmp.c_str(), nullptr);
        // The plain name is taken, as by an earlier process of the same id.
        std::wstring taken;
        launcher.start(offPlus({L"-tmpdir", tmp}), true, [&](DWORD processId) {
            taken = tmp + L"\\runtimesetup_" + std::to_wstring(processId);
            CreateDirectoryW(taken.c_str(), nullptr);
            testing_support::writeBytes(taken + L"\\earlier.txt", "left by an earlier run");
        });
        const LaunchResult result = launcher.wait();
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.exitCode);

        const std::wstring setup = taken + L"_1";
        EXPECT_EQ(readText(taken + L"\\earlier.txt"), "left by an earlier run");
        EXPECT_FALSE(testing_support::exists(setup + L".log"));
        if (c.withInfo) {
            // The log went after its copy into the application folder, here the setup folder.
            EXPECT_EQ(setupFolderNamedIn(setup + L"\\runtimelog.log"), setup);
            EXPECT_FALSE(testing_support::exists(taken + L".log"));
        } else {
            EXPECT_EQ(setupFolderNamedIn(taken + L".log"), setup);
            EXPECT_TRUE(contains(readText(taken + L".log"), "EXIT FAILURE: version.info could not be found"));
            EXPECT_FALSE(testing_support::exists(setup));
        }
    }
}

TEST(LaunchRun, RuntimeFolderThatIsAFileIsAReportedError) {
    Launcher launcher("7.2.0.10-file");
    const std::wstring file = launcher.dir / L"runtimes.txt";
    testing_support::writeBytes(file, "not a folder");
    launcher.info.defaultParent = narrow(file);
    launcher.writePayload(launcher.standardPayload());
    const LaunchResult result = launcher.run(offPlus({}));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 4u);
    const std::string log = readText(launcher.logFile(result.processId));
    EXPECT_TRUE(contains(log, "EXIT FAILURE: The provided path is a file.\r\n")) << log;
    EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
    EXPECT_EQ(readText(file), "not a folder");
    EXPECT_EQ(launcher.applicationStarts(), 0u);
    DeleteFileW(launcher.logFile(result.processId).c_str());
}

TEST(LaunchRun, SetupFolderThatCannotBeMadeEndsWithFourWithoutALogAndTouchesNothing) {
    struct Case {
        const char* what;
        bool namesTaken;
    };
    for (const Case& c : {Case{"all 25 names taken", true}, Case{"a parent that cannot be made", false}}) {
        SCOPED_TRACE(c.what);
        Launcher launcher("7.2.0.3-no-setup");
        launcher.writePayload(launcher.standardPayload());
        // Below Z:\proc no folder can be made, not even by root.
        const std::wstring tmp = c.namesTaken ? launcher.dir / L"tmp" : L"Z:\\proc\\tamrix_no_such_place";
        std::map<std::wstring, std::string> before;
        const LaunchResult started = launcher.start(offPlus({L"-tmpdir", tmp}), true, [&](DWORD processId) {
            if (c.namesTaken) {
                // As by earlier processes of the same id: folders with a file in them, and one
                // name taken by a file.
                const std::wstring name = tmp + L"\\runtimesetup_" + std::to_wstring(processId);
                CreateDirectoryW(tmp.c_str(), nullptr);
                for (int i = 0; i < 24; ++i) {
                    const std::wstring folder = i == 0 ? name : name + L"_" + std::to_wstring(i);
                    CreateDirectoryW(folder.c_str(), nullptr);
                    testing_support::writeBytes(folder + L"\\earlier.txt", "left by an earlier run");
                }
                testing_support::writeBytes(name + L"_24", "a file of that name");
            }
            before = testing_support::listTree(tmp);
        });
        ASSERT_TRUE(started.started);
        ASSERT_EQ(before.size(), c.namesTaken ? 49u : 0u);
        testing_support::MessageBoxWatcher boxes(started.processId);
        const LaunchResult result = launcher.wait();
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 4u);
        EXPECT_EQ(testing_support::listTree(tmp), before) << "tmpParent is left as it was, without a log";
        EXPECT_FALSE(testing_support::exists(tmp + L"\\runtimesetup_" + std::to_wstring(result.processId) + L".log"));
        EXPECT_FALSE(testing_support::exists(launcher.logFile(result.processId)));
        EXPECT_TRUE(boxes.boxes().empty()) << "windows off: no box";
        EXPECT_EQ(launcher.applicationStarts(), 0u);
    }
}

TEST(LaunchRun, SetupFolderAndLogInTheSharedTempFolderLetInOnlyTheUser) {
    Launcher launcher("7.2.0.3-shared-temp");
    launcher.writePayload(launcher.standardPayload());
    // Without an application-folder setting the setup folder is the application folder and stays.
    DeleteFileW((launcher.prefs + L"\\tamrix.prefs").c_str());
    // A temporary folder that is not pure ASCII and has no short form (it does not exist yet)
    // sends both below the drive's "\temp\".
    const testing_support::TempDir dir;
    const testing_support::ScopedEnvironmentVariable tmp(L"TMP", (dir / L"T\u00e9mp").c_str());
    const testing_support::ScopedEnvironmentVariable temp(L"TEMP", (dir / L"T\u00e9mp").c_str());
    ASSERT_EQ(safeTempPath(), L"C:\\temp\\");

    ASSERT_EQ(launcher.run(offPlus({})).exitCode, 0u);
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    const std::wstring model = records[0].args.at(1);
    const std::wstring setup = model.substr(0, model.rfind(L'\\'));
    EXPECT_EQ(setup.rfind(L"C:\\temp\\\\runtimesetup_", 0), 0u) << narrow(setup);
    testing_support::expectOnlyTheOwnerLetIn(setup);
    testing_support::removeTree(setup);

    // A failed run keeps its log.
    launcher.writePayload(without(launcher.standardPayload(), "version.info"));
    const LaunchResult failed = launcher.run(offPlus({}));
    EXPECT_EQ(failed.exitCode, 4u);
    ASSERT_TRUE(isFile(launcher.logFile(failed.processId)));
    testing_support::expectOnlyTheOwnerLetIn(launcher.logFile(failed.processId));
    DeleteFileW(launcher.logFile(failed.processId).c_str());
}

TEST(LaunchRun, NonAsciiTempThatHasAnAsciiShortFormHoldsTheSetupFolder) {
    Launcher launcher("7.2.0.3-short-temp");
    launcher.writePayload(launcher.standardPayload());
    // Without an application-folder setting the setup folder is the application folder and stays.
    DeleteFileW((launcher.prefs + L"\\tamrix.prefs").c_str());
    testing_support::TempDir dir;
    const std::wstring userTemp = dir / L"J\u00f6s\u00e9";
    ASSERT_TRUE(CreateDirectoryW(userTemp.c_str(), nullptr));
    const testing_support::ScopedEnvironmentVariable tmp(L"TMP", userTemp.c_str());
    const testing_support::ScopedEnvironmentVariable temp(L"TEMP", userTemp.c_str());

    ASSERT_EQ(launcher.run(offPlus({})).exitCode, 0u);
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    const std::wstring model = records[0].args.at(1);
    const std::wstring setup = model.substr(0, model.rfind(L'\\'));
    wchar_t longForm[MAX_PATH] = {};
    ASSERT_GT(GetLongPathNameW(setup.c_str(), longForm, MAX_PATH), 0u) << narrow(setup);
    EXPECT_EQ(parentDirectory(longForm), userTemp + L"\\") << narrow(setup);
    testing_support::removeTree(setup);
}

TEST(LaunchRun, ReportedFailureRemovesTheSetupFolderAndKeepsTheLog) {
    Launcher launcher("7.2.0.4-no-info");
    launcher.writePayload(without(launcher.standardPayload(), "version.info"));
    const LaunchResult result = launcher.run(offPlus({}));
    EXPECT_EQ(result.exitCode, 4u);
    EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
    const std::string log = readText(launcher.logFile(result.processId));
    EXPECT_TRUE(contains(log, "EXIT FAILURE: version.info could not be found in payload.")) << log;
    DeleteFileW(launcher.logFile(result.processId).c_str());
}

TEST(LaunchRun, InformationFileFaultsAreClearReportedErrors) {
    struct Case {
        const char* name;
        std::string info;
        const char* logged;
        const char* lists = "0\n0\n";
    };
    const std::string tail = "\nLaunchTests\n\nApp\nsample.zqm\n\n\n\n\n\n\n";
    const Case cases[] = {
        {"version climbing out", "..", "EXIT FAILURE: The runtime version in version.info is not a valid folder name"},
        {"version with separator", "..\\..\\evil", "not a valid folder name"},
        {"empty version", "", "not a valid folder name"},
        {"version with colon", "C:x", "not a valid folder name"},
        {"version with a trailing dot", "7.2.0.5.", "not a valid folder name"},
        {"device name as version", "NUL.7", "not a valid folder name"},
        {"count not a number", "7.2.0.5-count", "EXIT FAILURE: Invalid count line in version.info: \"many\"",
         "many\n0\n"},
        {"count past the end", "7.2.0.5-count",
         "EXIT FAILURE: Invalid count line in version.info: \"2000000000\" (the file ends after 1 of 2000000000 names)",
         "0\n2000000000\nonly\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launcher launcher("unused");
        std::string info = c.info + tail + launcher.info.defaultParent + "\n" + c.lists;
        std::vector<TarEntry> payload = launcher.standardPayload();
        payload[0].data = info;
        launcher.writePayload(payload);
        const LaunchResult result = launcher.run(offPlus({}));
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 4u);
        const std::string log = readText(launcher.logFile(result.processId));
        EXPECT_TRUE(contains(log, c.logged)) << log;
        EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
        EXPECT_EQ(launcher.applicationStarts(), 0u);
        DeleteFileW(launcher.logFile(result.processId).c_str());
    }
}

TEST(LaunchRun, InformationFileThatCannotBeReadIsAReportedError) {
    // A folder of that name passes the driver's existence test but cannot be read as a file.
    Launcher launcher("7.2.0.5-unreadable");
    std::vector<TarEntry> payload = without(launcher.standardPayload(), "version.info");
    payload.push_back({"version.info/", ""});
    launcher.writePayload(payload);
    const LaunchResult result = launcher.run(offPlus({}));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 4u);
    EXPECT_TRUE(contains(readText(launcher.logFile(result.processId)), "EXIT FAILURE: version.info could not be read."));
    EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
    DeleteFileW(launcher.logFile(result.processId).c_str());
}

TEST(LaunchRun, CorruptArchiveOnTheWorkerEndsWithFourKeepsTheLockFileAndStartsNothing) {
    Launcher launcher("7.2.0.6-corrupt");
    std::vector<TarEntry> payload = launcher.standardPayload();
    for (TarEntry& entry : payload) {
        if (entry.name == "extras.isa") entry.data = "this is no xz stream at all";
    }
    launcher.writePayload(payload);
    const LaunchResult result = launcher.run(offPlus({}));
    EXPECT_EQ(result.exitCode, 4u);
    EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
    EXPECT_TRUE(testing_support::exists(launcher.runtimeRoot() + L"\\lockfile"));
    EXPECT_FALSE(testing_support::exists(launcher.runtimeRoot() + L"\\uninstall\\isl\\isl.dat"));
    EXPECT_TRUE(contains(readText(launcher.logFile(result.processId)), "EXIT FAILURE: "));
    EXPECT_EQ(launcher.applicationStarts(), 0u);
    DeleteFileW(launcher.logFile(result.processId).c_str());
}

TEST(LaunchRun, CompactModeUsesTheFolderAFullLauncherRemembered) {
    Launcher full("7.2.0.7-compact");
    full.writePayload(full.standardPayload());
    ASSERT_EQ(full.run(offPlus({})).exitCode, 0u);

    // Same user (prefs) and version; the compact launcher carries no archives.
    Launcher compact("7.2.0.7-compact");
    compact.prefs = full.prefs;
    compact.appRecord = full.appRecord;
    compact.info.mode = "compact";
    compact.info.defaultParent = "C:\\nowhere";
    std::vector<TarEntry> payload = without(without(compact.standardPayload(), "core.isa"), "extras.isa");
    compact.writePayload(payload);
    // A compact run takes no lock on the runtime folder: held here for the whole run, it would
    // keep a launcher that tries to take it waiting.
    tamrix::UniqueFile held(CreateFileW((full.runtimeRoot() + L"\\lockfile").c_str(), GENERIC_READ | GENERIC_WRITE,
                                        0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
    ASSERT_TRUE(held);
    LaunchResult result;
    {
        testing_support::ForbiddenWindow question(compact.start(offPlus({})).processId, L"Runtime Location");
        result = compact.wait(30000);
        EXPECT_FALSE(question.seen()) << "compact mode with a remembered folder asks nothing";
    }
    held.reset();
    ASSERT_FALSE(result.timedOut) << "the compact run waited for the runtime folder's lock";
    ASSERT_EQ(result.exitCode, 0u);
    const auto records = testing_support::waitForStandInRecords(full.appRecord, 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].program, L"tamrixapplication.exe");

    // A compact launcher whose sets are not all in that runtime cannot use it.
    compact.info.sets = {"core", "extras", "more"};
    payload[0].data = compact.info.text();
    compact.writePayload(payload);
    const LaunchResult incomplete = compact.run(offPlus({}), 60000);
    EXPECT_EQ(incomplete.exitCode, 4u);
    EXPECT_TRUE(contains(readText(compact.logFile(incomplete.processId)),
                         "EXIT FAILURE: The specified runtime does not have all components installed. Please "
                         "install the full runtime."));
    DeleteFileW(compact.logFile(incomplete.processId).c_str());
}

TEST(LaunchRun, WithoutPrefsdirTheStateFilesGoBelowTheShortProfileFolder) {
    Launcher launcher("7.2.0.11-default-prefs");
    // A name of this run alone, so that no other preferences folder is touched.
    launcher.info.prefsName = "LaunchTests_" + std::to_string(GetCurrentProcessId());
    launcher.writePayload(launcher.standardPayload());
    wchar_t profile[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile), S_OK);
    wchar_t shortProfile[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(profile, shortProfile, MAX_PATH), 0u);
    const std::wstring tamrixFolder = std::wstring(shortProfile) + L"\\.tamrix";
    const std::wstring prefs = tamrixFolder + L"\\" + wide(launcher.info.prefsName);
    const auto removePrefs = [&] {
        testing_support::removeTree(prefs);
        RemoveDirectoryW(tamrixFolder.c_str());  // only when no other name is in it
    };
    removePrefs();
    const tamrix::ScopeExit cleanup(removePrefs);

    ASSERT_TRUE(launcher.start(offPlus({}), false).started);
    ASSERT_EQ(launcher.wait().exitCode, 0u);
    EXPECT_EQ(readText(prefs + L"\\runtime\\accept.dat"), launcher.info.version + "\r\n");
    EXPECT_EQ(readText(prefs + L"\\runtime\\compactPath.ini"),
              launcher.info.version + "=" + launcher.info.defaultParent + "\r\n");
    // No "tamrix.prefs" there: the setup folder is the application folder and stays.
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    const std::wstring model = records[0].args.at(1);
    testing_support::removeTree(model.substr(0, model.rfind(L'\\')));
}

TEST(LaunchRun, TwoLaunchersOfOneRuntimeUnpackItOnceOneWaitingOnTheLock) {
    Launcher a("7.2.0.8-together");
    a.writePayload(a.standardPayload());
    Launcher b("7.2.0.8-together");
    b.parent = a.parent;
    b.info.defaultParent = a.info.defaultParent;
    b.appRecord = a.appRecord;
    b.writePayload(b.standardPayload());

    // Both start while the root is held, so both must wait for it; once it is free the
    // first to take it unpacks, and the other waits for that one.
    const std::wstring root = a.runtimeRoot();
    HeldLock held(root);
    ASSERT_TRUE(held.held());
    const LaunchResult startA = a.start(offPlus({}));
    const LaunchResult startB = b.start(offPlus({}));
    ASSERT_TRUE(startA.started && startB.started);
    EXPECT_TRUE(testing_support::waitUntil([&] { return !processWindows(startA.processId).empty(); }, 30000))
        << "a waiting launcher shows its progress window";
    EXPECT_TRUE(testing_support::waitUntil([&] { return !processWindows(startB.processId).empty(); }, 30000));
    held.release();

    EXPECT_EQ(a.wait().exitCode, 0u);
    EXPECT_EQ(b.wait().exitCode, 0u);
    EXPECT_EQ(readText(root + L"\\uninstall\\isl\\isl.dat"), "core\r\nextras\r\n");
    EXPECT_EQ(testing_support::waitForStandInRecords(a.appRecord, 2).size(), 2u);
}

TEST(LaunchRun, ALauncherWaitingForTheLockKeepsAnsweringItsWindow) {
    Launcher launcher("7.2.0.9-answering");
    launcher.writePayload(launcher.standardPayload());
    HeldLock other(launcher.runtimeRoot());
    ASSERT_TRUE(other.held());

    const LaunchResult started = launcher.start(offPlus({}));
    // Found without asking it anything: its only window, the progress window.
    HWND progress = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        const std::vector<HWND> windows = processWindows(started.processId);
        if (!windows.empty()) progress = windows.front();
        return progress != nullptr;
    }, 30000));
    // Windows calls a window hung after five seconds without an answer; Alt+F4 in the
    // meantime must not end the run either.
    testing_support::pressAltF4(progress);
    const ULONGLONG end = GetTickCount64() + 7000;
    int calls = 0, answered = 0, hung = 0;
    while (GetTickCount64() < end) {
        DWORD_PTR result = 0;
        ++calls;
        if (SendMessageTimeoutW(progress, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0) ++answered;
        if (IsHungAppWindow(progress)) ++hung;
        Sleep(500);
    }
    EXPECT_EQ(answered, calls);
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(testing_support::windowText(progress), L"Initializing Application");
    EXPECT_TRUE(stillRunning(started.processId, 0));
    EXPECT_TRUE(launcher.appRecords().empty()) << "the lock is still held";

    other.release();
    EXPECT_EQ(launcher.wait().exitCode, 0u);
    EXPECT_EQ(testing_support::waitForStandInRecords(launcher.appRecord, 1).size(), 1u);
}

TEST(LaunchRun, PayloadNamesThatReachOutsideTheirFolderEndTheRunBeforeAnythingIsWritten) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::function<void(InfoLines&)> edit;
        const char* logged;
    };
    // The launcher's folder is two levels above both the runtime root and the application
    // folder; its "stage" holds a file of the user's.
    const Case cases[] = {
        // The set's archive was read from the root's "stage" (planted below, as an earlier set
        // could have put it there) and its ".tar", cut at the NUL, written over the user's file.
        {"install set", [](InfoLines& info) { info.sets = {"..\\..\\stage\\evil.exe\0"s}; },
         "EXIT FAILURE: An install set name in version.info is not a valid file name: \"..\\..\\stage\\evil.exe"},
        // The model document was moved there and the application started with it.
        {"model", [](InfoLines& info) { info.modelFileName = "..\\..\\stage\\moved.exe"; },
         "EXIT FAILURE: The model file name in version.info is not a valid file name: "
         "\"..\\..\\stage\\moved.exe\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launcher launcher("7.2.0.11-names");
        c.edit(launcher.info);
        launcher.writePayload(launcher.standardPayload());
        const std::wstring stage = launcher.dir / L"stage";
        CreateDirectoryW(stage.c_str(), nullptr);
        testing_support::writeBytes(stage + L"\\evil.exe", "the user's own file");
        const std::wstring root = launcher.runtimeRoot();
        CreateDirectoryW(root.c_str(), nullptr);
        CreateDirectoryW((root + L"\\stage").c_str(), nullptr);
        testing_support::writeBytes(root + L"\\stage\\evil.exe", readText(launchFile(L"isa\\core.isa")));

        const LaunchResult result = launcher.run(offPlus({}));
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 4u);
        const std::string log = readText(launcher.logFile(result.processId));
        EXPECT_TRUE(contains(log, c.logged)) << log;
        EXPECT_EQ(readText(stage + L"\\evil.exe"), "the user's own file");
        EXPECT_FALSE(testing_support::exists(stage + L"\\moved.exe"));
        EXPECT_FALSE(testing_support::exists(root + L"\\lockfile")) << "the runtime root was not taken";
        EXPECT_FALSE(testing_support::exists(launcher.prefs + L"\\runtime")) << "no licence, no remembered folder";
        EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
        EXPECT_TRUE(launcher.appRecords().empty());
        DeleteFileW(launcher.logFile(result.processId).c_str());
    }
}

TEST(LaunchRun, VmValueWithATrailingBackslashOrAnInnerQuoteReachesTheApplicationAsGiven) {
    Launcher launcher("7.2.0.12-vm");
    launcher.writePayload(launcher.standardPayload());
    // Typed as a person types them (the launcher's own splitting knows no escapes), and received.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"\"C:\\Program Files\\Java\\jre\\\"", L"C:\\Program Files\\Java\\jre\\"},
        {L"-Dtx.q=\"a\"", L"-Dtx.q=\"a\""},
    };
    std::size_t runs = 0;
    for (const auto& [typed, received] : cases) {
        SCOPED_TRACE(narrow(typed));
        ASSERT_EQ(launcher.run(offPlus({L"-vm", typed, L"last"})).exitCode, 0u);
        const auto records = testing_support::waitForStandInRecords(launcher.appRecord, ++runs);
        ASSERT_EQ(records.size(), runs);
        const auto& args = records.back().args;
        ASSERT_GE(args.size(), 5u);
        EXPECT_EQ(std::vector<std::wstring>(args.end() - 5, args.end()),
                  (std::vector<std::wstring>{L"last", L"-prefsdir", launcher.prefs, L"-vm", received}));
    }
}
