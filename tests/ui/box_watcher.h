// The one message box that a window build shows, read and closed by the shared watcher.
#pragma once

#include <windows.h>

#include <string>

#include "support/message_box_watcher.h"

struct BoxSeen {
    bool shown = false;
    std::wstring caption;
    std::wstring text;
};

class BoxWatcher {
public:
    // Watches this process for a message box, saves its picture when a name is given, and
    // presses its OK button.
    explicit BoxWatcher(std::wstring pictureName = {});

    // Waits for the first box and tells what it said.
    BoxSeen result();

private:
    testing_support::MessageBoxWatcher watcher_;
};

// The first visible message box among the thread's top-level windows, or null.
HWND findMessageBox(DWORD threadId);
