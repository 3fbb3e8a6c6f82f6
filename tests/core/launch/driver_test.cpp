// The driver in this test's own process, for the failures a packed launcher cannot be made to
// meet: a progress window that cannot be made ends the run as a reported error, never a hang;
// a shared temporary folder that is refused ends it with the reason in the box.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/instance_handle.h"
#include "core/launch/driver.h"
#include "core/launch/worker_thread.h"
#include "support/file_io.h"
#include "support/message_box_watcher.h"
#include "support/stand_in_records.h"
#include "support/temp_dir.h"
#include "support/tree_listing.h"
#include "support/unix_links.h"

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

TEST(LaunchDriver, ADrivesTempThatIsALinkEndsTheRunWithItsReasonBeforeAnythingIsMade) {
    // A started launcher gets "SystemDrive" from Wine whatever its parent sets, so the shared
    // folder is put elsewhere for the driver in this process. The user's folder is missing, so
    // it has no short form.
    instanceHandle = GetModuleHandleW(nullptr);
    testing_support::TempDir dir;
    const std::wstring drive = dir / L"drive";
    const std::wstring elsewhere = dir / L"elsewhere";
    ASSERT_TRUE(CreateDirectoryW(drive.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(testing_support::makeUnixSymlink(drive + L"\\temp", elsewhere));
    const testing_support::ScopedEnvironmentVariable tmp(L"TMP", (dir / L"J\u00f6s\u00e9").c_str());
    const testing_support::ScopedEnvironmentVariable temp(L"TEMP", (dir / L"J\u00f6s\u00e9").c_str());
    const testing_support::ScopedEnvironmentVariable systemDrive(L"SystemDrive", drive.c_str());
    testing_support::MessageBoxWatcher boxes;

    const int code = createRuntime(instanceHandle, {}, L"", L"", L"", true, false, false);

    EXPECT_EQ(code, 4);
    ASSERT_TRUE(boxes.waitForBoxes(1));
    EXPECT_EQ(boxes.boxes()[0].caption, L"TAMRIX Error");
    EXPECT_EQ(boxes.boxes()[0].text,
              L"The temporary folder " + drive + L"\\temp\\ cannot be used: it is a link to another place.");
    EXPECT_TRUE(testing_support::listTree(elsewhere).empty()) << "no setup folder or log through the link";
    EXPECT_TRUE(testing_support::removeUnixSymlink(drive + L"\\temp"));
}
