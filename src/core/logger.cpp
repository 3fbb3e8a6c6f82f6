// The run's log file: a "Program started at" line, then one flushed line per message.
#include "core/logger.h"
#include "core/owner_only_access.h"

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
    // Emptied, an existing file would keep its own rights: an owner-only log is a new file,
    // never opened again by name, so that nothing can be put in its place in between.
    if (access == Access::ownerOnly)
        file = createOwnerOnlyFile(path);
    else
        file.reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) write("Program started at " + asctimeText(localNow()) + '\n');
}

Logger::~Logger() { close(); }

void Logger::log(Writer writer) {
    std::ostringstream message;
    writer(message);
    writeLine(message.str());
}

void Logger::writeLine(const std::string& message) {
    if (!file) return;
    const std::tm t = localNow();
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%.2d:%.2d:%.2d ", t.tm_hour, t.tm_min, t.tm_sec);
    write(prefix + message + '\n');
}

// As a text-mode stream writes: every line feed reaches the file as CR LF, at once.
void Logger::write(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() + 16);
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Logger::close() { file.reset(); }

bool Logger::isOpen() const { return file.valid(); }

}  // namespace TXLogger
