// The tar reader's limits as the real launcher meets them: a long "-tmpdir" for the help text,
// a payload entry whose path does not fit the setup folder, a runtime file that another process
// holds open, and a file where a set's folder goes.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/folder_tree.h"
#include "core/system_error_text.h"
#include "support/file_io.h"
#include "support/held_file.h"
#include "support/launch_fixture.h"
#include "support/message_box_watcher.h"
#include "support/process.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"
#include "support/tree_listing.h"

using namespace launch_test;
using testing_support::tarEnd;
using testing_support::tarHeader;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run without windows: a message box that came all the same is closed, so that the run ends
// and the test fails on it instead of waiting for a person.
LaunchResult runWithoutBoxes(Launcher& launcher) {
    const LaunchResult started = launcher.start({L"-terrorGui", L"off"});
    if (!started.started) return started;
    const testing_support::MessageBoxWatcher boxes(started.processId);
    const LaunchResult result = launcher.wait();
    for (const testing_support::SeenMessageBox& box : boxes.boxes())
        ADD_FAILURE() << "a message box came: " << narrow(box.caption) << ": " << narrow(box.text);
    return result;
}

}  // namespace

TEST(PayloadLaunch, HelpIntoAFolderThatLeavesNoRoomEndsWithTheErrorBoxAndFour) {
    Launcher launcher("unused");
    // help.hpt behind a full prefix field and no folder entry before it: with a destination of
    // 867 to 1022 characters this entry once wrote past the reader's path buffer.
    const std::string help = "help text\n";
    testing_support::writeBytes(launcher.dir / L"launch.dat",
                                tarHeader("help.hpt", help.size(), '0', std::string(155, 'p')) + help +
                                    std::string(512 - help.size(), '\0') + tarEnd());
    const std::wstring tmp = testing_support::makeFolderOfLength(launcher.dir.path(), 900);

    const LaunchResult started = launcher.start({L"-h", L"-tmpdir", L"\"" + tmp + L"\""}, false);
    ASSERT_TRUE(started.started);
    testing_support::MessageBoxWatcher boxes(started.processId);
    EXPECT_TRUE(boxes.waitForBoxes(1, 30000));
    const LaunchResult result = launcher.wait(30000);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 4u);
    const auto seen = boxes.boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].text.starts_with(L"Failed to extract from file " + launcher.dir / L"launch.dat" + L" to " + tmp +
                                         L"."))
        << narrow(seen[0].text);
    EXPECT_TRUE(testing_support::listTree(tmp).empty());
}

TEST(PayloadLaunch, FolderEntryThatDoesNotFitIsPassedOverAndLogged) {
    Launcher launcher("7.2.0.3-long-folder");
    const std::string entry = std::string(155, 'p') + "/" + std::string(95, 'f');
    testing_support::writeBytes(launcher.dir / L"launch.dat",
                                tarHeader(std::string(95, 'f') + "/", 0, '5', std::string(155, 'p')) +
                                    testing_support::makeTarStream(launcher.standardPayload()));

    const LaunchResult result = runWithoutBoxes(launcher);
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0u) << readText(launcher.logFile(result.processId));
    const std::wstring app = launcher.apps + L"\\applicationfolder_" + std::to_wstring(result.processId);
    EXPECT_TRUE(isFile(app + L"\\sample.zqm"));
    EXPECT_EQ(launcher.applicationStarts(), 1u);
    // Every extraction passes over it: the first three files, the archives, the application's files.
    const std::string log = readText(app + L"\\runtimelog.log");
    const std::string skipped = "Skipping folder entry " + entry + ": its output path of ";
    std::size_t skips = 0;
    for (std::size_t at = log.find(skipped); at != std::string::npos; at = log.find(skipped, at + 1)) ++skips;
    EXPECT_GE(skips, 3u) << log;
    EXPECT_FALSE(contains(log, "EXIT FAILURE")) << log;
}

