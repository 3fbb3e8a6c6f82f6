// Wide to UTF-8 for the log, UTF-8 to wide (substituting or strict), and ANSI code page to wide.
#include "core/text_conversion.h"

#include <windows.h>

// The Windows-backed conversions call the system twice, first without an output buffer to learn
// the size, then to fill a string of that size; a sizing call that yields nothing gives an empty
// result. Explicit lengths are passed, so no terminator is counted in the result. The strict path
// makes no system call: fromUtf8Strict walks the bytes with decodeOne, which checks a sequence and
// advances the index, and appendUtf16 stores each code point as UTF-16.
std::string toUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                                            size, nullptr, nullptr);
    if (written <= 0) return {};
    result.resize(static_cast<std::size_t>(written));
    return result;
}

std::wstring fromUtf8(const std::string& text) {
    // The system call treats a length of 0 as an error, so empty input is answered before it.
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

namespace {

// Decodes one code point at i; false for a sequence that is not well-formed UTF-8.
bool decodeOne(const std::string& s, std::size_t& i, char32_t& codePoint) {
    // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and pass
    // the ASCII test below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t value = 0;
    // Smallest value that needs this sequence length; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    // The last byte needed is at i + extra, so a sequence cut off by the end of the text fails
    // before any read past it.
    if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    codePoint = value;
    // The index moves only on success; on failure it still points at the lead byte.
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

// Expects a code point decodeOne accepted. Above 0xFFFF it becomes a surrogate pair: 0x1F600
// leaves 0xF600, giving 0xD83D and 0xDE00.
void appendUtf16(std::wstring& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<wchar_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
}

}  // namespace

bool fromUtf8Strict(const std::string& text, std::wstring& decoded) {
    // Empty input therefore succeeds with an empty result, and a failure leaves just the part
    // decoded before it.
    decoded.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t codePoint = 0;
        if (!decodeOne(text, i, codePoint)) return false;
        appendUtf16(decoded, codePoint);
    }
    return true;
}

std::wstring toWide(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    // The explicit length carries embedded zeros through the conversion, so the text is cut here.
    const std::size_t zero = result.find(L'\0');
    if (zero != std::wstring::npos) result.resize(zero);
    return result;
}
