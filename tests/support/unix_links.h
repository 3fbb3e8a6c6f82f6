// Symbolic links made on the Linux side of a Wine path, for tests of link handling.
#pragma once

#include <string>

namespace testing_support {

// The Linux path of a Windows path, as Wine maps it; empty when not running under Wine.
std::string unixPathOf(const std::wstring& windowsPath);
// Makes linkPath a Linux symbolic link to target (a Windows path, mapped as above) and waits
// until Wine sees it. False when it could not be made.
bool makeUnixSymlink(const std::wstring& linkPath, const std::wstring& target);

// Removes a link made by makeUnixSymlink (the link only) and waits until it is gone.
bool removeUnixSymlink(const std::wstring& linkPath);

// A drive letter of the prefix (for example L'Y') that names folder while the object lives.
class TemporaryDrive {
public:
    TemporaryDrive(wchar_t letter, const std::wstring& folder);
    ~TemporaryDrive();
    TemporaryDrive(const TemporaryDrive&) = delete;
    TemporaryDrive& operator=(const TemporaryDrive&) = delete;
    // True when the drive's root can be seen.
    bool ready() const { return ready_; }
    std::wstring root() const { return std::wstring(1, letter_) + L":\\"; }

private:
    wchar_t letter_;
    std::string unixLink_;
    bool ready_ = false;
};

}  // namespace testing_support
