// Paths, shell folders, environment variables and file tests, each one Win32 call made a value.
#include "core/file_helpers.h"

#include "core/unique_handles.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

namespace {

std::wstring untilFirstZero(const wchar_t* text) { return std::wstring(text); }

}  // namespace

bool listFiles(const std::wstring& pattern, std::vector<std::wstring>& names) {
    WIN32_FIND_DATAW data;
    tamrix::UniqueFind find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return false;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(data.cFileName);
    } while (FindNextFileW(find.get(), &data));
    return true;
}

std::wstring launcherPath(unsigned long capacity) {
    // One more zero than the call may fill, so that a cut path still ends.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(capacity) + 1, L'\0');
    if (GetModuleFileNameW(nullptr, buffer.data(), capacity) == 0) return {};
    return untilFirstZero(buffer.data());
}

std::wstring tempPath() {
    const DWORD size = GetTempPathW(0, nullptr);
    if (size == 0) return {};
    std::vector<wchar_t> buffer(size + 1, L'\0');
    if (GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data()) == 0) return {};
    return untilFirstZero(buffer.data());
}

std::wstring shortPathOf(const std::wstring& path) {
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::vector<wchar_t> buffer(size + 1, L'\0');
    if (GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())) == 0) return path;
    return untilFirstZero(buffer.data());
}

std::wstring shellFolderPath(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    // A folder the shell cannot tell is an empty text, never whatever the buffer holds.
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer))) return {};
    return untilFirstZero(buffer);
}

std::wstring userProfileFolder(bool shortPath) {
    const std::wstring profile = shellFolderPath(CSIDL_PROFILE);
    if (!shortPath || profile.empty()) return profile;
    return shortPathOf(profile);
}

std::wstring localAppDataFolder() { return shellFolderPath(CSIDL_LOCAL_APPDATA); }

bool getEnvironmentVariable(const std::wstring& name, std::wstring& value) {
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) return false;
    std::vector<wchar_t> buffer(size + 1, L'\0');
    GetEnvironmentVariableW(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    value = untilFirstZero(buffer.data());
    return true;
}

std::wstring parentDirectory(const std::wstring& path) {
    const std::size_t last = path.find_last_of(L"\\/");
    if (last == std::wstring::npos || last == 0) return {};
    return path.substr(0, last);
}

bool folderExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool fileExists(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    const tamrix::UniqueFind find(FindFirstFileW(path.c_str(), &data));
    return find.valid();
}
