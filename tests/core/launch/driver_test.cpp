// The driver in this test's own process, for the failures a packed launcher cannot be made to
// meet: a progress window that cannot be made ends the run as a reported error, never a hang.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/instance_handle.h"
#include "core/launch/driver.h"
#include "support/file_io.h"
#include "support/message_box_watcher.h"
#include "support/temp_dir.h"

TEST(LaunchDriver, ProgressWindowThatCannotBeMadeIsAReportedErrorWithExitCodeFour) {
    // The launcher's window class is never registered in this process, so the window fails;
    // the watcher closes the boxes that report the failed window.
    instanceHandle = GetModuleHandleW(nullptr);
    testing_support::MessageBoxWatcher boxes;
    testing_support::TempDir tmp;

    const int code = createRuntime(instanceHandle, {}, tmp.path(), L"", L"", false, false, false);

    EXPECT_EQ(code, 4);
    const std::wstring id = std::to_wstring(GetCurrentProcessId());
    const std::string log = testing_support::readBytes(tmp / (L"runtimesetup_" + id + L".log"));
    EXPECT_NE(log.find("EXIT FAILURE: Could not create the progress window."), std::string::npos) << log;
    EXPECT_EQ(log.find("win32 error: "), std::string::npos) << "no system text read long after the failure: " << log;
    EXPECT_FALSE(testing_support::exists(tmp / (L"runtimesetup_" + id)));
    EXPECT_EQ(progressWindowHandle, nullptr);
}
