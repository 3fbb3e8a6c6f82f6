// The run's log file: one flushed line per message, each behind a "%H:%M:%S " time stamp.
#pragma once

#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace TXLogger {

// Starts each further line of a message, so that it stands under the message text of the
// first line ("%H:%M:%S " is nine characters).
inline constexpr char continuation[] = "\n         ";

class Logger {
public:
    using Writer = std::function<void(std::ostream&)>;

    // A logger without a file: every line is dropped.
    Logger();
    // Makes the file anew for this user only (a file already there is deleted first), opens it
    // shared for reading and writing but not for deletion, and writes the "Program started at "
    // line. A file that cannot be made or opened drops every line.
    explicit Logger(const std::wstring& path);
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
    std::ofstream stream;
};

// The 24 characters of the C library's asctime form ("Sun Jan  5 03:04:05 2025"), English names.
std::string asctimeText(const std::tm& time);

}  // namespace TXLogger
