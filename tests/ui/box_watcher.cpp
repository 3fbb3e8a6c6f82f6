#include "box_watcher.h"

#include "support/screenshot.h"
#include "support/window_driver.h"

using namespace testing_support;

HWND findMessageBox(DWORD threadId) {
    for (HWND window : threadWindows(threadId))
        if (IsWindowVisible(window) && windowClass(window) == L"#32770" && GetDlgItem(window, 0xFFFF)) return window;
    return nullptr;
}

BoxWatcher::BoxWatcher(DWORD threadId, std::wstring pictureName, DWORD timeoutMs)
    : thread_([this, threadId, pictureName, timeoutMs] {
          HWND box = nullptr;
          if (!waitUntil([&] { return (box = findMessageBox(threadId)) != nullptr; }, timeoutMs)) return;
          seen_.shown = true;
          seen_.caption = windowText(box);
          seen_.text = messageBoxText(box);
          if (!pictureName.empty()) saveWindowPicture(box, pictureName);
          clickButton(GetDlgItem(box, IDOK));
          waitUntil([&] { return !IsWindow(box); }, 5000);
      }) {}

BoxWatcher::~BoxWatcher() {
    if (thread_.joinable()) thread_.join();
}

BoxSeen BoxWatcher::result() {
    if (thread_.joinable()) thread_.join();
    return seen_;
}
