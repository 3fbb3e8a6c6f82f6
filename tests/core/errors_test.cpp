// The fatal-error path: log lines, the box read from the screen, removal of the setup folder,
// and the thrown exit code.
#include "core/errors.h"
#include "core/logger.h"
#include "core/progress_provider.h"
#include "core/window_holder.h"

#include "support/file_io.h"
#include "support/message_box_watcher.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <sstream>

namespace {

using testing_support::exists;
using testing_support::MessageBoxWatcher;
using testing_support::readBytes;
using testing_support::SeenMessageBox;
using testing_support::TempDir;
using testing_support::writeBytes;

// The messages of a log file, without the first line and the time prefixes.
std::vector<std::string> logMessages(const std::wstring& path) {
    // The file is read as raw bytes, so a line ended by CR LF still carries its CR after getline
    // and loses it below. The first getline throws the logger's opening line away.
    std::istringstream in(readBytes(path));
    std::vector<std::string> messages;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The prefix takes nine characters; a line no longer than that is kept whole instead of
        // becoming empty.
        messages.push_back(line.size() > 9 ? line.substr(9) : line);
    }
    return messages;
}

// A setup folder with a nested file, as the driver would leave one.
std::wstring makeSetupFolder(const TempDir& dir) {
    const std::wstring setup = dir / L"runtimesetup_1";
    // CreateDirectoryW makes one level only, so the outer folder has to come first. The file two
    // levels down means that a removal which does not descend would leave the folder behind.
    CreateDirectoryW(setup.c_str(), nullptr);
    CreateDirectoryW((setup + L"\\sub").c_str(), nullptr);
    writeBytes(setup + L"\\sub\\version.info", "x");
    return setup;
}

