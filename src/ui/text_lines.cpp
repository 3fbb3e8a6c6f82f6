// The licence and help texts as the windows show them: text-mode bytes, strict UTF-8, lines.
#include "ui/text_lines.h"

#include "core/text_conversion.h"
#include "core/text_mode_file.h"

namespace {

// content: bytes as text mode delivers them.
TextLines linesOf(const std::string& content) {
    // Strict, unlike the information file: the text ends where the file cannot be decoded, as
    // a stream of decoded characters ends its reading there.
    std::wstring decoded;
    fromUtf8Strict(content, decoded);
    TextLines result;
    std::size_t start = 0;
    while (start < decoded.size()) {
        std::size_t end = decoded.find(L'\n', start);
        if (end == std::wstring::npos) end = decoded.size();
        result.text.append(decoded, start, end - start);
        result.text += L"\r\n";
        ++result.lines;
        start = end + 1;
    }
    return result;
}

}  // namespace

TextLines textLinesFromBytes(const std::string& bytes) { return linesOf(textModeBytes(bytes)); }

TextLines readTextLines(const std::wstring& path) { return linesOf(readTextModeFile(path).bytes); }
