// The help window: the payload's help text, read-only, in the fixed-pitch stock font.
#include "ui/help_window.h"

#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/window_holder.h"
#include "payload/payload_handler.h"
#include "ui/center_window.h"
#include "ui/dpi_scale.h"
#include "ui/failure_box.h"
#include "ui/fonts.h"
#include "ui/message_loop.h"
#include "ui/text_lines.h"
#include "ui/top_level_window.h"

namespace {

// Shows the launcher's help text in a window of its own. The text goes from the payload to a file
// on disk and from there into memory, and the file is deleted before the window is built. The
// number of lines read then picks the window's height and decides on the scroll bar, so reading
// has to come before building. Once shown, the window is served by the message loop.
constexpr wchar_t helpFileName[] = L"help.hpt";
constexpr int helpWidth = 720;
constexpr int lastLineOfSmallWindow = 9;
constexpr int lastLineWithoutScrollBar = 28;

// Extracts help.hpt from the launcher's own payload; a payload failure throws the int 4.
void extractHelpFile(HINSTANCE instance, const std::wstring& folder) {
    TXLogger::Logger logger;
    std::wstring path = launcherPath();
    WindowHolder holder(instance);
    // Nothing to remove: the help runs before any setup folder exists.
    const std::wstring noTempFolder;
    // The handler gets pointers to the locals above and the payload gets the handler, so the order
    // of declaration matters: locals are destroyed in reverse, and each object goes before those
    // it was given.
    KwErrorHandler errors(&noTempFolder, &logger, &holder, true);
    PayloadHandler payload(path, errors);
    payload.extractFiles(folder, {helpFileName});
}

}  // namespace

int helpWindowHeight(int lines) {
    // Nine lines still give 170 units, ten give 420; a file without lines gets the small window.
    return lines <= lastLineOfSmallWindow ? 170 : 420;
}

bool helpNeedsScrollBar(int lines) {
    // The bar starts later than the tall window: 10 to 28 lines get 420 units without a bar, 29
    // lines get one.
    return lines > lastLineWithoutScrollBar;
}

void showHelp(HINSTANCE instance, std::wstring tmpDir) {
    const std::wstring folder = tmpDir.empty() ? tempPath() : tmpDir;
    createDirectories(folder);
    extractHelpFile(instance, folder);

    const std::wstring helpFile = folder + L"\\" + helpFileName;
    const TextLines help = readTextLines(helpFile);
    DeleteFileW(helpFile.c_str());

    const int height = helpWindowHeight(help.lines);
    HWND window = createTopLevelWindow(instance, L"Help", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, helpWidth, height);
    if (!window) {
        showFailureBox(L"Failed Creating base Window", failedWindowCaption);
        return;
    }
    const ControlLayout background{L"static", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_LEFT, 0, 0, helpWidth, height,
                                   0};
    if (!createControl(window, instance, background)) {
        showFailureBox(L"Failed Create background Window", failedWindowCaption);
        return;
    }
    // Its size is the window's less two scaled margins, each scaled on its own.
    const DWORD textStyle = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE |
                            (helpNeedsScrollBar(help.lines) ? WS_VSCROLL : 0);
    // At 120 dpi the width is 900 - 38 = 862 pixels, while scaling 690 in one step would give 863.
    HWND text = CreateWindowExW(0, L"edit", L"", textStyle, dpiScale(10), dpiScale(10),
                                dpiScale(helpWidth) - dpiScale(30), dpiScale(height) - dpiScale(50), window, nullptr,
                                instance, nullptr);
    if (!text) {
        showFailureBox(L"Failed Create textarea Window", failedWindowCaption);
        return;
    }
    setFont(text, static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT)));
    SetWindowTextW(text, help.text.c_str());

    centerWindow(window);
    UpdateWindow(window);
    ShowWindow(window, SW_SHOW);
    runMessageLoop();
}
