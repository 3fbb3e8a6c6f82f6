// The 8-bit line form of the state files, the install-set records and the settings file.
#include "runtime/records/latin1_lines.h"

#include <fstream>
#include <iterator>

bool readByteLines(const std::wstring& path, std::vector<std::string>& lines) {
    // Read as bytes and split here: a 0x1A byte is an ordinary character, not the end of the text.
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        std::size_t length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        lines.push_back(bytes.substr(start, length));
        start = end + 1;
    }
    return true;
}

bool readLatin1Lines(const std::wstring& path, std::vector<std::wstring>& lines) {
    std::vector<std::string> byteLines;
    if (!readByteLines(path, byteLines)) return false;
    for (const std::string& bytes : byteLines) {
        std::wstring line;
        line.reserve(bytes.size());
        for (const char c : bytes) line.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        lines.push_back(std::move(line));
    }
    return true;
}

bool fitsLatin1(const std::wstring& text) {
    for (const wchar_t c : text)
        if (static_cast<unsigned>(c) > 0xFF) return false;
    return true;
}

std::string toLatin1(const std::wstring& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const wchar_t c : text) bytes.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    return bytes;
}

namespace {

// True when the file's last byte is not a line feed: its last line has no line end.
bool endsInsideALine(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0) return false;
    in.seekg(-1, std::ios::end);
    return in.get() != '\n';
}

}  // namespace

bool writeLatin1Lines(const std::wstring& path, const std::vector<std::wstring>& lines, bool append) {
    // A last line without its line end (a file cut short, or written by another program) would
    // run into the first line appended, and both records would be lost.
    const bool startNewLine = append && endsInsideALine(path);
    std::ofstream out(path.c_str(), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) return false;
    if (startNewLine) out << "\r\n";
    for (const std::wstring& line : lines) out << toLatin1(line) << "\r\n";
    return true;
}
