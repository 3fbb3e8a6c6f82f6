// The one-time rewrite of the runtime's settings file, through a temporary file beside it.
#include "runtime/records/settings_file.h"

#include <windows.h>

#include <array>
#include <fstream>
#include <vector>

#include "core/file_helpers.h"
#include "core/logger.h"
#include "core/string_helpers.h"
#include "core/system_error_text.h"
#include "core/text_conversion.h"
#include "runtime/records/latin1_lines.h"

namespace {

constexpr wchar_t settingsSubpath[] = L"\\bin\\win64\\tamrix.ini";
constexpr wchar_t temporarySuffix[] = L".tmp";
constexpr char marker[] = "# Runtime Updated";
constexpr std::array<const char*, 3> droppedPrefixes = {"-Djava.security.manager", "-Djava.security.policy",
                                                        "-Dtx.javasecurity"};
constexpr std::array<const char*, 3> addedLines = {"-Xverify:none", "-Dtx.javasecurity=off", ""};

bool isDropped(const std::string& line) {
    if (line.empty()) return true;
    for (const char* prefix : droppedPrefixes)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// The new content; false when the file carries the marker already.
bool rewrittenLines(const std::vector<std::string>& lines, std::vector<std::string>& result) {
    if (!lines.empty()) {
        if (lines.front() == marker) return false;
        result.push_back(marker);
    }
    for (const std::string& line : lines)
        if (!isDropped(line)) result.push_back(line);
    result.insert(result.end(), addedLines.begin(), addedLines.end());
    return true;
}

bool writeByteLines(const std::wstring& path, const std::vector<std::string>& lines) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines) out << line << "\r\n";
    out.close();
    return !out.fail();
}

}  // namespace

void updateSettingsFile(const std::wstring& runtimeRoot, TXLogger::Logger& logger) {
    const std::wstring ini = runtimeRoot + settingsSubpath;
    const std::wstring tmp = ini + temporarySuffix;
    if (!fileExists(ini)) return;

    // Read whole as bytes: the content after a 0x1A byte is kept, not lost in the rewrite.
    std::vector<std::string> lines;
    if (!readByteLines(ini, lines)) return;
    std::vector<std::string> result;
    if (!rewrittenLines(lines, result)) {
        // A temporary file left by an earlier, failed replacement goes as well.
        DeleteFileW(tmp.c_str());
        return;
    }
    if (!writeByteLines(tmp, result)) {
        DeleteFileW(tmp.c_str());
        return;
    }
    if (!ReplaceFileW(ini.c_str(), tmp.c_str(), nullptr, 0, nullptr, nullptr)) {
        const std::wstring reason = lastErrorText();
        DeleteFileW(tmp.c_str());
        logger.log([&](std::ostream& out) {
            out << "Could not update ini file " << toUtf8(ini) << ": " << toUtf8(reason);
        });
        return;
    }
    logger.log([](std::ostream& out) { out << "Updated ini file."; });
}
