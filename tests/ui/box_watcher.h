// Answers the next message box of a thread from a helper thread and tells what it said.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

struct BoxSeen {
    bool shown = false;
    std::wstring caption;
    std::wstring text;
};

class BoxWatcher {
public:
    // Watches the thread's windows for a message box, saves its picture when a name is given,
    // and presses its OK button.
    explicit BoxWatcher(DWORD threadId, std::wstring pictureName = {}, DWORD timeoutMs = 10000);
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    // Waits for the helper thread and returns what it saw.
    BoxSeen result();

private:
    BoxSeen seen_;
    std::thread thread_;
};

// The first visible message box among the thread's top-level windows, or null.
HWND findMessageBox(DWORD threadId);
