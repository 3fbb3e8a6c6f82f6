// Reading "size": a leading token, then records of set name, two numbers that are skipped,
// the archive's size and its digest, separated by white space.
#include "runtime/download/size_file.h"

#include <cwchar>
#include <fstream>
#include <limits>
#include <type_traits>

namespace {

// Blanks, tabs and line ends separate the tokens, and nothing else: the wide stream's own
// reading would also split at bytes such as 0xA0 and 0x85.
bool isSeparator(wchar_t c) { return c != L'\0' && std::wcschr(L" \t\n\v\f\r", c) != nullptr; }

// The next token, or false at the end of the file.
bool readToken(std::istream& in, std::wstring& token) {
    token.clear();
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        const wchar_t character = static_cast<unsigned char>(c);
        if (!isSeparator(character)) {
            token.push_back(character);
        } else if (!token.empty()) {
            return true;
        }
    }
    return !token.empty();
}

// A number field is its whole token, a decimal number of its type: an optional sign (a minus
// only for a signed type), then digits only, of a value the type holds. "20ab" is no number,
// rather than 20 with "ab" taken as the next field, which would shift every later field.
template <typename Number>
bool readWholeNumber(const std::wstring& token, Number& value) {
    std::size_t at = 0;
    const bool negative = !token.empty() && token[0] == L'-';
    if (!token.empty() && (negative || token[0] == L'+')) ++at;
    if (at == token.size() || (negative && !std::is_signed_v<Number>)) return false;
    const unsigned long long limit =
        static_cast<unsigned long long>(std::numeric_limits<Number>::max()) + (negative ? 1 : 0);
    unsigned long long magnitude = 0;
    for (; at < token.size(); ++at) {
        if (token[at] < L'0' || token[at] > L'9') return false;
        const unsigned digit = static_cast<unsigned>(token[at] - L'0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? static_cast<Number>(-static_cast<long long>(magnitude - 1) - 1) : static_cast<Number>(magnitude);
    return true;
}

}  // namespace

void readSizeRecords(const std::wstring& path, std::map<std::wstring, std::wstring>& checksums,
                     std::map<std::wstring, std::int64_t>& sizes) {
    // Text mode, one character per byte.
    std::ifstream in(path.c_str());
    std::wstring first;
    readToken(in, first);
    for (;;) {
        std::wstring name, unused32Text, unused64Text, sizeText, digest;
        if (!(readToken(in, name) && readToken(in, unused32Text) && readToken(in, unused64Text) &&
              readToken(in, sizeText) && readToken(in, digest)))
            break;
        std::uint32_t unused32 = 0;
        std::int64_t unused64 = 0, size = 0;
        if (!readWholeNumber(unused32Text, unused32) || !readWholeNumber(unused64Text, unused64) ||
            !readWholeNumber(sizeText, size))
            break;
        const std::wstring archive = name + L".isa";
        checksums[archive] = digest;
        sizes[archive] = size;
    }
}
