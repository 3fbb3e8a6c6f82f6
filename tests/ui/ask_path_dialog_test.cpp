// The runtime-folder question on its live window: layout, OK, Browse, keys, failure boxes.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include "box_watcher.h"
#include "layout_check.h"
#include "question_driver.h"
#include "support/creation_failure.h"
#include "support/file_io.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"
#include "ui/ask_path_dialog.h"
#include "ui/control_ids.h"
#include "ui/fonts.h"
#include "ui/window_class.h"
#include "ui_test_setup.h"

using namespace testing_support;

namespace {

// Every driver finds the question by this caption, and the failure test uses it to pick out the
// hidden windows it destroys, so it has to match the dialog's caption exactly.
constexpr wchar_t title[] = L"Runtime Location";

HWND control(HWND window, int id) {
    return GetDlgItem(window, id);
}

// GetActiveWindow answers for the calling thread alone, and the driver's steps run on another
// thread than the question, so the active window is read through GetGUIThreadInfo. That call needs
// cbSize filled in first; if it fails, the zeroed struct gives null.
HWND activeWindowOf(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(thread, &info);
    return info.hwndActive;
}

// The buffer starts zeroed, so an unset variable gives an empty string.
std::wstring localAppData() {
    wchar_t buffer[MAX_PATH] = {};
    GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
    return buffer;
}

// The picker's shell view lists the folder's entries; true when name is among them.
bool pickerLists(HWND picker, const std::wstring& name) {
    HWND list = findDescendant(picker, L"SysListView32");
    // The picker may be up before its list exists; false lets the caller's waitUntil ask again.
    if (!list) return false;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        // The system does not copy the struct and buffer behind this message across processes.
        // Plain pointers work here because the picker runs in this same process.
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        if (name == text) return true;
    }
    return false;
}

// Call this once pickerLists has found the name. A search without a match gives -1, and
// LVM_SETITEMSTATE takes that index to mean all items.
void selectListed(HWND picker, const std::wstring& name) {
    HWND list = findDescendant(picker, L"SysListView32");
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = name.c_str();
    // A start index of -1 begins the search before the first item, so item 0 is looked at too; a
    // start of 0 would skip it.
    const LRESULT index = SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find));
    LVITEMW item{};
    // The mask names the bits to change and state gives their new values; a bit missing from the
    // mask would be ignored.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Makes sure that the window class is there once for the suite, before its first test builds a
// window.
class AskPathDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureWindowClass(); }
};

// Must run before any question in this program.
TEST_F(AskPathDialogTest, PathIsEmptyBeforeAnyQuestion) {
    // All tests here share one askPathDialog object, which keeps its path after a question ends,
    // so an earlier askPath would leave its folder here.
    EXPECT_EQ(askPathDialog.getPath(), L"");
    EXPECT_EQ(askPathDialog.editField, nullptr);
}

