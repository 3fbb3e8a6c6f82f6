/*
 * Handles files in binary mode, so line ends and zero bytes pass unchanged, and answers questions
 * about a path from its attributes or a trial open.
 */
#include "support/file_io.h"

#include <windows.h>

#include "core/unique_handles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

std::string readBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read fixture file");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write fixture file");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("short write of fixture file");
}

// True for folders as well as files.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isFolder(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so the folder bit alone would report a missing
    // path as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isOpenSomewhere(const std::wstring& path) {
    // Share mode 0 clashes with a handle already open for reading, writing or deleting.
    // OPEN_EXISTING creates nothing, and a missing file fails with another error, which gives
    // false.
    const tamrix::UniqueFile probe(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace testing_support
