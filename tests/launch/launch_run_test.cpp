// The launcher as its own process with windows off: the plain embedded first and second run,
// the ends of a run and what each leaves on disk, compact mode, two launchers on one lock.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "core/win_handles.h"
#include "launch_fixture.h"
#include "support/file_io.h"
#include "support/stand_in_records.h"
#include "support/window_driver.h"

using namespace launch_test;
using testing_support::TarEntry;

namespace {

const std::wstring windowsOff[] = {L"-terrorGui", L"off"};

// The two windows-off arguments come first, so offPlus({}) is exactly "-terrorGui off" and a
// test's own arguments keep their order behind them.
std::vector<std::wstring> offPlus(std::vector<std::wstring> more) {
    std::vector<std::wstring> args(std::begin(windowsOff), std::end(windowsOff));
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Works on its own copy and keeps the order of the rest, so version.info is still entry 0 after an
// archive is taken out. A name that matches nothing leaves the list as it was.
std::vector<TarEntry> without(std::vector<TarEntry> entries, const std::string& name) {
    std::erase_if(entries, [&](const TarEntry& e) { return e.name == name; });
    return entries;
}

}  // namespace

TEST(LaunchRun, PlainEmbeddedFirstRunUnpacksAndStartsTheApplicationSecondRunOnlyStarts) {
    Launcher launcher("7.2.0.1-first-run");
    // Set before standardPayload(), which uses the name twice: as a line of version.info and as
    // the name of an extra archive entry.
    launcher.info.userPluginArchive = "plugins.zip";
    launcher.writePayload(launcher.standardPayload());
    const std::wstring apps = launcher.apps;

    // "-vm vmopt" stands between alpha and beta on purpose: the expected parameters have it at the
    // very end, while "-3drend gl" keeps its place after beta.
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

    // The application folder carries the launcher's process id, not the application's, so each run
    // has its own.
    const std::wstring app = apps + L"\\applicationfolder_" + std::to_wstring(first.processId);
    // The payload holds model.zqm, but the unpacked file takes the name from info.modelFileName,
    // so the original name must be gone.
    EXPECT_TRUE(isFile(app + L"\\sample.zqm"));
    EXPECT_FALSE(testing_support::exists(app + L"\\model.zqm"));
    EXPECT_TRUE(isFile(app + L"\\splash.dll"));
    // The folder name is spelled this way in the expected parameters below too; both must match
    // what the launcher creates.
    EXPECT_TRUE(isFile(app + L"\\tmp_archvie\\plugins.zip"));

    // The launcher ends without waiting for the application, so the record may appear a moment
    // after run() has returned.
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
    // The log in the temporary folder is gone after a successful run, so the setup folder's name
    // comes from the copy in the application folder. The name must not be empty, or the check that
    // the folder no longer exists would prove nothing.
    const std::wstring setup = setupFolderNamedIn(app + L"\\runtimelog.log");
    ASSERT_FALSE(setup.empty());
    EXPECT_FALSE(testing_support::exists(setup));
    EXPECT_FALSE(testing_support::exists(launcher.logFile(first.processId)));

    const LaunchResult second = launcher.run(offPlus({}));
    ASSERT_EQ(second.exitCode, 0u);
    // The record file grows across runs: one entry from the first run and one from this one.
    EXPECT_EQ(testing_support::waitForStandInRecords(launcher.appRecord, 2).size(), 2u);
    EXPECT_EQ(readText(root + L"\\uninstall\\isl\\isl.dat"), "core\r\nextras\r\n");
    const std::string secondLog =
        readText(apps + L"\\applicationfolder_" + std::to_wstring(second.processId) + L"\\runtimelog.log");
    EXPECT_TRUE(contains(secondLog, "Started subprocess tamrixapplication.exe."));
    EXPECT_FALSE(contains(secondLog, "Extracting runtime from")) << secondLog;
}

TEST(LaunchRun, PayloadInsideTheLauncherFileRunsTheSameWay) {
    const std::wstring parent = L"C:\\tamrix_launch_tests\\embedded";
    // A runtime left by an earlier test run would already count as installed, so the parent is
    // emptied first. It is then made again, one level per call, because a missing parent would
    // bring up a question.
    testing_support::removeTree(parent);
    CreateDirectoryW(L"C:\\tamrix_launch_tests", nullptr);
    CreateDirectoryW(parent.c_str(), nullptr);
    Launcher launcher("unused");
    ASSERT_TRUE(CopyFileW(launchFile(L"launch_embedded.exe").c_str(), launcher.exe.c_str(), FALSE));
    // The constructor wrote an application-folder setting; removing it is what makes the files
    // stay in the setup folder.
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
    // Cutting at the last backslash turns ...\runtimesetup_12\sample.zqm into ...\runtimesetup_12.
    // The folder is taken from the application's own argument and then compared with the one the
    // log names.
    const std::wstring setup = model.substr(0, model.rfind(L'\\'));
    EXPECT_EQ(model, setup + L"\\sample.zqm");
    EXPECT_EQ(setupFolderNamedIn(setup + L"\\runtimelog.log"), setup);
    EXPECT_TRUE(isFile(setup + L"\\runtimelog.log"));
    EXPECT_FALSE(testing_support::exists(setup + L"\\version.info"));
    EXPECT_FALSE(testing_support::exists(launcher.logFile(result.processId)));
    // Both folders lie outside the launcher's temporary folder, so its cleanup does not reach
    // them.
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
    // The tmp folder is new and empty, so no older folder can force a suffix and the plain name
    // can be expected.
    const std::wstring setup = tmp + L"\\runtimesetup_" + std::to_wstring(result.processId);
    EXPECT_TRUE(isFile(setup + L"\\runtimelog.log"));
    EXPECT_TRUE(isFile(setup + L"\\sample.zqm"));
    EXPECT_FALSE(testing_support::exists(setup + L"\\version.info"));
    // The log has moved into the setup folder; none may be left beside it.
    EXPECT_FALSE(testing_support::exists(tmp + L"\\runtimesetup_" + std::to_wstring(result.processId) + L".log"));
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    // "-tmpdir" reaches the application again, before the re-appended "-prefsdir".
    const auto& args = records[0].args;
    // Guards the end() - 4 below, which would be invalid for a shorter list.
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(std::vector<std::wstring>(args.end() - 4, args.end()),
              (std::vector<std::wstring>{L"-tmpdir", tmp, L"-prefsdir", launcher.prefs}));
}

TEST(LaunchRun, SetupFolderThatCannotBeMadeEndsWithFourAndCreatesNothing) {
    Launcher launcher("7.2.0.3-no-setup");
    launcher.writePayload(launcher.standardPayload());
    // The path must be one where no folder can be made; otherwise the launcher would carry on and
    // the exit code would differ.
    const LaunchResult result = launcher.run(offPlus({L"-tmpdir", L"Z:\\proc\\tamrix_no_such_place"}));
    EXPECT_EQ(result.exitCode, 4u);
    // The failure comes before the runtime is touched, so not even its root folder may exist.
    EXPECT_FALSE(testing_support::exists(launcher.runtimeRoot()));
    EXPECT_TRUE(launcher.appRecords().empty());
}

TEST(LaunchRun, ReportedFailureRemovesTheSetupFolderAndKeepsTheLog) {
    Launcher launcher("7.2.0.4-no-info");
    launcher.writePayload(without(launcher.standardPayload(), "version.info"));
    const LaunchResult result = launcher.run(offPlus({}));
    EXPECT_EQ(result.exitCode, 4u);
    // setupFolder() looks the name up in the log, so it is called while the log exists. The log
    // lies in the shared temporary folder and is deleted by the test at the end.
    EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
    const std::string log = readText(launcher.logFile(result.processId));
    EXPECT_TRUE(contains(log, "EXIT FAILURE: version.info could not be found in payload.")) << log;
    DeleteFileW(launcher.logFile(result.processId).c_str());
}

// Writes version.info by hand, because InfoLines::text() derives the counts from its lists and
// cannot produce a bad one. The version becomes a folder name below the runtime parent, so values
// such as ".." or "C:x", which would lead elsewhere, must be refused. Each case has its own
// launcher and therefore its own records.
TEST(LaunchRun, InformationFileFaultsAreClearReportedErrors) {
    struct Case {
        const char* name;
        std::string info;
        const char* logged;
    };
    // Starts with the line break that ends the version. Then come prefsName, an empty mode,
    // appName and modelFileName, and six empty lines from locale to folderPolicy. The default
    // parent, appended below, thus lands on the twelfth line, where it belongs.
    const std::string tail = "\nLaunchTests\n\nApp\nsample.zqm\n\n\n\n\n\n\n";
    const Case cases[] = {
        {"version climbing out", "..", "EXIT FAILURE: The runtime version in version.info is not a valid folder name"},
        {"version with separator", "..\\..\\evil", "not a valid folder name"},
        {"empty version", "", "not a valid folder name"},
        {"version with colon", "C:x", "not a valid folder name"},
        {"count not a number", "7.2.0.5-count", "EXIT FAILURE: Invalid count line in version.info: \"many\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launcher launcher("unused");
        std::string info = c.info + tail + launcher.info.defaultParent + "\n";
        // These are the two count lines, products first and sets second. The faulty case spoils
        // the first one; the others are valid and empty, so that the version is the sole fault.
        info += std::string(c.name) == "count not a number" ? "many\n0\n" : "0\n0\n";
        std::vector<TarEntry> payload = launcher.standardPayload();
        // Entry 0 is version.info, as standardPayload() puts it first.
        payload[0].data = info;
        launcher.writePayload(payload);
        const LaunchResult result = launcher.run(offPlus({}));
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 4u);
        const std::string log = readText(launcher.logFile(result.processId));
        EXPECT_TRUE(contains(log, c.logged)) << log;
        EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
        EXPECT_TRUE(launcher.appRecords().empty());
        DeleteFileW(launcher.logFile(result.processId).c_str());
    }
}

TEST(LaunchRun, InformationFileThatCannotBeReadIsAReportedError) {
    // A folder of that name passes the driver's existence test but cannot be read as a file.
    Launcher launcher("7.2.0.5-unreadable");
    std::vector<TarEntry> payload = without(launcher.standardPayload(), "version.info");
    // In a tar archive the trailing slash marks a folder, so unpacking makes a directory with the
    // file's name.
    payload.push_back({"version.info/", ""});
    launcher.writePayload(payload);
    const LaunchResult result = launcher.run(offPlus({}));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 4u);
    EXPECT_TRUE(contains(readText(launcher.logFile(result.processId)), "EXIT FAILURE: version.info could not be read."));
    EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
    DeleteFileW(launcher.logFile(result.processId).c_str());
}