// The pattern of the tests below: askPath blocks this thread in the question's message loop, so
// the driver has to be set up first and does its looking and clicking from another thread. It ends
// the loop itself when no accepted folder does so; otherwise askPath would not return.
TEST_F(AskPathDialogTest, IsBuiltAsItsTableSays) {
    const std::wstring initial = L"C:\\Tamrix\\Runtime";
    QuestionDriver driver([&](DWORD mainThread) {
        HWND window = waitForWindow(mainThread, title);
        ASSERT_NE(window, nullptr);
        // Shared by all controls but the edit field, whose row spells out its flags because it has
        // no WS_TABSTOP.
        const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        // Rows are compared with the child windows index by index, so their order matters as much
        // as their values. The header band (0 to 60) and the body (60 to 180) together cover the
        // window's height of 180 units.
        expectWindowLayout(
            window, {title, WS_CAPTION | WS_SYSMENU, 530, 180},
            {
                {L"static", child | SS_GRAYFRAME, -1, -1, 531, 60, 105, FontKind::none, L""},
                {L"static", child | SS_SIMPLE, 5, 10, 400, 30, 105, FontKind::title,
                 L"Select the location for the runtime"},
                {L"static", child | SS_SIMPLE, 10, 35, 510, 30, 105, FontKind::text,
                 L"Specify an existing runtime folder or a folder where the runtime should be unpacked."},
                {L"static", child | SS_LEFT, 0, 60, 530, 120, 0, FontKind::none, L""},
                {L"static", child | SS_CENTERIMAGE, 10, 70, 100, 24, 0, FontKind::text, L"Runtime folder:"},
                {L"edit", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 100, 70, 300, 21, 104, FontKind::text,
                 initial},
                {L"button", child | BS_PUSHBUTTON, 410, 68, 90, 25, 103, FontKind::text, L"Browse..."},
                {L"button", child | BS_PUSHBUTTON, 310, 105, 90, 25, 101, FontKind::text, L"OK"},
                {L"button", child | BS_PUSHBUTTON, 410, 105, 90, 25, 102, FontKind::text, L"Cancel"},
            });
        // One result carries both margins, the left one in the low word and the right one in the
        // high word.
        const LRESULT margins = SendMessageW(control(window, controlid::folderEditId), EM_GETMARGINS, 0, 0);
        EXPECT_EQ(LOWORD(margins), 5);
        EXPECT_EQ(HIWORD(margins), 0);
        EXPECT_NE(GetSystemMenu(window, FALSE), nullptr) << "a close box";
        EXPECT_FALSE(saveWindowPicture(window, L"folder_question").empty());
        endQuestionLoop(window);
    });
    EXPECT_EQ(askPathDialog.askPath(GetModuleHandleW(nullptr), initial, L"7.4"), 0);
    EXPECT_EQ(askPathDialog.version, L"7.4");
    EXPECT_EQ(askPathDialog.getPath(), initial) << "nothing accepted: still the initial folder";
}

// Presses OK on an empty edit field, reads and closes the refusal, and returns once the
// window's thread has handled that press to its end.
BoxSeen refuseEmptyFolder(DWORD mainThread, HWND window) {
    SetWindowTextW(control(window, controlid::folderEditId), L"");
    clickButton(control(window, controlid::okButtonId));
    HWND box = nullptr;
    // The press is not over while the box is up, because its handler goes on only after the box is
    // closed below. So this thread polls for the box instead of waiting for the press. If none
    // comes, the empty result has shown == false, which the callers check.
    if (!waitUntil([&] { return (box = findMessageBox(mainThread)) != nullptr; })) return {};
    EXPECT_FALSE(IsWindowEnabled(window)) << "disabled while the box is up";
    // Caption and text have to be read before the click below, since they vanish with the box.
    const BoxSeen refusal{true, windowText(box), messageBoxText(box)};
    saveWindowPicture(box, L"validation_box");
    clickButton(GetDlgItem(box, IDOK));
    // A message box enables its owner again before it returns to its caller, so an enabled window
    // does not yet prove that the handler is done. The second wait covers what runs after the box,
    // such as making the question active again, which callers look at next.
    EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(window) != FALSE; }));
    EXPECT_TRUE(waitForPostedMessages(mainThread));
    return refusal;
}

TEST_F(AskPathDialogTest, OkRefusesAnInvalidFolderAndKeepsTheQuestionOpen) {
    TempDir dir;
    // Filled by the driver's steps during the question and checked on the test's thread after
    // askPath has returned.
    BoxSeen refusal;
    bool openAfterwards = false;
    bool enabledAfterwards = false;
    QuestionDriver driver([&](DWORD mainThread) {
        HWND window = waitForWindow(mainThread, title);
        ASSERT_NE(window, nullptr);
        refusal = refuseEmptyFolder(mainThread, window);
        openAfterwards = IsWindowVisible(window) != FALSE;
        enabledAfterwards = IsWindowEnabled(window) != FALSE;
        // Now a folder that passes: the question ends.
        SetWindowTextW(control(window, controlid::folderEditId), dir.path().c_str());
        clickButton(control(window, controlid::okButtonId));
        // An accepted folder makes the question close its own window, so this waits for it to
        // disappear and does not end the loop by hand.
        waitUntil([&] { return !IsWindow(window); });
    });
    EXPECT_EQ(askPathDialog.askPath(GetModuleHandleW(nullptr), L"C:\\initial", L"1"), 0);
    EXPECT_TRUE(refusal.shown);
    EXPECT_EQ(refusal.caption, L"Error");
    EXPECT_EQ(refusal.text, L"Invalid destination folder. The path must not be empty.");
    EXPECT_TRUE(openAfterwards);
    EXPECT_TRUE(enabledAfterwards);
    EXPECT_EQ(askPathDialog.getPath(), dir.path());
}

