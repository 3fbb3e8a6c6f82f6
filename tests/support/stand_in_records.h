// Reading the records the stand-in programs append (format: support/stand_in_protocol.h).
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct StandInRecord {
    std::wstring program;
    std::wstring commandLine;
    std::wstring parameters;
    std::wstring folder;
    unsigned long long started = 0;
    std::vector<std::wstring> args;
    std::wstring logFile;  // "found" or "absent"; empty for the stand-ins that do not tell
};

// The complete records of the file, in the order they were written; none when it is missing.
std::vector<StandInRecord> readStandInRecords(const std::wstring& path);

// Polls until the file holds at least count complete records or timeoutMs has passed.
std::vector<StandInRecord> waitForStandInRecords(const std::wstring& path, size_t count,
                                                 unsigned long timeoutMs = 20000);

// The parameter text split at single blanks, the way the launcher joins its tokens.
std::vector<std::wstring> splitAtBlanks(const std::wstring& text);

// Sets (or, with nullptr, removes) an environment variable for the test and what it starts;
// the old value comes back when the object ends.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const std::wstring& name, const wchar_t* value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::wstring name_;
    std::wstring old_;
    bool hadOld_ = false;
};

}  // namespace testing_support
