/*
 * Looks for a visible message box among a thread's windows, and turns what the shared watcher saw
 * into a plain record of the first box, with a picture saved on request.
 */
#include "box_watcher.h"

#include "support/screenshot.h"
#include "support/window_driver.h"

using namespace testing_support;

HWND findMessageBox(DWORD threadId) {
    for (HWND window : threadWindows(threadId))
        if (IsWindowVisible(window) && windowClass(window) == L"#32770" && GetDlgItem(window, 0xFFFF)) return window;
    return nullptr;
}

BoxWatcher::BoxWatcher(std::wstring pictureName)
    : watcher_(GetCurrentProcessId(), [name = std::move(pictureName)](const SeenMessageBox& box) {
          if (!name.empty()) saveWindowPicture(box.window, name);
      }) {}

BoxSeen BoxWatcher::result() {
    // No box in time gives shown == false and empty texts.
    if (!watcher_.waitForBoxes(1)) return {};
    const SeenMessageBox box = watcher_.boxes().front();
    return {true, box.caption, box.text};
}
