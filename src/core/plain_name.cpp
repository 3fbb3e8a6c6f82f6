// The check of a plain name.
#include "core/plain_name.h"

#include <algorithm>
#include <cwchar>

bool isReservedDeviceName(const std::wstring& name) {
    // Compared in place: the tar reader asks this of every component it writes.
    std::size_t length = std::min(name.find(L'.'), name.size());
    while (length > 0 && name[length - 1] == L' ') --length;
    for (const wchar_t* device : reservedDeviceNames)
        if (std::wcslen(device) == length && _wcsnicmp(name.c_str(), device, length) == 0) return true;
    return false;
}

bool isPlainName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    if (name.size() > maxPlainNameLength) return false;
    for (const wchar_t c : name)
        if (c < 0x20 || std::wcschr(plainNameForbiddenCharacters, c) != nullptr) return false;
    if (name.back() == L'.' || name.back() == L' ') return false;
    return !isReservedDeviceName(name);
}