// The activation after a refusal can only be seen while this program holds the foreground; a
// window of another test program takes it, and then the thread has no active window with or
// without the re-activation. These tests run in a CTest entry of their own that runs alone.
class AskPathDialogAloneTest : public AskPathDialogTest {};

TEST_F(AskPathDialogAloneTest, RefusedFolderLeavesTheQuestionActive) {
    HWND foregroundBefore = nullptr;
    HWND activeAfterwards = nullptr;
    HWND foregroundAfterwards = nullptr;
    HWND question = nullptr;
    QuestionDriver driver([&](DWORD mainThread) {
        question = waitForWindow(mainThread, title);
        ASSERT_NE(question, nullptr);
        // Taken before the refusal, so that a question that never had the foreground can be told
        // from one that lost it through the box.
        foregroundBefore = GetForegroundWindow();
        EXPECT_TRUE(refuseEmptyFolder(mainThread, question).shown);
        activeAfterwards = activeWindowOf(mainThread);
        foregroundAfterwards = GetForegroundWindow();
        endQuestionLoop(question);
    });
    askPathDialog.askPath(GetModuleHandleW(nullptr), L"C:\\initial", L"1");
    // Checked first, and fatal: if the question was not in front to begin with, the two checks
    // below would say nothing about what the refusal did.
    ASSERT_EQ(foregroundBefore, question) << "the question did not come up in front: another program holds the screen";
    EXPECT_EQ(activeAfterwards, question);
    EXPECT_EQ(foregroundAfterwards, question);
}

TEST_F(AskPathDialogTest, OkKeepsTheAcceptedFolderExactlyAsTyped) {
    TempDir dir;
    // Each form would be changed by tidying the path or refused by a check that the folder exists:
    // a trailing backslash on an existing folder, a folder with a space that is not there yet, and
    // two missing levels with a trailing backslash.
    const std::wstring typedForms[] = {dir.path() + L"\\", dir.path() + L"\\new folder", dir.path() + L"\\a\\b\\"};
    for (const std::wstring& typed : typedForms) {
        bool boxSeen = false;
        QuestionDriver driver([&](DWORD mainThread) {
            HWND window = waitForWindow(mainThread, title);
            ASSERT_NE(window, nullptr);
            SetWindowTextW(control(window, controlid::folderEditId), typed.c_str());
            EXPECT_EQ(askPathDialog.getEditText(), typed);
            clickButton(control(window, controlid::okButtonId));
            // Either the window goes away, which means the folder was accepted, or a box appears.
            // The box is noted and closed, since the question's thread would otherwise stay
            // blocked in it.
            waitUntil([&] {
                if (HWND box = findMessageBox(mainThread)) {
                    boxSeen = true;
                    clickButton(GetDlgItem(box, IDOK));
                }
                return !IsWindow(window);
            }, 5000);
        });
        askPathDialog.askPath(GetModuleHandleW(nullptr), L"C:\\initial", L"1");
        EXPECT_FALSE(boxSeen) << "refused: [" << std::string(typed.begin(), typed.end()) << "]";
        EXPECT_EQ(askPathDialog.getPath(), typed);
    }
}

TEST_F(AskPathDialogTest, EditTextIsReadWholeAtThreeThousandCharacters) {
    // The prefix has 3 characters and 2997 more make 3000, far beyond MAX_PATH (260), so reading
    // through a buffer of that size would cut the text.
    const std::wstring longText = L"C:\\" + std::wstring(2997, L'x');
    std::wstring read;
    QuestionDriver driver([&](DWORD mainThread) {
        HWND window = waitForWindow(mainThread, title);
        ASSERT_NE(window, nullptr);
        SetWindowTextW(control(window, controlid::folderEditId), longText.c_str());
        // Read before the loop ends, while the edit field is still there to answer.
        read = askPathDialog.getEditText();
        endQuestionLoop(window);
    });
    askPathDialog.askPath(GetModuleHandleW(nullptr), L"", L"1");
    EXPECT_EQ(read.size(), 3000u);
    EXPECT_EQ(read, longText);
}

