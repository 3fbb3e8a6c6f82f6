/*
 * Converts in two passes, one to measure and one to fill; empty text returns early because
 * MultiByteToWideChar treats a zero length as an error.
 */
#include "support/utf8_text.h"

#include <windows.h>

namespace testing_support {

std::wstring fromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace testing_support