// The core set stays intact and the extras set alone is broken. The lockfile left in the runtime
// root shows that the run had got as far as the lock, and the absent isl.dat that the set list was
// not written.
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
    // appRecords() reads at once without waiting, so an application started by mistake gets half a
    // second to record itself.
    Sleep(500);
    EXPECT_TRUE(launcher.appRecords().empty());
    DeleteFileW(launcher.logFile(result.processId).c_str());
}

// The full launcher runs first to install the runtime and have its folder remembered in the prefs.
// The compact one is declared later and so destroyed first, while the folders it borrows from the
// full one still exist.
TEST(LaunchRun, CompactModeUsesTheFolderAFullLauncherRemembered) {
    Launcher full("7.2.0.7-compact");
    full.writePayload(full.standardPayload());
    ASSERT_EQ(full.run(offPlus({})).exitCode, 0u);

    // Same user (prefs) and version; the compact launcher carries no archives.
    Launcher compact("7.2.0.7-compact");
    // start() passes prefs on the command line and appRecord through the environment, so both must
    // be replaced before the compact launcher starts.
    compact.prefs = full.prefs;
    compact.appRecord = full.appRecord;
    compact.info.mode = "compact";
    // A parent that holds no runtime: the run can succeed only through the remembered folder.
    compact.info.defaultParent = "C:\\nowhere";
    std::vector<TarEntry> payload = without(without(compact.standardPayload(), "core.isa"), "extras.isa");
    compact.writePayload(payload);
    // A compact run takes no lock on the runtime folder: held here for the whole run, it would
    // keep a launcher that tries to take it waiting.
    tamrix::UniqueFile held(CreateFileW((full.runtimeRoot() + L"\\lockfile").c_str(), GENERIC_READ | GENERIC_WRITE,
                                        0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
    // Also shows that the full launcher has let go of its lock, since the exclusive open would
    // fail otherwise.
    ASSERT_TRUE(held);
    LaunchResult result;
    {
        // The watcher lives for the whole wait, so a question that appears briefly is noticed too.
        testing_support::ForbiddenWindow question(compact.start(offPlus({})).processId, L"Runtime Location");
        // Shorter than the default, so a launcher stuck on the held lock shows up as a timeout
        // after 30 seconds.
        result = compact.wait(30000);
        EXPECT_FALSE(question.seen()) << "compact mode with a remembered folder asks nothing";
    }
    held.reset();
    ASSERT_FALSE(result.timedOut) << "the compact run waited for the runtime folder's lock";
    ASSERT_EQ(result.exitCode, 0u);
    // The record file is shared: entry 0 is the full launcher's start and entry 1 the compact
    // one's.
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

// Both launchers use one runtime root and one record file. The second is declared later, so it is
// destroyed, with its processes, before the folder it shares goes away.
TEST(LaunchRun, TwoLaunchersOfOneRuntimeUnpackItOnceOneWaitingOnTheLock) {
    Launcher a("7.2.0.8-together");
    a.writePayload(a.standardPayload());
    Launcher b("7.2.0.8-together");
    // parent steers what this fixture computes, such as runtimeRoot(), while info.defaultParent is
    // what the launcher reads; the two must agree.
    b.parent = a.parent;
    b.info.defaultParent = a.info.defaultParent;
    b.appRecord = a.appRecord;
    b.writePayload(b.standardPayload());

    // Both start while the root is held, so both must wait for it; once it is free the
    // first to take it unpacks, and the other waits for that one.
    const std::wstring root = a.runtimeRoot();
    // The launchers have not run yet, so the root must be made here for the lockfile to have a
    // place.
    CreateDirectoryW(root.c_str(), nullptr);
    HANDLE held = CreateFileW((root + L"\\lockfile").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const LaunchResult startA = a.start(offPlus({}));
    const LaunchResult startB = b.start(offPlus({}));
    ASSERT_TRUE(startA.started && startB.started);
    // The lock is released only after waiting for a window of each process. Without that, one
    // launcher might finish before the other had come up, and the two would never compete.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !processWindows(startA.processId).empty(); }, 30000))
        << "a waiting launcher shows its progress window";
    EXPECT_TRUE(testing_support::waitUntil([&] { return !processWindows(startB.processId).empty(); }, 30000));
    CloseHandle(held);

    // The order of the two waits does not matter: each launcher keeps its own process handle, and
    // a process that has already ended still gives its exit code.
    EXPECT_EQ(a.wait().exitCode, 0u);
    EXPECT_EQ(b.wait().exitCode, 0u);
    EXPECT_EQ(readText(root + L"\\uninstall\\isl\\isl.dat"), "core\r\nextras\r\n");
    EXPECT_EQ(testing_support::waitForStandInRecords(a.appRecord, 2).size(), 2u);
}
