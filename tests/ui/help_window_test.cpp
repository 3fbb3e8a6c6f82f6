// The help window, shown from this program's own payload. The build packs a copy of this
// program (its file name is HELP_PACKED_PROGRAM) whose payload lies in its sibling ".dat" file;
// each test writes that file with the help text it needs. The unpacked program runs the payload
// failure only (its CTest entry filters); the packed copy fails at once when its ".dat" is gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include "box_watcher.h"
#include "core/unique_handles.h"
#include "layout_check.h"
#include "question_driver.h"
#include "support/creation_failure.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/screenshot.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"
#include "ui/help_window.h"
#include "ui_test_setup.h"

using namespace testing_support;

namespace {

constexpr wchar_t title[] = L"Help";
// Given to a copy of the packed program that runs the payload failure without its ".dat".
constexpr wchar_t withoutPayloadFileArgument[] = L"--without-payload-file";

std::wstring payloadFile() {
    const std::wstring self = thisProgramPath();
    return self.substr(0, self.find_last_of(L'.')) + L".dat";
}

bool isPackedCopy() {
    const std::wstring self = thisProgramPath();
    return self.substr(self.find_last_of(L"\\/") + 1) == L"" HELP_PACKED_PROGRAM;
}

bool runsWithoutPayloadFile() {
    int count = 0;
    const tamrix::UniqueLocal<LPWSTR*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    for (int i = 1; i < count; ++i)
        if (std::wstring(arguments.get()[i]) == withoutPayloadFileArgument) return true;
    return false;
}

// Without its ".dat" the packed copy would only show the payload error: its tests fail instead
// of passing on what they never looked at.
class PayloadFileCheck : public ::testing::Environment {
    void SetUp() override {
        if (isPackedCopy() && !runsWithoutPayloadFile())
            ASSERT_TRUE(exists(payloadFile())) << "the packed copy has no payload file";
    }
};
::testing::Environment* const payloadFileCheck = ::testing::AddGlobalTestEnvironment(new PayloadFileCheck);

std::string numberedLines(int count, const char* lineEnd) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "help line " + std::to_string(i) + lineEnd;
    return text;
}

std::wstring windowsTempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder = buffer;
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

class HelpWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ensureWindowClass();
        if (isPackedCopy() && exists(payloadFile())) original = readBytes(payloadFile());
    }
    static void TearDownTestSuite() {
        if (!original.empty()) writeBytes(payloadFile(), original);
    }
    void SetUp() override { ASSERT_TRUE(isPackedCopy()) << "needs the packed copy of this program"; }

    static void setPayload(const std::vector<TarEntry>& entries) { writeBytes(payloadFile(), makeTarStream(entries)); }

    // Shows the help while steps run on the person's thread, then ends its loop.
    void showWith(const std::wstring& tmpDir, std::function<void(HWND)> steps) {
        QuestionDriver driver([&](DWORD mainThread) {
            HWND window = waitForWindow(mainThread, title);
            ASSERT_NE(window, nullptr);
            steps(window);
            endQuestionLoop(window);
        });
        showHelp(GetModuleHandleW(nullptr), tmpDir);
    }

    static inline std::string original;
    TempDir dir;
};

struct HeightRow {
    int lines;
    const char* lineEnd;
    int height;
    bool scrollBar;
};

TEST_F(HelpWindowTest, IsBuiltAsItsTableSaysForEachLength) {
    const HeightRow rows[] = {
        {0, "\n", 170, false},   {9, "\n", 170, false},    {10, "\n", 420, false},
        {10, "\r\n", 420, false}, {28, "\n", 420, false}, {29, "\n", 420, true},
    };
    for (const HeightRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.lines) + " lines, " + (row.lineEnd[0] == '\r' ? "CR LF" : "LF"));
        if (row.lines == 0)
            setPayload({{"other.txt", "no help here"}});
        else
            setPayload({{"help.hpt", numberedLines(row.lines, row.lineEnd)}});
        std::wstring expectedText;
        for (int i = 1; i <= row.lines; ++i) expectedText += L"help line " + std::to_wstring(i) + L"\r\n";
        showWith(dir.path(), [&](HWND window) {
            const DWORD textStyle =
                WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE | (row.scrollBar ? WS_VSCROLL : 0);
            expectWindowLayout(window, {title, WS_CAPTION | WS_SYSMENU, 720, row.height},
                               {
                                   {L"static", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_LEFT, 0, 0, 720, row.height, 0,
                                    FontKind::none, L""},
                                   {L"edit", textStyle, 10, 10, difference(720, 30), difference(row.height, 50), 0,
                                    FontKind::fixedStock, expectedText},
                               });
            if (row.lines == 10 && row.lineEnd[1] == '\0') saveWindowPicture(window, L"help_window");
        });
        EXPECT_FALSE(exists(dir / L"help.hpt")) << "deleted after reading";
        EXPECT_EQ(helpWindowHeight(row.lines), row.height);
        EXPECT_EQ(helpNeedsScrollBar(row.lines), row.scrollBar);
    }
}

