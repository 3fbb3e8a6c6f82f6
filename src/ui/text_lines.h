// Reading the licence and help texts: UTF-8 in text mode, split at line feeds.
#pragma once

#include <string>

struct TextLines {
    std::wstring text;  // every line followed by CR LF
    int lines = 0;
};

// CR LF reads as LF, a lone CR stays in its line, a byte 0x1A ends the content, a byte-order
// mark stays as U+FEFF. Reading stops at the first undecodable sequence; the part of its line
// read before it still counts. A file that cannot be opened gives no lines.
TextLines readTextLines(const std::wstring& path);

// The same for bytes already in memory.
TextLines textLinesFromBytes(const std::string& bytes);
