// The launcher's questions, answered from a helper thread as a person would: the licence
// window, the runtime-folder question, the missing-folder question and the error box.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/file_io.h"
#include "support/launch_fixture.h"
#include "support/message_box_watcher.h"
#include "support/window_driver.h"

using namespace launch_test;
using testing_support::clickButton;
using testing_support::ForbiddenWindow;

namespace {

constexpr int okButtonId = 101;
constexpr int leaveButtonId = 102;
constexpr int folderEditId = 104;
constexpr int acceptRadioId = 107;
constexpr int agreeButtonId = 109;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void acceptLicence(HWND window) {
    clickButton(GetDlgItem(window, acceptRadioId));
    HWND agree = GetDlgItem(window, agreeButtonId);
    ASSERT_TRUE(testing_support::waitUntil([&] { return IsWindowEnabled(agree) != FALSE; }));
    clickButton(agree);
}

// Types the folder into the question and presses OK; returns the folder it proposed.
std::wstring answerFolderQuestion(DWORD processId, const std::wstring& folder) {
    HWND question = waitForProcessWindow(processId, L"Runtime Location");
    if (question == nullptr) return L"<no question>";
    HWND edit = GetDlgItem(question, folderEditId);
    // WM_GETTEXT reaches the edit field of the other process; its text may come a moment later.
    std::wstring proposed;
    testing_support::waitUntil([&] {
        wchar_t text[1024] = {};
        SendMessageW(edit, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
        proposed = text;
        return !proposed.empty();
    }, 5000);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    clickButton(GetDlgItem(question, okButtonId));
    return proposed;
}

void answerMissingFolder(DWORD processId, const std::wstring& button) {
    HWND dialog = waitForProcessWindow(processId, L"Directory not found");
    ASSERT_NE(dialog, nullptr);
    HWND answer = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] { return (answer = findByText(dialog, button)) != nullptr; }));
    clickButton(answer);
}

}  // namespace

TEST(LaunchQuestions, LicenceAcceptedOnceThenRecordedWithWindowsOffRecordedAtOnce) {
    Launcher launcher("7.3.0.1-licence");
    launcher.writePayload(launcher.standardPayload());
    const LaunchResult started = launcher.start({});
    HWND window = waitForProcessWindow(started.processId, L"License Agreement");
    ASSERT_NE(window, nullptr);
    acceptLicence(window);
    const LaunchResult first = launcher.wait();
    ASSERT_EQ(first.exitCode, 0u);
    EXPECT_EQ(readText(launcher.prefs + L"\\runtime\\accept.dat"), "7.3.0.1-licence\r\n");

    const LaunchResult second = launcher.start({});
    {
        ForbiddenWindow licence(second.processId, L"License Agreement");
        EXPECT_EQ(launcher.wait().exitCode, 0u);
        EXPECT_FALSE(licence.seen()) << "an accepted version is not asked again";
    }
    EXPECT_EQ(testing_support::waitForStandInRecords(launcher.appRecord, 2).size(), 2u);

    Launcher quiet("7.3.0.2-licence-off");
    quiet.writePayload(quiet.standardPayload());
    const LaunchResult off = quiet.start({L"-terrorGui", L"off"});
    {
        ForbiddenWindow licence(off.processId, L"License Agreement");
        EXPECT_EQ(quiet.wait().exitCode, 0u);
        EXPECT_FALSE(licence.seen()) << "windows off: recorded without asking";
    }
    EXPECT_EQ(readText(quiet.prefs + L"\\runtime\\accept.dat"), "7.3.0.2-licence-off\r\n");
}

TEST(LaunchQuestions, LicenceExitEndsAtOnceWithZeroLeavingEverything) {
    Launcher launcher("7.3.0.3-licence-exit");
    launcher.writePayload(launcher.standardPayload());
    const LaunchResult started = launcher.start({});
    HWND window = waitForProcessWindow(started.processId, L"License Agreement");
    ASSERT_NE(window, nullptr);
    clickButton(GetDlgItem(window, leaveButtonId));
    EXPECT_EQ(launcher.wait().exitCode, 0u);
    EXPECT_TRUE(isFile(launcher.setupFolder(started.processId) + L"\\version.info"));
    EXPECT_TRUE(isFile(launcher.logFile(started.processId)));
    EXPECT_FALSE(testing_support::exists(launcher.prefs + L"\\runtime\\accept.dat"));
    EXPECT_EQ(launcher.applicationStarts(), 0u);
    testing_support::removeTree(launcher.setupFolder(started.processId));
    DeleteFileW(launcher.logFile(started.processId).c_str());
}

TEST(LaunchQuestions, MissingRuntimeFolderAnsweredNoEndsWithFourAnsweredYesIsCreated) {
    Launcher launcher("7.3.0.4-missing");
    launcher.info.defaultParent = narrow(launcher.dir / L"not_yet");
    launcher.writePayload(launcher.standardPayload());

    // The question is asked with windows off too.
    const LaunchResult declined = launcher.start({L"-terrorGui", L"off"});
    answerMissingFolder(declined.processId, L"No");
    EXPECT_EQ(launcher.wait().exitCode, 4u);
    const std::wstring setup = launcher.setupFolder(declined.processId);
    EXPECT_TRUE(isFile(setup + L"\\version.info")) << "the setup folder keeps its files";
    EXPECT_TRUE(contains(readText(launcher.logFile(declined.processId)), "Canceled by user."));
    EXPECT_FALSE(isFolder(launcher.dir / L"not_yet"));
    EXPECT_EQ(launcher.applicationStarts(), 0u);
    testing_support::removeTree(setup);
    DeleteFileW(launcher.logFile(declined.processId).c_str());

    const LaunchResult accepted = launcher.start({L"-terrorGui", L"off"});
    answerMissingFolder(accepted.processId, L"Yes");
    EXPECT_EQ(launcher.wait().exitCode, 0u);
    EXPECT_TRUE(isFile(launcher.dir / L"not_yet\\7.3.0.4-missing\\bin\\win64\\tamrixapplication.exe"));
    EXPECT_EQ(testing_support::waitForStandInRecords(launcher.appRecord, 1).size(), 1u);
}

