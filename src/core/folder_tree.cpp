// Folders made level by level or under a fresh name, and trees removed entry by entry.
#include "core/folder_tree.h"

#include "core/constants.h"
#include "core/end_run.h"
#include "core/file_helpers.h"
#include "core/logger.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"

#include <windows.h>

#include <optional>
#include <stack>

namespace {

enum class MakeResult { Done, ParentMissing, Failed };

MakeResult makeFolder(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return MakeResult::Done;
    switch (GetLastError()) {
        case ERROR_ALREADY_EXISTS:
            return MakeResult::Done;
        case ERROR_PATH_NOT_FOUND:
            return MakeResult::ParentMissing;
        default:
            return MakeResult::Failed;
    }
}

void logPathError(TXLogger::Logger& logger, const char* what, const std::wstring& path) {
    logger.log([&](std::ostream& out) { out << what << toUtf8(path); });
}

// A junction or symbolic link is removed as the entry it is: its target lies outside the tree.
bool removeLinkEntry(const std::wstring& path, DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) != 0
                                                   : DeleteFileW(path.c_str()) != 0;
}

}  // namespace

bool createDirectories(std::wstring path) {
    std::stack<std::wstring> missing;
    for (;;) {
        const MakeResult made = makeFolder(path);
        if (made == MakeResult::Done) break;
        if (made == MakeResult::Failed) return false;
        missing.push(path);
        path = parentDirectory(path);
        if (path.empty()) return false;
    }
    // Nearest to the existing folder first, the requested folder last.
    for (; !missing.empty(); missing.pop()) {
        if (makeFolder(missing.top()) != MakeResult::Done) return false;
    }
    return true;
}

std::wstring createUniqueDirectory(const std::wstring& parent, const std::wstring& name, Access access) {
    if (!folderExists(parent)) createDirectories(parent);
    std::optional<OwnerOnlySecurity> ownerOnly;
    SECURITY_ATTRIBUTES* security = nullptr;
    if (access == Access::ownerOnly) {
        security = ownerOnly.emplace(true).attributes();
        // Never made with weaker rights than asked for.
        if (!security) endRun(tamrix::exitcode::failure);
    }
    for (int attempt = 0; attempt < 25; ++attempt) {
        std::wstring candidate = parent + L"\\" + name;
        if (attempt > 0) candidate += L"_" + std::to_wstring(attempt);
        if (CreateDirectoryW(candidate.c_str(), security)) return candidate;
    }
    endRun(tamrix::exitcode::failure);
}

bool removeDirectoryRecursive(std::wstring dir, TXLogger::Logger& logger) {
    // An empty text would name the root of the current drive.
    if (dir.empty()) return false;
    // A tree that is itself a link goes as the link.
    if (const DWORD own = GetFileAttributesW(dir.c_str());
        own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (removeLinkEntry(dir, own)) return true;
        logPathError(logger, "Error removing directory ", dir);
        return false;
    }
    dir = withTrailingSeparator(dir);

    WIN32_FIND_DATAW data;
    tamrix::UniqueFind find(FindFirstFileW((dir + L"*.*").c_str(), &data));
    if (!find) return false;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring full = dir + name;
        const DWORD attributes = data.dwFileAttributes;
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            find.reset();
            logPathError(logger, "Error reading file attributes ", full);
            return false;
        }
        // Never descended into, and its read-only bit is left alone: setting it would reach the target.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (!removeLinkEntry(full, attributes)) {
                find.reset();
                logPathError(logger, (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "Error removing directory "
                                                                              : "Error deleting file ",
                             full);
                return false;
            }
            continue;
        }
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            if (!SetFileAttributesW(full.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
                find.reset();
                logPathError(logger, "Error setting file attributes ", full);
                return false;
            }
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!removeDirectoryRecursive(full, logger)) return false;
        } else if (!DeleteFileW(full.c_str())) {
            find.reset();
            logPathError(logger, "Error deleting file ", full);
            return false;
        }
    } while (FindNextFileW(find.get(), &data));
    if (GetLastError() != ERROR_NO_MORE_FILES) return false;
    find.reset();

    if (!RemoveDirectoryW(dir.c_str())) {
        logPathError(logger, "Error removing directory ", dir);
        return false;
    }
    return true;
}