TEST_F(HelpWindowTest, TextKeepsItsByteOrderMarkAndLastLineWithoutLineFeed) {
    setPayload({{"help.hpt", "\xEF\xBB\xBFOptions\r\n  -h\tthis help\n  -ask"}});
    std::wstring shown;
    showWith(dir.path(), [&](HWND window) { shown = windowText(GetWindow(GetWindow(window, GW_CHILD), GW_HWNDNEXT)); });
    EXPECT_EQ(shown, L"\xFEFFOptions\r\n  -h\tthis help\r\n  -ask\r\n");
}

TEST_F(HelpWindowTest, EnterEscapeAndTabDoNothing) {
    setPayload({{"help.hpt", "one line\n"}});
    showWith(dir.path(), [&](HWND window) {
        HWND text = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDNEXT);
        // From the window itself dialog navigation would move the focus to its first tab stop.
        for (HWND focus : {window, text}) {
            SCOPED_TRACE(focus == window ? "the window" : "the text area");
            expectKeysDoNothing(GetWindowThreadProcessId(window, nullptr), window, focus, {VK_TAB, VK_RETURN, VK_ESCAPE});
        }
        EXPECT_EQ(windowText(text), L"one line\r\n");
    });
}

TEST_F(HelpWindowTest, EmptyFolderMeansTheTemporaryFolderAndALeftoverFileIsReadThere) {
    // No help in the payload: a help file an earlier run left in the folder is read instead.
    setPayload({{"other.txt", "x"}});
    const std::wstring leftover = windowsTempFolder() + L"\\help.hpt";
    writeBytes(leftover, "left over\n");
    std::wstring shown;
    showWith(L"", [&](HWND window) { shown = windowText(GetWindow(GetWindow(window, GW_CHILD), GW_HWNDNEXT)); });
    EXPECT_EQ(shown, L"left over\r\n");
    EXPECT_FALSE(exists(leftover));
}

TEST_F(HelpWindowTest, MissingFolderIsMadeAndStays) {
    setPayload({{"help.hpt", "one line\n"}});
    const std::wstring folder = dir / L"made\\for help";
    std::wstring shown;
    showWith(folder, [&](HWND window) { shown = windowText(GetWindow(GetWindow(window, GW_CHILD), GW_HWNDNEXT)); });
    EXPECT_EQ(shown, L"one line\r\n");
    EXPECT_TRUE(isFolder(folder));
    EXPECT_FALSE(exists(folder + L"\\help.hpt"));
}

// Runs in both programs: the unpacked one has no payload at all; the packed one runs the test
// again in a copy of itself in a temporary folder, without the ".dat" beside it, so that the
// build tree's file stays for the other runs that use it.
class HelpPayloadFailureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureWindowClass(); }
    TempDir dir;
};

TEST_F(HelpPayloadFailureTest, ShowsTheErrorBoxAndThrowsFour) {
    if (isPackedCopy() && !runsWithoutPayloadFile()) {
        const std::wstring copy = dir / L"" HELP_PACKED_PROGRAM;
        ASSERT_TRUE(CopyFileW(thisProgramPath().c_str(), copy.c_str(), TRUE));
        const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(self->test_suite_name()) + "." + self->name();
        const ProcessResult run = runProcess(L"\"" + copy + L"\" --gtest_filter=" +
                                             std::wstring(filter.begin(), filter.end()) + L" " +
                                             withoutPayloadFileArgument);
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u) << "the copy without its payload file failed the test (its output is above)";
        return;
    }
    const bool packed = isPackedCopy();
    ASSERT_FALSE(exists(payloadFile()));
    BoxWatcher watcher(L"help_error_box");
    int thrown = 0;
    try {
        showHelp(GetModuleHandleW(nullptr), dir.path());
    } catch (int code) {
        thrown = code;
    }
    const BoxSeen box = watcher.result();
    EXPECT_EQ(thrown, 4);
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.caption, L"TAMRIX Error");
    // Without a log file the box names no log.
    EXPECT_EQ(box.text, packed ? L"Cannot open payload file " + payloadFile() : L"Cannot find payload signature marker.");
}

struct FailureRow {
    int nth;
    const wchar_t* text;
};

TEST_F(HelpWindowTest, EachPartThatCannotBeMadeShowsItsBoxAndReturns) {
    setPayload({{"help.hpt", "one line\n"}});
    const FailureRow rows[] = {
        {1, L"Failed Creating base Window"},
        {2, L"Failed Create background Window"},
        {3, L"Failed Create textarea Window"},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE("creation " + std::to_string(row.nth));
        BoxWatcher watcher;
        {
            CreationFailure failure(row.nth);
            showHelp(GetModuleHandleW(nullptr), dir.path());
        }
        const BoxSeen box = watcher.result();
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.caption, L"FAILED ");
        EXPECT_EQ(box.text, row.text);
        for (HWND window : threadWindows(GetCurrentThreadId()))
            if (windowText(window) == title) {
                EXPECT_FALSE(IsWindowVisible(window)) << "left hidden";
                DestroyWindow(window);
            }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

}  // namespace