TEST_F(AskPathDialogTest, EnterEscapeAndTabDoNothing) {
    const std::wstring initial = L"C:\\keys";
    std::wstring textAfter;
    QuestionDriver driver([&](DWORD mainThread) {
        HWND window = waitForWindow(mainThread, title);
        ASSERT_NE(window, nullptr);
        HWND edit = control(window, controlid::folderEditId);
        // Dialog navigation would move the focus on with Tab (from the window to its first tab
        // stop, from the edit field to "Browse..."), and Enter on "OK" would press it.
        for (HWND focus : {window, edit, control(window, controlid::okButtonId)}) {
            SCOPED_TRACE(focus == window ? "the window" : focus == edit ? "the edit field" : "OK");
            expectKeysDoNothing(mainThread, window, focus, {VK_TAB, VK_RETURN, VK_ESCAPE});
        }
        EXPECT_EQ(findMessageBox(mainThread), nullptr) << "OK was not pressed";
        // Taken after all nine presses, three keys at three focus positions, so a Tab or line
        // break typed into the field would show up as well.
        textAfter = windowText(edit);
        endQuestionLoop(window);
    });
    askPathDialog.askPath(GetModuleHandleW(nullptr), initial, L"1");
    EXPECT_EQ(textAfter, initial);
    EXPECT_EQ(askPathDialog.getPath(), initial) << "Enter did not press OK";
}

// One round of Browse, from pressing the button to the picker's end.
struct BrowseRow {
    const char* name;
    bool startInGivenFolder;  // false: the edit field holds no folder
    bool pickFolder;          // press the picker's OK instead of Cancel
};

// Two marker folders reveal where the picker opened. One lies in the temporary folder and the
// other in the local application data folder; whichever the picker lists tells its starting place.
TEST_F(AskPathDialogTest, BrowseOpensThePickerAndOnlyFillsTheEditField) {
    TempDir dir;
    CreateDirectoryW((dir / L"marker_given").c_str(), nullptr);
    writeBytes(dir / L"a_file.txt", "x");
    // The process id keeps the name apart from that of another test program running at the same
    // time, as both would use the same application data folder.
    const std::wstring appDataMarker = L"tamrix_marker_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring appDataMarkerPath = localAppData() + L"\\" + appDataMarker;
    CreateDirectoryW(appDataMarkerPath.c_str(), nullptr);

    const BrowseRow rows[] = {
        {"file path, cancelled", false, false},
        {"missing folder, cancelled", false, false},
        {"existing folder, chosen", true, true},
    };
    // Runs parallel to rows: the text at the same index is put in the edit field before Browse is
    // pressed. The first names a file and the second nothing that exists, so for both the picker
    // is expected to fall back to local application data; the third is a real folder.
    const std::wstring startTexts[] = {dir / L"a_file.txt", dir / L"missing", dir.path()};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const BrowseRow& row = rows[i];
        SCOPED_TRACE(row.name);
        bool disabledWhileOpen = false;
        bool listsExpected = false;
        bool enabledAfter = false;
        std::wstring textAfter;
        QuestionDriver driver([&](DWORD mainThread) {
            HWND window = waitForWindow(mainThread, title);
            ASSERT_NE(window, nullptr);
            HWND edit = control(window, controlid::folderEditId);
            SetWindowTextW(edit, startTexts[i].c_str());
            clickButton(control(window, controlid::browseButtonId));
            HWND picker = waitForOtherWindow(mainThread, {window});
            ASSERT_NE(picker, nullptr);
            disabledWhileOpen = !IsWindowEnabled(window);
            const std::wstring expected = row.startInGivenFolder ? L"marker_given" : appDataMarker;
            // The picker fills its list some time after it appears, so the marker is polled for.
            // The wait also has to come before selectListed, which needs the entry to be there.
            listsExpected = waitUntil([&] { return pickerLists(picker, expected); }, 5000);
            if (i == 0) saveWindowPicture(picker, L"folder_picker");
            // A subfolder is chosen, not the folder the picker started in, so the edit text must
            // change from dir to dir\marker_given and a field left untouched cannot pass.
            if (row.pickFolder) selectListed(picker, L"marker_given");
            clickButton(GetDlgItem(picker, row.pickFolder ? IDOK : IDCANCEL));
            // After Cancel the edit text does not change, so it cannot signal the end. The closed
            // picker and the enabled question do, in both cases.
            waitUntil([&] { return !IsWindow(picker) && IsWindowEnabled(window); });

            enabledAfter = IsWindowEnabled(window) != FALSE;
            textAfter = windowText(edit);
            endQuestionLoop(window);
        });
        askPathDialog.askPath(GetModuleHandleW(nullptr), L"C:\\initial", L"1");
        EXPECT_TRUE(disabledWhileOpen);
        EXPECT_TRUE(listsExpected) << "the picker opened in the expected folder";
        EXPECT_TRUE(enabledAfter);
        if (row.pickFolder)
            EXPECT_EQ(textAfter, dir / L"marker_given");
        else
            EXPECT_EQ(textAfter, startTexts[i]) << "cancelling leaves the edit field as it was";
        EXPECT_EQ(askPathDialog.getPath(), L"C:\\initial") << "only OK accepts a folder";
    }
    // This marker lies outside the TempDir, so it is removed by hand.
    RemoveDirectoryW(appDataMarkerPath.c_str());
}

