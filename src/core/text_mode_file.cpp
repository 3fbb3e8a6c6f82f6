// Text-mode reading done on the bytes, so that every reader of the payload's texts sees the same content.
#include "core/text_mode_file.h"

#include <fstream>
#include <iterator>

TextModeFile readTextModeFile(const std::wstring& path) {
    TextModeFile file;
    std::ifstream stream(path.c_str(), std::ios::binary);
    file.opened = stream.is_open();
    if (!file.opened) return file;
    const std::string raw{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    file.failed = stream.bad();
    file.bytes = textModeBytes(raw);
    return file;
}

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
