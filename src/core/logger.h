// The run's log file: one flushed line per message, each behind a "%H:%M:%S " time stamp.
#pragma once

#include <ctime>
#include <functional>
#include <sstream>
#include <string>

#include "core/owner_only_access.h"
#include "core/unique_handles.h"

namespace TXLogger {

// Starts each further line of a message, so that it stands under the message text of the
// first line ("%H:%M:%S " is nine characters).
inline constexpr char continuation[] = "\n         ";

class Logger {
public:
    using Writer = std::function<void(std::ostream&)>;

    // A logger without a file: every line is dropped.
    Logger();
    // Creates or empties the file, shared for reading and writing but not for deletion,
    // and writes the "Program started at " line. A file that does not open drops every line.
    // With Access::ownerOnly the file is made anew for this user only (one already there is
    // deleted first) and written through the handle that made it, and every line is dropped
    // when that cannot be done.
    explicit Logger(const std::wstring& path, Access access = Access::inherited);
    ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Runs the writer on an empty narrow stream and writes its text as one line.
    void log(Writer writer);
    void writeLine(const std::string& message);
    // Closes the file early, as the destructor would; later lines are dropped.
    void close();

    bool isOpen() const;

    std::wstring path;

private:
    void write(const std::string& text);

    tamrix::UniqueFile file;
};

// The 24 characters of the C library's asctime form ("Sun Jan  5 03:04:05 2025"), English names.
std::string asctimeText(const std::tm& time);

}  // namespace TXLogger
