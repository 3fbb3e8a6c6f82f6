// The fuzz targets: each writes the case's bytes where its reader looks, runs the real reader
// and compares what came out with what the reader's documentation allows.
#include "fuzz_targets.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "core/argument_parser.h"
#include "core/constants.h"
#include "core/logger.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "payload/archive_unpacker.h"
#include "payload/tar_reader.h"
#include "runtime/download/size_file.h"
#include "runtime/info_file.h"
#include "runtime/records/install_set_records.h"
#include "runtime/records/remembered_choices.h"
#include "runtime/records/settings_file.h"
#include "runtime/runtime_info.h"
#include "support/file_io.h"
#include "support/reported_error.h"
#include "support/temp_dir.h"

namespace fuzz {

namespace {

using testing_support::ReportedError;

constexpr wchar_t logName[] = L"fuzz.log";
constexpr wchar_t stateVersion[] = L"8.0.0.1-demo";
constexpr char settingsMarker[] = "# Runtime Updated";

Verdict unexpected(std::string detail) { return {"unexpected", std::move(detail), {}}; }
// A sound case names the way it went, so that the run can show which paths it reached.
Verdict fine(std::string outcome) { return {"ok", std::move(outcome), {}}; }

// The lines of the small 8-bit files as the documentation defines them: split at LF, a CR
// right before an LF belongs to the line end, a last line without a line end counts.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string line = bytes.substr(start, end - start);
        if (end < bytes.size() && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::wstring widen(const std::string& bytes) {
    std::wstring text;
    for (const char c : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return text;
}

std::set<std::wstring> widenedLines(const std::string& bytes) {
    std::set<std::wstring> lines;
    for (const std::string& line : linesOf(bytes)) lines.insert(widen(line));
    return lines;
}

// Wide text for the host, exactly: the UTF-16 code units as hexadecimal, low byte first.
std::string hexWide(const std::wstring& text) {
    std::string hex;
    for (const wchar_t c : text) {
        char unit[8];
        std::snprintf(unit, sizeof unit, "%02x%02x", c & 0xFF, (c >> 8) & 0xFF);
        hex += unit;
    }
    return hex.empty() ? "-" : hex;
}

// The CRC-32 of zlib: the host compares each written file's bytes by it and its size.
std::string crc32Text(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    char text[12];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc ^ 0xFFFFFFFFu));
    return text;
}

// "D <path>" or "F <path> <size> <crc32>" for everything below folder, one line each.
std::string treeLines(const std::wstring& folder) {
    std::string lines;
    for (const auto& [path, entry] : listTree(folder)) {
        if (entry.folder) {
            lines += "D " + hexWide(path.substr(0, path.size() - 1)) + "\n";
        } else {
            const std::string bytes = testing_support::readBytes(L"\\\\?\\" + folder + L"\\" + path);
            lines += "F " + hexWide(path) + " " + std::to_string(bytes.size()) + " " + crc32Text(bytes) + "\n";
        }
    }
    return lines;
}

// The destination folder, of the length the case asks for (0: as it comes). Only the
// destination itself is writable.
std::wstring destinationFolder(WorkArea& area, unsigned length) {
    std::wstring dest = area.makeFolder(L"dest", false);
    if (length > dest.size()) dest = testing_support::makeFolderOfLength(dest, length);
    return area.makeFolder(dest.substr(area.root.size() + 1), true);
}

std::size_t logLines(const std::wstring& path) {
    const std::string text = testing_support::readBytes(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The host predicts every case from the stream with a reader of its own: the driver reports
// what untar gave and wrote.
Verdict runTar(const FuzzCase& c, WorkArea& area) {
    area.writeInput(L"in.tar", c.input);
    area.changing.insert(logName);
    const std::wstring dest = destinationFolder(area, c.param & 0xFFFF);
    static const std::array<std::vector<const wchar_t*>, 4> selections = {{
        {},
        {L"mixed", L"ini"},
        {L""},
        {L"\u00e9"},
    }};
    const std::vector<const wchar_t*>& names = selections[(c.param >> 16) & 3];
    tamrix::UniqueStdioFile file(_wfopen((area / L"in.tar").c_str(), L"rb"));
    if (!file) return unexpected("cannot open the input");
    int result = 0;
    {
        TXLogger::Logger logger(area / logName);
        result = untar(file.get(), dest.c_str(), names.data(), static_cast<int>(names.size()), &logger);
    }
    if (result != 0 && result != 1) return unexpected("untar returned " + std::to_string(result));
    std::string seen = "dest " + hexWide(dest) + "\nresult " + std::to_string(result) + "\n";
    for (const wchar_t* name : names) seen += "select " + hexWide(name) + "\n";
    // The logger's own first line is not the reader's.
    seen += "log " + std::to_string(logLines(area / logName) - 1) + "\n" + treeLines(dest);
    return {"ok", result == 0 ? "end block reached" : "refused", seen};
}

Verdict runIsa(const FuzzCase& c, WorkArea& area) {
    const std::wstring src = area.makeFolder(L"src", false);
    area.writeInput(L"src\\a.isa", c.input);
    area.changing.insert(logName);
    TXLogger::Logger logger(area / logName);
    const std::wstring dest = destinationFolder(area, c.param & 0xFFFF);
    testing_support::ThrowingErrorProvider errors;
    static const std::array<std::wstring, 3> reports = {L"Can't open file", L"Failed to decompress",
                                                        L"Failed to extract"};
    std::wstring report;
    try {
        isahandler::unpack(L"a.isa", src, dest, logger, errors);
    } catch (const ReportedError& e) {
        const auto known = std::find_if(reports.begin(), reports.end(),
                                        [&](const std::wstring& r) { return startsWith(e.message, r + L" "); });
        if (known == reports.end()) return unexpected("report " + toUtf8(e.message));
        report = *known;
    }
    // Only a failed decompression may leave the temporary ".tar" behind.
    if (testing_support::exists(dest + L"\\a.tar") && report != reports[1])
        return unexpected("a.tar left after " + (report.empty() ? std::string("success") : toUtf8(report)));
    return fine(report.empty() ? "unpacked" : toUtf8(report));
}

Verdict runInfo(const FuzzCase& c, WorkArea& area) {
    area.writeInput(L"version.info", c.input);
    area.writeInput(L"root\\uninstall\\isl\\isl.dat", "runtime_core\r\nrt.runtime\r\n");
    area.writeInput(L"root\\uninstall\\isl\\bw.dat", "ProductA\r\n");
    TXLogger::Logger logger;
    testing_support::ThrowingErrorProvider errors;
    std::string outcome = "lists read";
    InfoFile file(area / L"version.info");
    if (!file.isOpen()) return unexpected("the information file did not open");
    RuntimeInfo info;
    info.version = file.readLine();
    // An accepted version must make exactly one folder of exactly its name, as the runtime root
    // is made (no "\\?\\" form); the host checks either answer against the documented rule.
    const bool accepted = isUsableVersionFolderName(info.version);
    const std::wstring versions = area.makeFolder(L"v", true);
    const std::string seen = "version " + hexWide(info.version) + "\naccepted " + (accepted ? "1" : "0") + "\n";
    if (accepted) {
        const BOOL made = CreateDirectoryW((versions + L"\\" + info.version).c_str(), nullptr);
        const DWORD error = made ? 0 : GetLastError();
        const Tree appeared = listTree(versions);
        if (appeared.size() != 1 || appeared.begin()->first != info.version + L"\\") {
            std::string names;
            for (const auto& entry : appeared) names += " " + toUtf8(entry.first);
            return {"unexpected",
                    "accepted version " + toUtf8(info.version) + " made" + (names.empty() ? " nothing" : names) +
                        (made ? "" : " (error " + std::to_string(error) + ")"),
                    seen};
        }
    }
    for (int line = 2; line <= 12; ++line) file.readLine();
    info.runtimeRoot = area / L"root";
    try {
        readBridgewayProductsToInfo(file, info, logger, errors);
        readInstallSetToInfo(file, info, logger, errors);
    } catch (const ReportedError& e) {
        // The host judges a refused set name by the plain-name rule.
        const std::wstring refusedName = L"An install set name in version.info is not a valid file name: \"";
        if (startsWith(e.message, refusedName) && endsWith(e.message, L"\"")) {
            const std::wstring name = e.message.substr(refusedName.size(), e.message.size() - refusedName.size() - 1);
            return {"ok", "set name refused", seen + "refused " + hexWide(name) + "\n"};
        }
        if (!startsWith(e.message, L"Invalid count line in version.info: ") &&
            e.message != L"version.info could not be read.")
            return unexpected("report " + toUtf8(e.message));
        outcome = "count refused";
    }
    // Names are never invented: each one is a line of the file.
    const std::size_t lines = static_cast<std::size_t>(std::count(c.input.begin(), c.input.end(), '\n')) + 1;
    if (info.bridgewayToRegister.size() + info.archivesToInstall.size() > lines)
        return unexpected("more names than lines");
    for (const std::wstring& archive : info.archivesToInstall)
        if (!endsWith(archive, L".isa"))
            return unexpected("archive name without .isa: " + toUtf8(archive));
    return {"ok", outcome + (accepted ? ", version accepted" : ", version refused"), seen};
}

// A decimal number of a field's type, as the list's description has it: an optional sign
// (a minus only for a signed type), then only digits, of a value that the type holds.
bool decimalOfType(const std::string& token, bool isSigned, unsigned long long maxMagnitude, std::int64_t& value) {
    std::size_t at = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '+' || negative)) ++at;
    if (negative && !isSigned) return false;
    if (at == token.size()) return false;
    // A negative number of a signed 64-bit field may be one larger in magnitude.
    const unsigned long long limit = negative ? maxMagnitude + 1 : maxMagnitude;
    unsigned long long magnitude = 0;
    for (; at < token.size(); ++at) {
        if (token[at] < '0' || token[at] > '9') return false;
        const unsigned digit = static_cast<unsigned>(token[at] - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

// The list as its description gives it: text up to a 0x1A byte (text mode, where CR LF is one
// line end), one character per byte, tokens separated by white space (blanks, tabs, line ends,
// and the C library's other white space: vertical tab, form feed, carriage return); the first
// token skipped; then records of five: a name, an unsigned 32-bit, a signed 64-bit, the size
// (signed 64-bit) and the digest, until a record cannot be read whole; a later record of a
// name wins.
std::map<std::wstring, std::pair<std::int64_t, std::wstring>> documentedSizeRecords(const std::string& input) {
    std::vector<std::string> tokens(1);
    for (const char c : input.substr(0, input.find('\x1A'))) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            if (!tokens.back().empty()) tokens.emplace_back();
        } else {
            tokens.back().push_back(c);
        }
    }
    if (tokens.back().empty()) tokens.pop_back();
    constexpr unsigned long long u32 = 0xFFFFFFFFull, i64 = 0x7FFFFFFFFFFFFFFFull;
    std::map<std::wstring, std::pair<std::int64_t, std::wstring>> records;
    for (std::size_t at = 1; at + 5 <= tokens.size(); at += 5) {
        std::int64_t unused = 0, size = 0;
        if (!decimalOfType(tokens[at + 1], false, u32, unused) || !decimalOfType(tokens[at + 2], true, i64, unused) ||
            !decimalOfType(tokens[at + 3], true, i64, size))
            break;
        records[widen(tokens[at]) + L".isa"] = {size, widen(tokens[at + 4])};
    }
    return records;
}

Verdict runSize(const FuzzCase& c, WorkArea& area) {
    area.writeInput(L"size", c.input);
    std::map<std::wstring, std::wstring> checksums;
    std::map<std::wstring, std::int64_t> sizes;
    readSizeRecords(area / L"size", checksums, sizes);
    std::map<std::wstring, std::pair<std::int64_t, std::wstring>> read;
    for (const auto& [name, size] : sizes) read[name] = {size, checksums.count(name) ? checksums[name] : L"?"};
    const auto documented = documentedSizeRecords(c.input);
    if (checksums.size() != sizes.size() || read != documented) {
        // Name the first record that differs, so that the finding says which rule it broke.
        auto r = read.begin();
        auto d = documented.begin();
        while (r != read.end() && d != documented.end() && *r == *d) ++r, ++d;
        const auto describe = [](const auto& it, const auto& end) {
            return it == end ? std::string("none")
                             : "'" + toUtf8(it->first) + "' " + std::to_string(it->second.first) + " '" +
                                   toUtf8(it->second.second) + "'";
        };
        return unexpected("records: read " + std::to_string(read.size()) + ", documented " +
                          std::to_string(documented.size()) + "; first difference: read " + describe(r, read.end()) +
                          ", documented " + describe(d, documented.end()));
    }
    return fine(read.empty() ? "no record" : "records read");
}

// The documented rewrite: the marker, the lines that stay, the three lines at the end; a file
// that starts with the marker stays as it is.
std::string rewrittenSettings(const std::string& input) {
    const std::vector<std::string> lines = linesOf(input);
    if (!lines.empty() && lines.front() == settingsMarker) return input;
    std::string out = lines.empty() ? "" : std::string(settingsMarker) + "\r\n";
    for (const std::string& line : lines) {
        const bool dropped = line.empty() || line.rfind("-Djava.security.manager", 0) == 0 ||
                             line.rfind("-Djava.security.policy", 0) == 0 || line.rfind("-Dtx.javasecurity", 0) == 0;
        if (!dropped) out += line + "\r\n";
    }
    return out + "-Xverify:none\r\n-Dtx.javasecurity=off\r\n\r\n";
}

Verdict runSettings(const FuzzCase& c, WorkArea& area) {
    const std::wstring folder = area.makeFolder(L"root\\bin\\win64", true);
    area.writeInput(L"root\\bin\\win64\\tamrix.ini", c.input);
    area.changing.insert(logName);
    TXLogger::Logger logger(area / logName);
    updateSettingsFile(area / L"root", logger);
    if (testing_support::exists(folder + L"\\tamrix.ini.tmp")) return unexpected("tamrix.ini.tmp left behind");
    const std::string now = testing_support::readBytes(folder + L"\\tamrix.ini");
    if (now != rewrittenSettings(c.input)) return unexpected("tamrix.ini is not the documented rewrite");
    return fine(now == c.input ? "left as it was" : "rewritten");
}

// The state files: each reader's answer, and that what a writer records is read back with
// nothing else lost.
Verdict runState(const FuzzCase& c, WorkArea& area) {
    const std::wstring prefs = area.makeFolder(L"prefs", true);
    TXLogger::Logger logger;
    const std::vector<std::string> lines = linesOf(c.input);
    const std::set<std::wstring> lineSet = widenedLines(c.input);
    switch (c.param % 6) {
    case 0: {
        area.writeInput(L"prefs\\location.ini", c.input);
        const std::wstring path = getPreviouslySelectedPath(prefs, logger);
        if (path != (lines.empty() ? L"" : widen(lines.front()))) return unexpected("location.ini: not its first line");
        return fine(path.empty() ? "location.ini: nothing" : "location.ini: a folder");
    }
    case 1: {
        area.writeInput(L"prefs\\compactPath.ini", c.input);
        getPreviouslySelectedCompactPath(prefs, stateVersion);
        std::map<std::wstring, std::wstring> expected = compactPathEntries;
        expected[stateVersion] = L"C:\\fuzz parent";
        writeSelectedCompactPath(prefs, stateVersion, L"C:\\fuzz parent", logger);
        if (getPreviouslySelectedCompactPath(prefs, stateVersion) != L"C:\\fuzz parent")
            return unexpected("compactPath.ini: the written folder is not read back");
        if (compactPathEntries != expected) return unexpected("compactPath.ini: other entries changed");
        return fine("compactPath.ini: " + std::to_string(std::min<std::size_t>(expected.size(), 5)) + " entries");
    }
    case 2: {
        area.writeInput(L"prefs\\tamrix.prefs", c.input);
        for (const std::wstring key : {L"tempfiles.tempfiles.tmpdir", L"graphics.mouse.3dmouse"}) {
            const std::wstring value = readPrefs(prefs, key, logger);
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return (l.empty() || l.front() != '#') && startsWith(widen(l), key);
            });
            if (line == lines.end() ? !value.empty() : value.size() + key.size() > line->size())
                return unexpected("tamrix.prefs: a value that is no line's");
        }
        return fine("tamrix.prefs");
    }
    case 3: {
        area.writeInput(L"prefs\\accept.dat", c.input);
        if (isAgreementAccepted(prefs, stateVersion) != (lineSet.count(stateVersion) != 0))
            return unexpected("accept.dat: the answer does not match its lines");
        writeAgreementAccepted(prefs, stateVersion, &logger);
        if (!isAgreementAccepted(prefs, stateVersion)) return unexpected("accept.dat: the acceptance is not read back");
        return fine("accept.dat");
    }
    case 4: {
        area.writeInput(L"prefs\\uninstall\\isl\\isl.dat", c.input);
        const std::set<std::wstring> before = readAlreadyInstalledSets(prefs);
        for (const std::wstring& set : before)
            if (set.empty() || lineSet.count(set) == 0 || endsWith(set, L".runtime"))
                return unexpected("isl.dat: a set that is no line of the file");
        updateAlreadyInstalledSets(prefs, {L"fuzzset.isa"}, logger);
        std::set<std::wstring> expected = before;
        expected.insert(L"fuzzset");
        if (readAlreadyInstalledSets(prefs) != expected) return unexpected("isl.dat: a recorded set is lost");
        return fine("isl.dat");
    }
    default: {
        area.writeInput(L"prefs\\uninstall\\isl\\bw.dat", c.input);
        for (const std::wstring& product : readInstalledBridgewayProducts(prefs))
            if (product.empty() || lineSet.count(product) == 0)
                return unexpected("bw.dat: a product that is no line of the file");
        return fine("bw.dat");
    }
    }
}

// The command line as UTF-16: every token is a piece of the text (tabs read as blanks), in order.
Verdict runCommandLine(const FuzzCase& c, WorkArea&) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < c.input.size(); i += 2)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c.input[i]) |
                                            static_cast<unsigned char>(c.input[i + 1]) << 8));
    TokenList tokens;
    splitCommandLine(text, tokens);
    std::replace(text.begin(), text.end(), L'\t', L' ');
    std::size_t at = 0;
    for (const std::wstring& token : tokens) {
        if (token.find(L'\t') != std::wstring::npos) return unexpected("a token with a tab");
        const std::size_t found = text.find(token, at);
        if (found == std::wstring::npos) return unexpected("a token that is not a piece of the text");
        at = found + token.size();
    }
    if (tokens.size() > text.size() + 1) return unexpected("more tokens than characters");
    return fine(tokens.empty() ? "no token" : "tokens");
}

}  // namespace

