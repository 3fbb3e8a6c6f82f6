// Reads every message box that a process shows and closes it with OK, from a helper thread,
// as a person would: the caption, the text and the buttons as they stand on screen.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct SeenMessageBox {
    std::wstring caption;
    std::wstring text;
    int buttons = 0;         // push buttons on the box
    bool errorIcon = false;  // the system's error icon is shown (told for boxes of this process only)
    HWND window = nullptr;   // the box itself; valid only while onShown runs
};

class MessageBoxWatcher {
public:
    // onShown runs on the helper thread while the box is still open, before OK is pressed.
    explicit MessageBoxWatcher(DWORD processId = GetCurrentProcessId(),
                               std::function<void(const SeenMessageBox&)> onShown = {});
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    std::vector<SeenMessageBox> boxes() const;
    // Waits until at least count boxes have been read and closed.
    bool waitForBoxes(std::size_t count, DWORD timeoutMs = 10000) const;

private:
    void watch();

    DWORD processId_;
    std::function<void(const SeenMessageBox&)> onShown_;
    mutable std::mutex mutex_;
    std::vector<SeenMessageBox> boxes_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testing_support
