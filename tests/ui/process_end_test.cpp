// How the windows end the process: Cancel, Exit and the close box end it with 0 through the
// normal exit, a failed class registration with 1, closing the progress window not at all;
// "-h" of the launcher shows the help.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/unique_handles.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

using namespace testing_support;

namespace {

std::wstring quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

struct EndRow {
    const wchar_t* mode;
    unsigned long exitCode;
    bool normalExit;  // the run-time's exit handlers ran
};

TEST(ProcessEnd, WindowsEndTheProcessWithTheirExitCodes) {
    const EndRow rows[] = {
        {L"askpath-cancel", 0, true},  {L"askpath-close", 0, true}, {L"license-exit", 0, true},
        {L"license-altf4", 0, true},   {L"register-twice", 1, true},
        // The progress window outlives WM_CLOSE, Alt+F4 and Close; only its loop's end returns.
        {L"progress-close", 3, true},
    };
    for (const EndRow& row : rows) {
        TempDir dir;
        const std::wstring marker = dir / L"exited";
        const ProcessResult result =
            runProcess(quoted(programBesideTests(L"ui_child.exe")) + L" " + row.mode + L" " + quoted(marker), 30000);
        const std::string mode(row.mode, row.mode + wcslen(row.mode));
        ASSERT_TRUE(result.started) << mode;
        EXPECT_FALSE(result.timedOut) << mode;
        EXPECT_EQ(result.exitCode, row.exitCode) << mode;
        EXPECT_EQ(exists(marker), row.normalExit) << mode;
    }
}

TEST(ProcessEnd, ClosingTheHelpWindowEndsWithZeroAndDeletesTheHelpFile) {
    TempDir dir;
    const std::wstring folder = dir / L"help folder";
    const ProcessResult result =
        runProcess(quoted(programBesideTests(L"ui_help_child.exe")) + L" help-close " + quoted(dir / L"exited") +
                       L" " + quoted(folder),
                   30000);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(exists(dir / L"exited"));
    EXPECT_TRUE(isFolder(folder)) << "the folder is made and stays";
    EXPECT_FALSE(exists(folder + L"\\help.hpt"));
}

// A child started without waiting, so that the test can act on its windows.
class Child {
public:
    explicit Child(std::wstring commandLine) {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info))
            return;
        process_.reset(info.hProcess);
        thread_.reset(info.hThread);
        processId_ = info.dwProcessId;
    }
    ~Child() {
        if (started() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.get(), 999);
    }
    bool started() const { return process_.valid(); }
    DWORD processId() const { return processId_; }
    DWORD wait(DWORD timeoutMs) {
        if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return 999;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }
    // A visible top-level window of the child with this class (and title, when given).
    HWND waitForWindow(const std::wstring& className, const std::wstring& title = {}) {
        HWND found = nullptr;
        waitUntil([&] {
            for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == processId_ && IsWindowVisible(w) && windowClass(w) == className &&
                    (title.empty() || windowText(w) == title))
                    found = w;
            }
            return found != nullptr;
        });
        return found;
    }

private:
    // Both handles of the child, closed after the destructor's body.
    tamrix::UniqueHandle process_;
    tamrix::UniqueHandle thread_;
    DWORD processId_ = 0;
};

TEST(LauncherHelp, HelpOptionShowsTheHelpFromThePayloadAndClosingEndsWithZero) {
    for (const wchar_t* option : {L"-h", L"-help"}) {
        TempDir dir;
        Child launcher(quoted(programBesideTests(L"ui_help_launcher.exe")) + L" " + option + L" -tmpdir " +
                       quoted(dir.path()));
        ASSERT_TRUE(launcher.started());
        HWND help = launcher.waitForWindow(L"TAMRIX", L"Help");
        ASSERT_NE(help, nullptr);
        HWND text = GetWindow(GetWindow(help, GW_CHILD), GW_HWNDNEXT);
        EXPECT_TRUE(windowText(text).starts_with(L"Usage: launcher [options]"));
        EXPECT_FALSE(exists(dir / L"help.hpt")) << "deleted before the window shows";
        if (option[2] == L'\0') saveWindowPicture(help, L"help_window_of_the_launcher");
        PostMessageW(help, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(launcher.wait(20000), 0u);
    }
}

TEST(LauncherHelp, HelpWithoutAPayloadEndsWithFourAfterTheErrorBox) {
    TempDir dir;
    Child launcher(quoted(programBesideTests(L"..\\launcher.exe")) + L" -h -tmpdir " + quoted(dir.path()));
    ASSERT_TRUE(launcher.started());
    HWND box = launcher.waitForWindow(L"#32770");
    ASSERT_NE(box, nullptr) << "the error box";
    // The box may fill its text in after it is shown.
    waitUntil([&] { return !messageBoxText(box).empty(); }, 5000);
    EXPECT_EQ(windowText(box), L"TAMRIX Error");
    EXPECT_EQ(messageBoxText(box), L"Cannot find payload signature marker.");
    saveWindowPicture(box, L"help_payload_error_box");
    clickButton(GetDlgItem(box, IDOK));
    EXPECT_EQ(launcher.wait(20000), 4u);
}

}  // namespace
