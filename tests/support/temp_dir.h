// A fresh folder below the Windows temporary folder, removed with everything in it at the end.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& path() const { return path_; }
    // path() + "\" + relative
    std::wstring operator/(const std::wstring& relative) const;

private:
    std::wstring path_;
};

// Makes a folder below base, with its parents, whose path is exactly length characters long
// (components of at most 200 characters, for paths past MAX_PATH); returns its path.
std::wstring makeFolderOfLength(const std::wstring& base, std::size_t length);

// Removes a tree with plain Win32 calls, clearing read-only bits; independent of the code under test.
void removeTree(const std::wstring& path);

}  // namespace testing_support
