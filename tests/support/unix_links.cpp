// Wine's own export maps the paths; ln and rm are started as Linux programs, which Wine runs
// detached (no process handle), so their effect is waited for rather than the process.
#include "support/unix_links.h"

#include "support/process.h"
#include "support/window_driver.h"

#include <windows.h>

#include <cwctype>

namespace testing_support {

namespace {

std::wstring widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool visible(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void runDetached(const std::wstring& command) { startProcess(command); }

}  // namespace

std::string unixPathOf(const std::wstring& windowsPath) {
    using Mapper = char*(CDECL*)(LPCWSTR);
    const auto map = reinterpret_cast<Mapper>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!map) return {};
    char* path = map(windowsPath.c_str());
    if (!path) return {};
    std::string result = path;
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

bool makeUnixSymlink(const std::wstring& linkPath, const std::wstring& target) {
    const std::string unixLink = unixPathOf(linkPath);
    const std::string unixTarget = unixPathOf(target);
    if (unixLink.empty() || unixTarget.empty()) return false;
    runDetached(L"Z:\\bin\\ln -s \"" + widened(unixTarget) + L"\" \"" + widened(unixLink) + L"\"");
    return waitUntil([&] { return visible(linkPath); }, 10000);
}

bool removeUnixSymlink(const std::wstring& linkPath) {
    const std::string unixLink = unixPathOf(linkPath);
    if (unixLink.empty()) return false;
    runDetached(L"Z:\\bin\\rm -f \"" + widened(unixLink) + L"\"");
    return waitUntil([&] { return !visible(linkPath); }, 10000);
}

TemporaryDrive::TemporaryDrive(wchar_t letter, const std::wstring& folder) : letter_(letter) {
    // Wine keeps its drive letters as links in the prefix's dosdevices folder, beside c:.
    const std::string drives = unixPathOf(L"C:\\");
    const std::size_t c = drives.rfind("/c:");
    const std::string target = unixPathOf(folder);
    if (c == std::string::npos || target.empty() || visible(root())) return;
    unixLink_ = drives.substr(0, c + 1) + static_cast<char>(std::towlower(letter)) + ":";
    runDetached(L"Z:\\bin\\ln -s \"" + widened(target) + L"\" \"" + widened(unixLink_) + L"\"");
    ready_ = waitUntil([&] { return visible(root()); }, 10000);
}

TemporaryDrive::~TemporaryDrive() {
    if (unixLink_.empty()) return;
    runDetached(L"Z:\\bin\\rm -f \"" + widened(unixLink_) + L"\"");
    waitUntil([&] { return !visible(root()); }, 10000);
}

}  // namespace testing_support
