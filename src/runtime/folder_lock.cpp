// Folder locks between launcher processes: the exclusive open handle of a hidden "lockfile".
#include "runtime/folder_lock.h"

#include "core/constants.h"
#include "ui/progress_provider.h"

std::map<std::wstring, HANDLE> openLockFiles;

namespace {

// An error other than a held lock may be a passing state (a lock file that another launcher is
// deleting at this moment); only one that lasts this many attempts in a row ends the wait.
constexpr int lastingFailureAttempts = 3;

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool heldByAnother(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

void waitOneSecond(ProgressProvider& progress) {
    Sleep(100);
    progress.show();
    Sleep(900);
}

}  // namespace

bool acquireLockFile(const std::wstring& folder, ProgressProvider& progress) {
    const std::wstring path = folder + tamrix::lockFileName;
    int lastingFailures = 0;
    for (;;) {
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            openLockFiles[folder] = handle;
            return true;
        }
        const DWORD error = GetLastError();
        if (!heldByAnother(error)) {
            if (!isFolder(folder) || ++lastingFailures >= lastingFailureAttempts) {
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
    CloseHandle(entry->second);
    // Fails when another launcher opened the file in the meantime: it then holds the lock.
    DeleteFileW((folder + tamrix::lockFileName).c_str());
    openLockFiles.erase(entry);
}
