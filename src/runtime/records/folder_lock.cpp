// Folder locks between launcher processes: the exclusive open handle of a hidden "lockfile".
#include "runtime/records/folder_lock.h"

#include "core/constants.h"
#include "core/file_helpers.h"
#include "core/progress_provider.h"

#include <utility>

std::map<std::wstring, tamrix::UniqueFile> openLockFiles;

namespace {

// An error other than a held lock may be a passing state (a lock file that another launcher is
// deleting at this moment); only one that lasts this many attempts in a row ends the wait.
constexpr int lastingFailureAttempts = 3;

bool heldByAnother(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Sleeps while answering the thread's messages: the progress window, shown by the waiting
// thread, must not turn "Not Responding" for as long as another launcher works.
void waitAnsweringMessages(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // It belongs to the loop that runs after the wait; nothing more is answered here.
                PostQuitMessage(static_cast<int>(message.wParam));
                if (const ULONGLONG now = GetTickCount64(); now < end) Sleep(static_cast<DWORD>(end - now));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

void waitOneSecond(ProgressProvider& progress) {
    waitAnsweringMessages(100);
    progress.show();
    waitAnsweringMessages(900);
}

}  // namespace

bool acquireLockFile(const std::wstring& folder, ProgressProvider& progress) {
    const std::wstring path = folder + tamrix::lockFileName;
    int lastingFailures = 0;
    for (;;) {
        tamrix::UniqueFile handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                              FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (handle) {
            openLockFiles[folder] = std::move(handle);
            return true;
        }
        const DWORD error = GetLastError();
        if (!heldByAnother(error)) {
            if (!folderExists(folder) || ++lastingFailures >= lastingFailureAttempts) {
                SetLastError(error);
                return false;
            }
        } else {
            lastingFailures = 0;
        }
        waitOneSecond(progress);
    }
}

void releaseLockFile(const std::wstring& folder) {
    const auto entry = openLockFiles.find(folder);
    if (entry == openLockFiles.end()) return;
    entry->second.reset();
    // Fails when another launcher opened the file in the meantime: it then holds the lock.
    DeleteFileW((folder + tamrix::lockFileName).c_str());
    openLockFiles.erase(entry);
}