struct FailureRow {
    int nth;  // which creation fails, in the window's creation order
    const wchar_t* text;
    const wchar_t* caption;
    // When true, askPath returns after the failure box and no question appears; when false, the
    // question opens without the control that failed.
    bool buildStops;
};

TEST_F(AskPathDialogTest, EachControlThatCannotBeMadeShowsItsBox) {
    const FailureRow rows[] = {
        {1, L"Failed Creating base window", L"FAILED ", true},    // the window
        {2, L"Failed Creating base Window", L"FAILED ", true},    // header band
        {3, L"Failed Creating base Window", L"FAILED ", false},   // heading
        {4, L"Failed Creating label Window", L"FAILED ", true},   // description
        {5, L"Failed Creating base Window", L"FAILED ", true},    // body
        {6, L"Failed Creating label Window", L"FAILED ", true},   // label
        {7, L"Failed Creating edit field", L"...", true},         // edit field
        {8, L"Failed Creating button", L"...", false},            // Browse...
        {9, L"Failed Creating button", L"...", false},            // OK
        {10, L"Failed Creating button", L"...", false},           // Cancel
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE("creation " + std::to_string(row.nth));
        bool shown = false;
        std::size_t controls = 0;
        BoxWatcher watcher(row.nth == 7 ? L"failure_box" : L"");
        QuestionDriver driver([&](DWORD mainThread) {
            if (row.buildStops) return;
            HWND window = waitForWindow(mainThread, title);
            shown = window != nullptr;
            controls = childWindows(window).size();
            if (row.nth == 3) {
                for (HWND child : childWindows(window))
                    EXPECT_NE(windowText(child), L"Select the location for the runtime") << "no heading";
            }
            endQuestionLoop(window);
        });
        int result = 0;
        {
            CreationFailure failure(row.nth);
            result = askPathDialog.askPath(GetModuleHandleW(nullptr), L"C:\\proposed", L"1");
        }
        const BoxSeen box = watcher.result();
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.text, row.text);
        EXPECT_EQ(box.caption, row.caption);
        if (row.buildStops) {
            EXPECT_EQ(result, IDOK) << "the failure box's result";
            EXPECT_EQ(askPathDialog.getPath(), L"C:\\proposed");
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(shown);
            EXPECT_EQ(controls, 8u) << "all other controls are there";
        }
        // Nothing of the build stays behind: no window, hidden or not, and no quit that would
        // end the thread's next loop at once.
        MSG message;
        EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "a quit is left";
        for (HWND window : threadWindows(GetCurrentThreadId())) {
            if (windowClass(window) != windowClassName) continue;
            ADD_FAILURE() << "a window is left: " << testing::PrintToString(windowText(window));
            DestroyWindow(window);
        }
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

}  // namespace