// Counts only the calls of hide. The counter is atomic because the watcher's callback reads it
// while the error call is still waiting in its message box.
struct RecordingProgress : ProgressProvider {
    void advance(int) override {}
    void setRange(int, int) override {}
    void show() override {}
    void hide() override { ++hides; }
    void setInstallationPath(const std::wstring&, const std::wstring&) override {}
    void setTitle(const std::wstring&) override {}
    void setTexts(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
    std::atomic<int> hides{0};
};

// STATIC is a class of the system, so the test needs no registration, and destroying the window
// posts no quit to the test's thread.
HWND makeTopLevelWindow() {
    return CreateWindowExW(0, L"STATIC", L"held", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

TEST(KwSetupError, BoxShowsMessageAndLogPathBeforeTheFolderIsRemoved) {
    TempDir dir;
    const std::wstring setup = makeSetupFolder(dir);
    const std::wstring logPath = dir / L"runtimesetup_1.log";
    TXLogger::Logger log(logPath);

    // kwSetupError returns only after the box has closed and the folder is gone, so the state
    // during the box has to be captured in the callback and checked afterwards.
    std::atomic<bool> folderThereWhileShown{false};
    MessageBoxWatcher watcher(GetCurrentProcessId(), [&](const SeenMessageBox&) { folderThereWhileShown = exists(setup); });
    EXPECT_EQ(kwSetupError(L"Something failed.", L"Access is denied.", setup, log, true), 4);

    const auto boxes = watcher.boxes();
    // An ASSERT, not an EXPECT: it leaves the test before boxes[0] is read from an empty list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"TAMRIX Error");
    EXPECT_EQ(boxes[0].text, L"Something failed.\nSee log file for details:\n" + logPath);
    EXPECT_TRUE(boxes[0].errorIcon);
    EXPECT_EQ(boxes[0].buttons, 1);
    EXPECT_TRUE(folderThereWhileShown);
    EXPECT_FALSE(exists(setup));
    // The log must hold exactly these lines in this order: the failure, the system's text, then
    // the removal. Copying the path character by character into a narrow string is right only
    // while it is plain ASCII.
    EXPECT_THAT(logMessages(logPath),
                testing::ElementsAre("EXIT FAILURE: Something failed.", "win32 error: Access is denied.",
                                     "Removing temporary setup dir " + std::string(setup.begin(), setup.end())));
}

TEST(KwSetupError, WithoutBoxStillLogsAndRemoves) {
    TempDir dir;
    const std::wstring setup = makeSetupFolder(dir);
    const std::wstring logPath = dir / L"run.log";
    TXLogger::Logger log(logPath);
    MessageBoxWatcher watcher;
    EXPECT_EQ(kwSetupError(L"Quiet failure.", L"", setup, log, false), 4);
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_FALSE(exists(setup));
    // The empty second text gives no "win32 error" line, so two messages remain instead of three.
    EXPECT_THAT(logMessages(logPath), testing::ElementsAre("EXIT FAILURE: Quiet failure.",
                                                           "Removing temporary setup dir " +
                                                               std::string(setup.begin(), setup.end())));
}

TEST(KwSetupError, FilelessLoggerAndNoFolder) {
    TXLogger::Logger log;
    MessageBoxWatcher watcher;
    // With an empty folder name and no log file the call still returns 4, and the box shows the
    // message alone, without the sentence about the log.
    EXPECT_EQ(kwSetupError(L"Unable to create temporary install directory.", L"", L"", log, true), 4);
    const auto boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Unable to create temporary install directory.");
}

TEST(KwSetupError, LoggerWhoseFileDidNotOpenStillNamesItsPath) {
    TempDir dir;
    // The folder "missing" is never made, so the log file cannot be opened; the box names the path
    // all the same.
    const std::wstring logPath = dir / L"missing\\run.log";
    TXLogger::Logger log(logPath);
    MessageBoxWatcher watcher;
    kwSetupError(L"m", L"", L"", log, true);
    const auto boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"m\nSee log file for details:\n" + logPath);
}

TEST(KwErrorHandler, ReportHidesProgressClosesTheHeldWindowAndThrowsFour) {
    TempDir dir;
    std::wstring setup;  // filled after the handler is built, as the driver may do
    const std::wstring logPath = dir / L"run.log";
    TXLogger::Logger log(logPath);
    WindowHolder holder(GetModuleHandleW(nullptr));
    holder.window = makeTopLevelWindow();
    // Any value but 0 would do: the check for 0 at the end then proves that closing the window
    // resets the flag too.
    holder.flag = 7;
    // The handle is copied because the holder's own copy is null after the report, and IsWindow
    // needs the old value.
    const HWND held = holder.window;
    ASSERT_TRUE(IsWindow(held));
    RecordingProgress progress;

    // The handler gets the address of setup, which is still empty here. The folder assigned below
    // is found only if the handler reads the string when it reports, not when it is built.
    KwErrorHandler handler(&setup, &log, &holder, true);
    handler.progress = &progress;
    setup = makeSetupFolder(dir);

    std::atomic<bool> hiddenAndClosedFirst{false};
    MessageBoxWatcher watcher(GetCurrentProcessId(), [&](const SeenMessageBox&) {
        // True only if, by the time the box is up, progress was hidden exactly once and the held
        // window destroyed, with the folder still in place. Any other order leaves the flag false.
        hiddenAndClosedFirst = progress.hides == 1 && !IsWindow(held) && exists(setup);
    });
    KwErrorProvider& errors = handler;
    // If reportError returned instead of throwing, -1 would remain and the comparison with 4 would
    // fail.
    int thrown = -1;
    try {
        errors.reportError(L"Payload broken.", L"");
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, 4);
    ASSERT_EQ(watcher.boxes().size(), 1u);
    EXPECT_TRUE(hiddenAndClosedFirst);
    EXPECT_EQ(holder.window, nullptr);
    EXPECT_EQ(holder.flag, 0u);
    EXPECT_FALSE(exists(setup));
    EXPECT_THAT(logMessages(logPath), testing::ElementsAre("EXIT FAILURE: Payload broken.",
                                                           "Removing temporary setup dir " +
                                                               std::string(setup.begin(), setup.end())));
}

TEST(KwErrorHandler, WindowsOffAndNoProgressAttached) {
    TempDir dir;
    std::wstring setup = makeSetupFolder(dir);
    TXLogger::Logger log;
    WindowHolder holder;
    KwErrorHandler handler(&setup, &log, &holder, false);
    MessageBoxWatcher watcher;
    // EXPECT_THROW checks only the type of the exception. The inner catch therefore compares the
    // value first and throws it on, so that both type and code are tested.
    EXPECT_THROW(
        {
            try {
                handler.reportError(L"m", L"d");
            } catch (int code) {
                EXPECT_EQ(code, 4);
                throw;
            }
        },
        int);
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_FALSE(exists(setup));
}

TEST(WindowHolder, DestroysItsWindowOnce) {
    HWND window = makeTopLevelWindow();
    {
        WindowHolder holder;
        holder.window = window;
        holder.destroyWindow();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(holder.window, nullptr);
        holder.destroyWindow();  // nothing held: nothing happens
    }
    // The second window is never destroyed by hand: the inner braces end the holder's life, and
    // its destructor must close what it still holds.
    window = makeTopLevelWindow();
    { WindowHolder holder; holder.window = window; }
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
