/*
 * Gives tests folders of their own and deletes whole trees. The TempDir constructor either creates
 * a folder or throws, and the destructor hands that path to removeTree, which empties subfolders
 * before removing them. makeFolderOfLength stands apart and leaves the removal of what it creates
 * to its caller. The one shared state is a counter that keeps folder names apart.
 */
#include "support/temp_dir.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "core/unique_handles.h"

namespace testing_support {

namespace {
// Atomic, so that objects made on several threads get different numbers; the process id in the
// name separates test programs running side by side.
std::atomic<unsigned> counter{0};
}

TempDir::TempDir() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0) throw std::runtime_error("no temporary folder");
    // A name may be left over from an earlier process with the same id; each failed attempt moves
    // on to the next number.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::wstring candidate = std::wstring(base) + L"tamrix_test_" + std::to_wstring(GetCurrentProcessId()) +
                                 L"_" + std::to_wstring(counter++);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() { removeTree(path_); }

std::wstring TempDir::operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

std::wstring makeFolderOfLength(const std::wstring& base, std::size_t length) {
    std::wstring path = base;
    while (path.size() < length) {
        // What is left after the backslash. With a base of 50 and a length of 252, left is 201 and
        // part drops from 200 to 199; the next round adds a backslash and one character, giving
        // 252.
        const std::size_t left = length - path.size() - 1;
        std::size_t part = std::min<std::size_t>(left, 200);
        // Never leave room for a backslash alone.
        if (left - part == 1) --part;
        path += L"\\" + std::wstring(part, L'x');
        // Created at each step, because CreateDirectoryW makes only the last component of a path.
        CreateDirectoryW(path.c_str(), nullptr);
    }
    return path;
}

void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    if (const tamrix::UniqueFind find(FindFirstFileW((path + L"\\*").c_str(), &data)); find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring full = path + L"\\" + name;
            // Windows refuses to delete a read-only file, so the bit is cleared first.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(full.c_str(), data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            // Tested before the directory bit, since a link to a folder carries both: the link
            // itself is removed and its target's contents stay untouched. RemoveDirectoryW handles
            // folder links, DeleteFileW file links.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                if (!RemoveDirectoryW(full.c_str())) DeleteFileW(full.c_str());
            } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(full);
            } else {
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find.get(), &data));
    }
    // Comes after the search object's scope, as an open search handle can keep the folder from
    // disappearing.
    RemoveDirectoryW(path.c_str());
}

}  // namespace testing_support
