// A fresh folder below the Windows temporary folder, removed with everything in it at the end.
#pragma once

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

// Removes a tree with plain Win32 calls, clearing read-only bits; independent of the code under test.
void removeTree(const std::wstring& path);

}  // namespace testing_support
