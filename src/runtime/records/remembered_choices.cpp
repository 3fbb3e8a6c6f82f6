// The per-user state files of the runtime preferences folder and the reading of "tamrix.prefs".
#include "runtime/records/remembered_choices.h"

#include <vector>

#include "core/constants.h"
#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "runtime/records/latin1_lines.h"

// Keeps small per-user files in a folder that the caller names in each call, and reads them afresh
// for every question. Each function builds its file name with fileIn and passes whole lines to and
// from the Latin-1 helpers; text supplied by a caller goes through refuseWide before it is
// written. The two compact path functions share this map and both refill it from the file first,
// so it is a working copy of the last file loaded, not a cache that outlives a call.
std::map<std::wstring, std::wstring> compactPathEntries;

namespace {

constexpr wchar_t prefsFileName[] = L"tamrix.prefs";

std::wstring fileIn(const std::wstring& folder, const wchar_t* name) { return folder + L"\\" + name; }

// A failure is logged but not returned: the callers go on to the write, and the result of that
// write decides whether they log success.
void createFolderOrLog(const std::wstring& folder, TXLogger::Logger& logger) {
    if (!createDirectories(folder)) logger.log([](std::ostream& out) { out << "Could not create folder"; });
}

// The files keep one byte per character: a value beyond that is refused rather than written
// as another path or version.
bool refuseWide(const std::wstring& value, const std::wstring& file, TXLogger::Logger* logger) {
    // True means refused, and the callers then return before the file is opened for writing. A
    // null logger loses only the message, not the refusal.
    if (fitsLatin1(value)) return false;
    if (logger) {
        logger->log([&](std::ostream& out) {
            out << "Did not write " << toUtf8(value) << " to " << toUtf8(file)
                << ": it holds a character the file cannot keep.";
        });
    }
    return true;
}

// A file that cannot be read leaves the map empty, without entries of an earlier load. When a key
// occurs on two lines, the later line wins.
void loadCompactPathEntries(const std::wstring& file) {
    compactPathEntries.clear();
    std::vector<std::wstring> lines;
    if (!readLatin1Lines(file, lines)) return;
    for (const std::wstring& line : lines) {
        // Only the first equals sign separates: "1.2=D:\a=b" gives the key "1.2" and the value
        // "D:\a=b".
        const std::size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) {
            // A line without a separator becomes both key and value, so "abc" goes back to the
            // file as "abc=abc" at the next rewrite.
            compactPathEntries[line] = line;
        } else {
            compactPathEntries[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
}

// Each pass works on the result of the one before: "D\:\\tx" becomes "D\:\tx" and then "D:\tx".
std::wstring unescapePrefsValue(const std::wstring& value) {
    std::wstring plain = replaceAll(value, L"\\\\", L"\\");
    plain = replaceAll(plain, L"\\:", L":");
    return replaceAll(plain, L"\\=", L"=");
}

}  // namespace

std::wstring getPreviouslySelectedPath(const std::wstring& folder, TXLogger::Logger& logger) {
    const std::wstring file = fileIn(folder, tamrix::locationIniName);
    std::vector<std::wstring> lines;
    // An empty first line counts as nothing remembered, even when other lines follow it.
    if (!fileExists(file) || !readLatin1Lines(file, lines) || lines.empty() || lines.front().empty()) return {};
    const std::wstring& line = lines.front();
    logger.log([&](std::ostream& out) { out << "Read from " << toUtf8(file) << " data was " << toUtf8(line); });
    return line;
}

void writeSelectedPath(const std::wstring& folder, const std::wstring& path, TXLogger::Logger& logger) {
    const std::wstring file = fileIn(folder, tamrix::locationIniName);
    if (refuseWide(path, file, &logger)) return;
    createFolderOrLog(folder, logger);
    if (!writeLatin1Lines(file, {path}, true)) return;
    logger.log([&](std::ostream& out) { out << "Wrote " << toUtf8(path) << " to " << toUtf8(file); });
}

std::wstring getPreviouslySelectedCompactPath(const std::wstring& folder, const std::wstring& version) {
    loadCompactPathEntries(fileIn(folder, tamrix::compactPathIniName));
    // Unlike the index operator, find adds no empty entry for an unknown version.
    const auto entry = compactPathEntries.find(version);
    return entry == compactPathEntries.end() ? std::wstring() : entry->second;
}

void writeSelectedCompactPath(const std::wstring& folder, const std::wstring& version, const std::wstring& parent,
                              TXLogger::Logger& logger) {
    const std::wstring file = fileIn(folder, tamrix::compactPathIniName);
    // Loaded first so that the file keeps the entries of the other versions.
    loadCompactPathEntries(file);
    // Both texts are tested before the map changes, so a refusal leaves the file and the map as
    // they were loaded.
    if (refuseWide(version, file, &logger) || refuseWide(parent, file, &logger)) return;
    compactPathEntries[version] = parent;
    createFolderOrLog(folder, logger);
    std::vector<std::wstring> lines;
    // The map is ordered by comparing keys as text, so "10.0" is written before "9.0".
    for (const auto& [key, value] : compactPathEntries) lines.push_back(key + L"=" + value);
    if (!writeLatin1Lines(file, lines, false)) return;
    logger.log([&](std::ostream& out) { out << "Wrote " << toUtf8(parent) << " to " << toUtf8(file); });
}

std::wstring readPrefs(const std::wstring& folder, const std::wstring& key, TXLogger::Logger& logger) {
    const std::wstring file = fileIn(folder, prefsFileName);
    std::vector<std::wstring> lines;
    if (!fileExists(file) || !readLatin1Lines(file, lines)) return {};
    for (const std::wstring& line : lines) {
        if (!line.empty() && line.front() == L'#') continue;
        if (!startsWith(line, key)) continue;
        // The one character after the key is the separator, whatever it is; a line that is
        // only the key has no value.
        const std::wstring value =
            line.size() > key.size() ? unescapePrefsValue(line.substr(key.size() + 1)) : std::wstring();
        logger.log([&](std::ostream& out) { out << "Read data from prefs current value for render was " << toUtf8(value); });
        // The first matching line ends the search even when its value is empty; later lines with
        // the same key are not looked at.
        return value;
    }
    return {};
}

bool isAgreementAccepted(const std::wstring& folder, const std::wstring& version) {
    std::vector<std::wstring> lines;
    if (!readLatin1Lines(fileIn(folder, tamrix::acceptDatName), lines)) return false;
    // The whole line has to match: an accepted "1.2" does not cover "1.2.1".
    for (const std::wstring& line : lines)
        if (line == version) return true;
    return false;
}

void writeAgreementAccepted(const std::wstring& folder, const std::wstring& version, TXLogger::Logger* logger) {
    const std::wstring file = fileIn(folder, tamrix::acceptDatName);
    if (refuseWide(version, file, logger)) return;
    // The result is dropped: after a failed write the version simply still reads as not accepted,
    // unless an earlier line holds it.
    writeLatin1Lines(file, {version}, true);
}

bool isCadInstalled(const std::wstring& folder) { return fileExists(fileIn(folder, tamrix::cadDatName)); }

void writeCadInstalled(const std::wstring& folder) { writeLatin1Lines(fileIn(folder, tamrix::cadDatName), {L"Yes"}, true); }
