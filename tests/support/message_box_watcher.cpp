// Finds the dialogs of one process by enumerating the top-level windows and their owners.
#include "support/message_box_watcher.h"

#include "support/process_windows.h"
#include "support/window_driver.h"

namespace testing_support {

namespace {

SeenMessageBox readBox(HWND box) {
    SeenMessageBox seen;
    seen.window = box;
    seen.caption = windowText(box);
    seen.text = messageBoxText(box);
    const HICON errorIcon = LoadIconW(nullptr, IDI_ERROR);
    for (HWND child : childWindows(box)) {
        if (windowClass(child) == L"Button") ++seen.buttons;
        if (windowClass(child) == L"Static" &&
            reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == errorIcon)
            seen.errorIcon = true;
    }
    return seen;
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher(DWORD processId, std::function<void(const SeenMessageBox&)> onShown)
    : processId_(processId), onShown_(std::move(onShown)), thread_([this] { watch(); }) {}

MessageBoxWatcher::~MessageBoxWatcher() {
    stop_ = true;
    thread_.join();
}

std::vector<SeenMessageBox> MessageBoxWatcher::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

bool MessageBoxWatcher::waitForBoxes(std::size_t count, DWORD timeoutMs) const {
    return waitUntil([&] { return boxes().size() >= count; }, timeoutMs);
}

void MessageBoxWatcher::watch() {
    while (!stop_) {
        for (HWND box : processWindows(processId_)) {
            if (windowClass(box) != L"#32770") continue;
            // The box fills its text in after it is made visible on some systems: wait for it.
            waitUntil([&] { return !messageBoxText(box).empty() || !IsWindow(box); }, 2000);
            if (!IsWindow(box)) continue;
            const SeenMessageBox seen = readBox(box);
            if (onShown_) onShown_(seen);
            {
                // Recorded before OK, so a caller whose box call has returned sees it.
                std::lock_guard lock(mutex_);
                boxes_.push_back(seen);
            }
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            waitUntil([&] { return !IsWindow(box); }, 5000);
        }
        Sleep(20);
    }
}

}  // namespace testing_support