namespace {

// A run that fails in the unpack: exit code 4 after the reader's line and the unpacker's report
// on the set's ".tar", no set recorded and no ".tar" left.
void expectRunFailsAndRecordsNothing(Launcher& launcher, const std::string& readerLine, const std::wstring& tar) {
    const std::wstring installedSets = launcher.runtimeRoot() + L"\\uninstall\\isl\\isl.dat";
    const LaunchResult failed = runWithoutBoxes(launcher);
    ASSERT_FALSE(failed.timedOut);
    EXPECT_EQ(failed.exitCode, 4u);
    const std::string log = readText(launcher.logFile(failed.processId));
    EXPECT_TRUE(contains(log, readerLine)) << log;
    EXPECT_TRUE(contains(log, "EXIT FAILURE: Failed to extract " + narrow(tar) + ".")) << log;
    EXPECT_FALSE(testing_support::exists(installedSets));
    EXPECT_FALSE(testing_support::exists(tar));
    DeleteFileW(launcher.logFile(failed.processId).c_str());
}

// The next run unpacks the sets again, records both and starts the application.
void expectNextRunUnpacksAgain(Launcher& launcher) {
    const LaunchResult second = runWithoutBoxes(launcher);
    ASSERT_FALSE(second.timedOut);
    ASSERT_EQ(second.exitCode, 0u) << readText(launcher.logFile(second.processId));
    EXPECT_EQ(readText(launcher.runtimeRoot() + L"\\uninstall\\isl\\isl.dat"), "core\r\nextras\r\n");
    EXPECT_EQ(launcher.applicationStarts(), 1u);
}

}  // namespace

TEST(PayloadLaunch, RuntimeFileHeldOpenFailsTheRunRecordsNothingAndTheNextRunUnpacksAgain) {
    // An earlier run's application, or a scanner, keeps the old file open: it can be neither
    // written nor replaced. The set must not count as installed with the old file in place.
    Launcher launcher("7.2.0.11-held-file");
    launcher.writePayload(launcher.standardPayload());
    const std::wstring root = launcher.runtimeRoot();
    const std::wstring application = root + L"\\bin\\win64\\tamrixapplication.exe";
    ASSERT_TRUE(createDirectories(root + L"\\bin\\win64"));
    const std::string old(42, 'o');
    testing_support::writeBytes(application, old);
    {
        testing_support::HeldFile holder(application);
        ASSERT_TRUE(holder.held());
        expectRunFailsAndRecordsNothing(launcher,
                                        "Cannot create file ./bin/win64/tamrixapplication.exe: " +
                                            narrow(systemErrorText(ERROR_SHARING_VIOLATION)),
                                        root + L"\\core.tar");
        EXPECT_EQ(holder.release(), 0u);
    }
    EXPECT_EQ(testing_support::readBytes(application), old);

    expectNextRunUnpacksAgain(launcher);
    EXPECT_EQ(testing_support::readBytes(application),
              testing_support::readBytes(testing_support::programBesideTests(L"tamrixapplication.exe")));
}

TEST(PayloadLaunch, FileInPlaceOfAFolderEntryFailsTheRunRecordsNothingAndTheNextRunUnpacksAgain) {
    // A damaged runtime folder: a file where the "extras" set has an empty folder (plugins.isa:
    // ./plugins/, then ./readme.txt). The set must not count as installed without its folder.
    Launcher launcher("7.2.0.12-file-in-place");
    std::vector<testing_support::TarEntry> payload = launcher.standardPayload();
    for (testing_support::TarEntry& entry : payload)
        if (entry.name == "extras.isa")
            entry.data = testing_support::readBytes(testing_support::programBesideTests(L"payload_fixtures\\plugins.isa"));
    launcher.writePayload(payload);
    const std::wstring root = launcher.runtimeRoot();
    ASSERT_TRUE(createDirectories(root));
    testing_support::writeBytes(root + L"\\plugins", "not a folder");

    expectRunFailsAndRecordsNothing(
        launcher, "Cannot create folder ./plugins: " + narrow(systemErrorText(ERROR_ALREADY_EXISTS)), root + L"\\extras.tar");
    EXPECT_EQ(testing_support::readBytes(root + L"\\plugins"), "not a folder");

    ASSERT_TRUE(DeleteFileW((root + L"\\plugins").c_str()));
    expectNextRunUnpacksAgain(launcher);
    EXPECT_TRUE(isFolder(root + L"\\plugins"));
    EXPECT_EQ(testing_support::readBytes(root + L"\\readme.txt"), "beside the plug-ins\n");
}
