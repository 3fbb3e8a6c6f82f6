// A failure that is no exit code, in the launcher's own process: a copy of the launcher in
// which one allocation fails as when memory runs out (allocation_failure.cpp), on the worker
// or on the main thread. It ends the run as a reported error does.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/file_io.h"
#include "support/launch_fixture.h"
#include "support/message_box_watcher.h"
#include "support/stand_in_records.h"

using namespace launch_test;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(LaunchFailure, FailureThatIsNoExitCodeEndsWithFourTheLogLineTheBoxAndNoSetupFolder) {
    struct Case {
        const char* what;
        const wchar_t* failing;
        bool windows;
        bool onMainThread;
    };
    const Case cases[] = {
        {"on the worker, windows on", L"worker", true, false},
        // The information file is read whole: one larger than the threshold fails while it is read.
        {"on the main thread, windows on", L"main:2097152", true, true},
        {"on the worker, windows off", L"worker", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launcher launcher("7.6.0.1-unexpected-failure");
        ASSERT_TRUE(CopyFileW(launchFile(L"launch_allocation_failure.exe").c_str(), launcher.exe.c_str(), FALSE));
        std::vector<testing_support::TarEntry> payload = launcher.standardPayload();
        // Lines after the two lists are never read.
        if (c.onMainThread) payload[0].data += std::string(3 << 20, '#') + "\n";
        launcher.writePayload(payload);
        launcher.acceptLicence();
        const testing_support::ScopedEnvironmentVariable failing(L"TAMRIX_FAIL_ALLOCATION", c.failing);

        const LaunchResult started =
            c.windows ? launcher.start({}) : launcher.start({L"-terrorGui", L"off"});
        ASSERT_TRUE(started.started);
        testing_support::MessageBoxWatcher boxes(started.processId);
        const LaunchResult result = launcher.wait();
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 4u);

        const std::wstring logFile = launcher.logFile(result.processId);
        const std::string log = readText(logFile);
        EXPECT_TRUE(contains(log, "EXIT FAILURE: Unexpected failure: Out of memory.\r\n")) << log;
        // Where it failed: the main thread's failure came before the information file's first line.
        EXPECT_EQ(contains(log, "Version started is: "), !c.onMainThread) << log;
        if (c.windows) {
            ASSERT_TRUE(boxes.waitForBoxes(1));
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].caption, L"TAMRIX Error");
            EXPECT_EQ(boxes.boxes()[0].text,
                      L"Unexpected failure: Out of memory.\nSee log file for details:\n" + logFile);
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
        EXPECT_FALSE(testing_support::exists(launcher.setupFolder(result.processId)));
        EXPECT_EQ(launcher.applicationStarts(), 0u);
        DeleteFileW(logFile.c_str());
    }
}