namespace {

unsigned long long joined(DWORD high, DWORD low) { return (static_cast<unsigned long long>(high) << 32) | low; }

void listInto(const std::wstring& folder, const std::wstring& relative, const std::set<std::wstring>& skipped,
              Tree& tree) {
    WIN32_FIND_DATAW data;
    const tamrix::UniqueFind find(FindFirstFileW((L"\\\\?\\" + folder + L"\\" + relative + L"*").c_str(), &data));
    if (!find) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::wstring path = relative + name + (isFolder ? L"\\" : L"");
        tree[path] = {isFolder, isFolder ? 0 : joined(data.nFileSizeHigh, data.nFileSizeLow),
                      joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
        if (isFolder && skipped.count(path) == 0) listInto(folder, path, skipped, tree);
    } while (FindNextFileW(find.get(), &data));
}

std::string describe(const std::wstring& path, const TreeEntry& entry) {
    return toUtf8(path) + (entry.folder ? "" : " (" + std::to_string(entry.size) + " bytes)");
}

}  // namespace

Tree listTree(const std::wstring& folder, const std::set<std::wstring>& skipped) {
    Tree tree;
    listInto(folder, L"", skipped, tree);
    return tree;
}

bool WorkArea::recorded(const std::wstring& folder) const {
    return inputs.count(folder + L"\\") != 0 || writable.count(folder + L"\\") != 0;
}