TEST(LaunchQuestions, FolderPolicyAskUsesLocationIniOrAsksAndRemembers) {
    Launcher launcher("7.3.0.5-policy");
    launcher.info.folderPolicy = "ask";
    launcher.writePayload(launcher.standardPayload());
    const std::wstring chosen = launcher.dir / L"chosen";
    CreateDirectoryW(chosen.c_str(), nullptr);

    const LaunchResult asked = launcher.start({L"-terrorGui", L"off"});
    answerFolderQuestion(asked.processId, chosen);
    ASSERT_EQ(launcher.wait().exitCode, 0u);
    EXPECT_TRUE(isFile(chosen + L"\\7.3.0.5-policy\\uninstall\\isl\\isl.dat"));
    EXPECT_EQ(readText(launcher.prefs + L"\\runtime\\location.ini"), narrow(chosen) + "\r\n");

    // Remembered: no question, the folder is used as it is.
    const std::wstring remembered = launcher.dir / L"remembered";
    CreateDirectoryW(remembered.c_str(), nullptr);
    testing_support::writeBytes(launcher.prefs + L"\\runtime\\location.ini", narrow(remembered) + "\r\n");
    const LaunchResult again = launcher.start({L"-terrorGui", L"off"});
    {
        ForbiddenWindow question(again.processId, L"Runtime Location");
        EXPECT_EQ(launcher.wait().exitCode, 0u);
        EXPECT_FALSE(question.seen()) << "a remembered folder is not asked for";
    }
    EXPECT_TRUE(isFile(remembered + L"\\7.3.0.5-policy\\uninstall\\isl\\isl.dat"));
}

TEST(LaunchQuestions, AskOptionProposesTheDefaultAndRemembersNothing) {
    Launcher launcher("7.3.0.6-ask");
    launcher.writePayload(launcher.standardPayload());
    const std::wstring chosen = launcher.dir / L"by_ask";
    CreateDirectoryW(chosen.c_str(), nullptr);

    const LaunchResult started = launcher.start({L"-terrorGui", L"off", L"-ask"});
    EXPECT_EQ(answerFolderQuestion(started.processId, chosen), launcher.parent);
    ASSERT_EQ(launcher.wait().exitCode, 0u);
    EXPECT_TRUE(isFile(chosen + L"\\7.3.0.6-ask\\uninstall\\isl\\isl.dat"));
    EXPECT_FALSE(testing_support::exists(launcher.prefs + L"\\runtime\\location.ini"));
    const auto records = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(records.size(), 1u);
    for (const std::wstring& arg : records[0].args) EXPECT_NE(arg, L"-ask");
}

TEST(LaunchQuestions, CompactWithoutRememberedFolderAsksWithLocalAppDataProposed) {
    Launcher full("7.3.0.7-compact-ask");
    full.writePayload(full.standardPayload());
    ASSERT_EQ(full.run({L"-terrorGui", L"off"}).exitCode, 0u);

    Launcher compact("7.3.0.7-compact-ask");  // another user: nothing remembered
    compact.info.mode = "compact";
    compact.appRecord = full.appRecord;
    compact.writePayload(compact.standardPayload());
    const LaunchResult started = compact.start({L"-terrorGui", L"off"});
    const std::wstring proposed = answerFolderQuestion(started.processId, full.parent);
    ASSERT_EQ(compact.wait().exitCode, 0u);
    EXPECT_NE(proposed.find(L"AppData\\Local"), std::wstring::npos) << narrow(proposed);
    EXPECT_EQ(testing_support::waitForStandInRecords(full.appRecord, 2).size(), 2u);
}

TEST(LaunchQuestions, FailureOnTheWorkerShowsTheLogPathAndRemovesTheSetupFolder) {
    Launcher launcher("7.3.0.8-worker-failure");
    std::vector<testing_support::TarEntry> payload = launcher.standardPayload();
    for (auto& entry : payload) {
        if (entry.name == "core.isa") entry.data = std::string(600, 'x');
    }
    launcher.writePayload(payload);
    CreateDirectoryW(launcher.prefs.c_str(), nullptr);
    CreateDirectoryW((launcher.prefs + L"\\runtime").c_str(), nullptr);
    testing_support::writeBytes(launcher.prefs + L"\\runtime\\accept.dat", "7.3.0.8-worker-failure\r\n");

    const LaunchResult started = launcher.start({});
    testing_support::MessageBoxWatcher boxes(started.processId);
    EXPECT_TRUE(boxes.waitForBoxes(1, 60000));
    const LaunchResult result = launcher.wait();
    EXPECT_EQ(result.exitCode, 4u);
    const auto seen = boxes.boxes();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].caption, L"TAMRIX Error");
    EXPECT_NE(seen[0].text.find(launcher.logFile(started.processId)), std::wstring::npos) << narrow(seen[0].text);
    EXPECT_FALSE(testing_support::exists(launcher.setupFolder(started.processId)));
    EXPECT_EQ(launcher.applicationStarts(), 0u);
    DeleteFileW(launcher.logFile(started.processId).c_str());
}
