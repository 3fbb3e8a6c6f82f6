// Finding, reading and driving windows of the tests' own processes.
#include "support/window_driver.h"

#include "core/unique_handles.h"
#include "support/process_windows.h"

#include <algorithm>
#include <atomic>
#include <cwctype>

namespace testing_support {

namespace {

// list carries the address of the caller's vector; returning TRUE keeps the enumeration going.
BOOL CALLBACK collect(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Takes copies, because both texts are lowered in place.
bool sameTextIgnoringCase(std::wstring a, std::wstring b) {
    const auto lower = [](std::wstring& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    };
    lower(a);
    lower(b);
    return a == b;
}

// The marker that waitForPostedMessages posts last, and whether the thread's loop has taken it.
const UINT queueMarker = RegisterWindowMessageW(L"tamrix tests: posted messages handled");
// Set on the watched thread and read on the waiting one, hence atomic. There is one flag for the
// whole program, so calls of waitForPostedMessages must not overlap.
std::atomic<bool> markerTaken{false};

// Runs in the watched thread whenever its loop fetches a message. PM_REMOVE matters: a mere peek
// leaves the marker queued and proves nothing about the messages before it.
LRESULT CALLBACK watchTakenMessages(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == queueMarker) markerTaken = true;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// The condition is tested before the clock, so one that already holds succeeds without sleeping,
// even with a time-out of 0. A slow condition can stretch the wait past timeoutMs, since the time
// is looked at only between tests.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > end) return false;
        Sleep(20);
    }
    return true;
}

std::vector<HWND> threadWindows(DWORD threadId) {
    std::vector<HWND> windows;
    EnumThreadWindows(threadId, collect, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The window list is fetched anew in each round, so windows created during the wait are found. If
// several match, the last one enumerated is returned.
HWND waitForWindow(DWORD threadId, const std::wstring& title, DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            for (HWND window : threadWindows(threadId))
                if (IsWindowVisible(window) && windowText(window) == title) found = window;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// Requiring an enabled window passes over one that a modal dialog has disabled. Callers take known
// from threadWindows before the action that should open the new window.
HWND waitForOtherWindow(DWORD threadId, const std::vector<HWND>& known, DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            for (HWND window : threadWindows(threadId))
                if (IsWindowVisible(window) && IsWindowEnabled(window) &&
                    std::find(known.begin(), known.end(), window) == known.end())
                    found = window;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

std::vector<HWND> childWindows(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// A child's own class is compared before its subtree, and the subtree is searched before the next
// sibling. The parent itself is not compared.
HWND findDescendant(HWND parent, const std::wstring& className) {
    for (HWND child : childWindows(parent)) {
        if (sameTextIgnoringCase(windowClass(child), className)) return child;
        if (HWND deeper = findDescendant(child, className)) return deeper;
    }
    return nullptr;
}

std::wstring windowText(HWND window) {
    // The message, not GetWindowTextW: for another process's window that gives only the
    // caption the system keeps, never an edit control's contents.
    DWORD_PTR length = 0;
    // A window that hangs or is gone gives an empty text instead of blocking the test.
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                        &copied);
    // WM_GETTEXT reports the characters copied without the terminator, so this cuts off the extra
    // one. If the second message fails, copied is still 0 and the text comes out empty.
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::wstring windowClass(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

RECT rectInParent(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // GetParent also returns the owner of a popup, so the WS_CHILD test keeps owned top-level
    // windows in screen coordinates. The RECT is mapped as two points.
    if (HWND parent = GetParent(window); parent && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring messageBoxText(HWND box) {
    return windowText(GetDlgItem(box, 0xFFFF));
}

void clickButton(HWND button) {
    PostMessageW(button, BM_CLICK, 0, 0);
}

void pressKey(HWND target, WPARAM virtualKey) {
    // lParam is built as the keyboard would: repeat count 1 in the low word, the scan code from
    // bit 16, and on release bits 30 and 31 for "was down" and "going up". Enter, scan code 0x1C,
    // gives 0x001C0001 down and 0xC01C0001 up.
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (static_cast<LPARAM>(scan) << 16));
    PostMessageW(target, WM_KEYUP, virtualKey, 1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
}

void pressAltF4(HWND target) {
    // Bit 29 says that Alt is held. With F4's scan code 0x3E the press carries 0x203E0001 and the
    // release 0xE03E0001.
    const LPARAM altDown = 1LL << 29;
    const UINT scan = MapVirtualKeyW(VK_F4, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_SYSKEYDOWN, VK_F4, 1 | (static_cast<LPARAM>(scan) << 16) | altDown);
    PostMessageW(target, WM_SYSKEYUP, VK_F4, 1 | (static_cast<LPARAM>(scan) << 16) | altDown | (3LL << 30));
}

HWND focusOfThread(DWORD threadId) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the structure's size is filled in.
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(threadId, &info)) return nullptr;
    return info.hwndFocus;
}

bool giveFocus(HWND window) {
    const DWORD owner = GetWindowThreadProcessId(window, nullptr);
    const DWORD self = GetCurrentThreadId();
    return waitUntil(
        [&] {
            // Focus belongs to an input queue: shared for the moment, SetFocus may name the
            // other thread's window. Tried again while another program's window takes it away.
            if (AttachThreadInput(self, owner, TRUE)) {
                SetFocus(window);
                // Detached at once, so that the two threads share input state no longer than
                // SetFocus needs.
                AttachThreadInput(self, owner, FALSE);
            }
            // Asked of the owning thread after detaching, so the result tells what that thread
            // itself has as focus and not just that SetFocus was called.
            return focusOfThread(owner) == window;
        },
        5000);
}

bool waitForPostedMessages(DWORD threadId, DWORD timeoutMs) {
    // The queue hands out posted messages in order, and the loop dispatches each before it
    // takes the next: once the marker is taken, everything posted before it has been dispatched.
    markerTaken = false;
    // The hook must be in place before the marker is posted, or the loop could take the marker
    // unseen. A null module works because the thread belongs to this process.
    const tamrix::UniqueHook hook(SetWindowsHookExW(WH_GETMESSAGE, watchTakenMessages, nullptr, threadId));
    if (!hook) return false;
    return PostThreadMessageW(threadId, queueMarker, 0, 0) && waitUntil([] { return markerTaken.load(); }, timeoutMs);
}

// The helper thread starts inside the initialiser list and reads stop_ and seen_ at once; this
// works because thread_ is declared after them, so both flags are already set up. It looks about
// every 20 ms and ends by itself after the first sighting.
ForbiddenWindow::ForbiddenWindow(DWORD processId, std::wstring title)
    : thread_([this, processId, title = std::move(title)] {
          while (!stop_ && !seen_) {
              for (HWND window : processWindows(processId))
                  if (windowText(window) == title) seen_ = true;
              if (seen_) {
                  // seen_ is already set here, so the sighting is kept even when the process
                  // cannot be opened.
                  tamrix::UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
                  if (process) TerminateProcess(process.get(), exitCode);
              }
              Sleep(20);
          }
      }) {}

ForbiddenWindow::~ForbiddenWindow() {
    // Must precede join, or the loop would keep running while the window stays away. Joining then
    // ensures that the thread no longer uses this object's members.
    stop_ = true;
    thread_.join();
}

}  // namespace testing_support
