// The system's own words for an error code, read with FormatMessageW.
#include "core/system_error_text.h"

#include "core/unique_handles.h"

#include <windows.h>

std::wstring lastErrorText() { return systemErrorText(GetLastError()); }

std::wstring systemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buffer), 0,
                       nullptr);
    const tamrix::UniqueLocal<wchar_t*> owned(buffer);
    if (length == 0) return {};
    std::wstring text(buffer, length);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0) text.resize(text.size() - 2);
    return text;
}
