// The check of a plain name.
#include "core/plain_name.h"

#include <cwchar>

bool isReservedDeviceName(const std::wstring& name) {
    std::wstring stem = name.substr(0, name.find(L'.'));
    stem.erase(stem.find_last_not_of(L' ') + 1);
    for (const wchar_t* device : reservedDeviceNames)
        if (_wcsicmp(stem.c_str(), device) == 0) return true;
    return false;
}

bool isPlainName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (const wchar_t c : name)
        if (c < 0x20 || std::wcschr(plainNameForbiddenCharacters, c) != nullptr) return false;
    if (name.back() == L'.' || name.back() == L' ') return false;
    return !isReservedDeviceName(name);
}
