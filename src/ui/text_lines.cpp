// Text-mode reading and strict UTF-8 decoding of the texts that the windows show.
#include "ui/text_lines.h"

#include <fstream>
#include <iterator>

namespace {

// The bytes as the platform's text mode delivers them.
std::string textModeBytes(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\x1A') break;
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out.push_back(c);
    }
    return out;
}

// Decodes one code point at i; false for a sequence that is not well-formed UTF-8.
bool decodeOne(const std::string& s, std::size_t& i, char32_t& codePoint) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t value = 0;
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
    if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    codePoint = value;
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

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

TextLines textLinesFromBytes(const std::string& bytes) {
    const std::string content = textModeBytes(bytes);
    TextLines result;
    std::wstring line;
    bool lineOpen = false;
    const auto endLine = [&] {
        result.text += line;
        result.text += L"\r\n";
        ++result.lines;
        line.clear();
        lineOpen = false;
    };
    std::size_t i = 0;
    while (i < content.size()) {
        char32_t codePoint = 0;
        if (!decodeOne(content, i, codePoint)) break;
        if (codePoint == U'\n') {
            endLine();
        } else {
            appendUtf16(line, codePoint);
            lineOpen = true;
        }
    }
    if (lineOpen) endLine();
    return result;
}

TextLines readTextLines(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file) return {};
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return textLinesFromBytes(bytes);
}
