// The real launcher, packed by tools/pack-launcher with a payload of non-ASCII names, runs as
// its own process: the user plug-in archive named in the UTF-8 information file is found, and
// the application's files keep their names.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/file_io.h"
#include "support/launch_fixture.h"
#include "support/process.h"
#include "support/stand_in_records.h"
#include "support/temp_dir.h"
#include "support/tree_listing.h"

using namespace launch_test;
using Tree = std::map<std::wstring, std::string>;

TEST(PackedLauncher, NonAsciiPlugInArchiveAndApplicationFilesKeepTheirNames) {
    // The runtime's parent that the packed information file names.
    const std::wstring parent = L"C:\\tamrix_payload_tests\\utf8";
    makeFreshFolder(parent);
    Launcher launcher("unused");
    const std::wstring packed = testing_support::programBesideTests(L"utf8_launch");
    ASSERT_TRUE(CopyFileW((packed + L".exe").c_str(), launcher.exe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((packed + L".dat").c_str(), (launcher.dir / L"launch.dat").c_str(), FALSE));

    const LaunchResult result = launcher.run({L"-terrorGui", L"off"});
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0u) << readText(launcher.logFile(result.processId));

    const std::wstring app = launcher.apps + L"\\applicationfolder_" + std::to_wstring(result.processId);
    Tree files = testing_support::listTree(app);
    ASSERT_EQ(files.erase(L"runtimelog.log"), 1u);
    EXPECT_EQ(files, (Tree{{L"sample.zqm", "the model document\n"},
                           {L"splash.dll", "splash library stand-in\n"},
                           {L"Mod\u00E8les\\", ""},
                           {L"Mod\u00E8les\\\u00DCbersicht.zqm", "a second document\n"},
                           {L"tmp_archvie\\", ""},
                           {L"tmp_archvie\\Pl\u00FCgins_\u03A9mega.zip", "plug-in archive\n"}}));
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].parameters.find(L"-Dtx.userplugins=\"" + app + L"\\tmp_archvie\""), std::wstring::npos);
    testing_support::removeTree(parent);
}
