// The run's log file: a "Program started at" line, then one flushed line per message.
#include "core/logger.h"

#include <ctime>
#include <cstdio>

namespace TXLogger {

namespace {

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    return local;
}

}  // namespace

std::string asctimeText(const std::tm& t) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[32];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[t.tm_wday % 7], months[t.tm_mon % 12],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    return text;
}

Logger::Logger() = default;

Logger::Logger(const std::wstring& path, Access access) : path(path) {
    // Emptied, an existing file would keep its own rights: an owner-only log is a new file.
    if (access == Access::ownerOnly && !createOwnerOnlyFile(path)) return;
    // Text mode: every line feed reaches the file as CR LF. The runtime library opens the
    // file shared for reading and writing, not for deletion.
    stream.open(path.c_str(), std::ios::out | std::ios::trunc);
    if (stream.is_open()) stream << "Program started at " << asctimeText(localNow()) << '\n';
}

Logger::~Logger() { close(); }

void Logger::log(Writer writer) {
    std::ostringstream message;
    writer(message);
    writeLine(message.str());
}

void Logger::writeLine(const std::string& message) {
    if (!stream.is_open()) return;
    const std::tm t = localNow();
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%.2d:%.2d:%.2d ", t.tm_hour, t.tm_min, t.tm_sec);
    stream << prefix << message << '\n';
    stream.flush();
}

void Logger::close() {
    if (stream.is_open()) stream.close();
}

bool Logger::isOpen() const { return stream.is_open(); }

}  // namespace TXLogger
