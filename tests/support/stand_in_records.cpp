#include "support/stand_in_records.h"

#include <windows.h>

#include <fstream>

#include "core/text_conversion.h"

namespace testing_support {

namespace {

bool takeField(const std::string& line, const char* key, std::wstring& value) {
    const std::string prefix = std::string(key) + " ";
    // The blank belongs to the prefix, so "args x" does not match "arg". A line of the key alone
    // also matches, with an empty value, which keeps an empty argument in the list.
    if (line.compare(0, prefix.size(), prefix) != 0 && line != key) return false;
    value = line.size() > prefix.size() ? fromUtf8(line.substr(prefix.size())) : std::wstring();
    return true;
}

}  // namespace

std::vector<StandInRecord> readStandInRecords(const std::wstring& path) {
    std::vector<StandInRecord> records;
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return records;
    StandInRecord current;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::wstring value;
        if (line == "end") {
            // Only an "end" line stores a block, so one that is still being written is left out.
            records.push_back(current);
            current = StandInRecord{};
        } else if (takeField(line, "program", value)) {
            current.program = value;
        } else if (takeField(line, "commandline", value)) {
            current.commandLine = value;
        } else if (takeField(line, "parameters", value)) {
            current.parameters = value;
        } else if (takeField(line, "folder", value)) {
            current.folder = value;
        } else if (takeField(line, "started", value)) {
            current.started = std::stoull(value);
        } else if (takeField(line, "arg", value)) {
            current.args.push_back(value);
        } else if (takeField(line, "logfile", value)) {
            current.logFile = value;
        }
    }
    return records;
}

std::vector<StandInRecord> waitForStandInRecords(const std::wstring& path, size_t count, unsigned long timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        std::vector<StandInRecord> records = readStandInRecords(path);
        // Tested after the read, so a timeout of 0 still reads once; at the deadline the caller
        // may get fewer than count records.
        if (records.size() >= count || GetTickCount64() >= deadline) return records;
        Sleep(50);
    }
}

std::vector<std::wstring> splitAtBlanks(const std::wstring& text) {
    std::vector<std::wstring> tokens;
    if (text.empty()) return tokens;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(L' ', start);
        // Each blank separates: "a  b" with two blanks gives "a", "" and "b". For the last token
        // blank is npos, and substr cuts the oversized count at the end.
        tokens.push_back(text.substr(start, blank - start));
        if (blank == std::wstring::npos) return tokens;
        start = blank + 1;
    }
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const std::wstring& name, const wchar_t* value) : name_(name) {
    std::wstring buffer(32768, L'\0');
    // A result of 0 means either an empty or an unset variable; only the last error tells them
    // apart, so it is cleared first.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    hadOld_ = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    old_ = buffer.substr(0, n);
    SetEnvironmentVariableW(name.c_str(), value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    // A null value removes the variable, which restores one that was not set before.
    SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr);
}

}  // namespace testing_support
