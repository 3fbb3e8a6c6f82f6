// Reading a text file as the platform's text mode delivers it: a CR LF pair reads as one LF, a
// CR elsewhere stays, and a byte 0x1A ends the readable content.
#pragma once

#include <string>

struct TextModeFile {
    bool opened = false;
    // Reading failed for another reason than the end of the file.
    bool failed = false;
    std::string bytes;
};

TextModeFile readTextModeFile(const std::wstring& path);

// The same rules applied to bytes already in memory.
std::string textModeBytes(const std::string& raw);