void WorkArea::makeParents(const std::wstring& relative) {
    for (std::size_t slash = relative.find(L'\\'); slash != std::wstring::npos; slash = relative.find(L'\\', slash + 1))
        if (!recorded(relative.substr(0, slash))) makeFolder(relative.substr(0, slash), false);
}

void WorkArea::writeInput(const std::wstring& relative, const std::string& bytes) {
    makeParents(relative);
    testing_support::writeBytes(*this / relative, bytes);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW((*this / relative).c_str(), GetFileExInfoStandard, &data);
    inputs[relative] = {false, joined(data.nFileSizeHigh, data.nFileSizeLow),
                        joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

std::wstring WorkArea::makeFolder(const std::wstring& relative, bool isWritable) {
    makeParents(relative);
    const std::wstring path = *this / relative;
    CreateDirectoryW(path.c_str(), nullptr);
    if (isWritable) {
        writable.insert(relative + L"\\");
    } else {
        inputs[relative + L"\\"] = {true};
    }
    return path;
}

bool WorkArea::allows(const std::wstring& relative) const {
    for (const std::wstring& folder : writable)
        if (relative.rfind(folder, 0) == 0) return true;
    return false;
}

std::string WorkArea::changes() const {
    const Tree now = listTree(root, writable);
    std::string text;
    for (const auto& [path, entry] : now) {
        if (allows(path) || changing.count(path) != 0) continue;
        const auto input = inputs.find(path);
        if (input == inputs.end()) {
            text += " new " + describe(path, entry);
        } else if (!entry.folder && (entry.size != input->second.size || entry.written != input->second.written)) {
            text += " changed " + describe(path, input->second) + " to " + std::to_string(entry.size) + " bytes";
        }
    }
    for (const auto& [path, entry] : inputs)
        if (now.count(path) == 0 && !allows(path)) text += " gone " + describe(path, entry);
    return text;
}

Verdict runCase(const FuzzCase& c, WorkArea& area) {
    static const std::map<std::string, std::function<Verdict(const FuzzCase&, WorkArea&)>> targets = {
        {"tar", runTar},     {"isa", runIsa},           {"info", runInfo},          {"size", runSize},
        {"ini", runSettings}, {"state", runState}, {"cmdline", runCommandLine},
    };
    const auto target = targets.find(c.target);
    if (target == targets.end()) return unexpected("unknown target " + c.target);
    try {
        return target->second(c, area);
    } catch (const ReportedError& e) {
        return unexpected("report " + toUtf8(e.message));
    } catch (const std::exception& e) {
        return unexpected(std::string("exception ") + e.what());
    } catch (int code) {
        return unexpected("thrown exit code " + std::to_string(code));
    } catch (...) {
        return unexpected("unknown exception");
    }
}

}  // namespace fuzz
