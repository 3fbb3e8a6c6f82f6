// The Windows side of bench/fuzz/run: runs many fuzz cases in one process, because a Wine
// process start costs more than most cases. It reads cases from stdin and answers each with
// one line on stdout:
//   in:  "<id> <target> <param> <length>\n", then <length> bytes of input
//   out: "@fuzz <id> <kind> <detail>\n" (kind: ok, unexpected, escape), after an optional
//        "@seen <id> <length>\n" and <length> bytes of what the case observed, for the host's
//        oracles
// It ends at the end of its input. A crash or a hang ends it early; the host knows which case
// it sent last, keeps that input and starts a new driver.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "fuzz_targets.h"
#include "support/temp_dir.h"

namespace {

// The names directly in a folder, files and folders alike.
std::set<std::wstring> namesIn(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    const tamrix::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.insert(name);
    } while (FindNextFileW(find.get(), &data));
    return names;
}

// Without the "\\?\" form the system strips trailing dots and blanks from the names that a
// stream made, and could not remove them.
std::wstring longForm(const std::wstring& path) { return L"\\\\?\\" + path; }

unsigned long long lastWriteTime(const std::wstring& folder) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

// The names in folders where a path that escaped its destination would land. A quiet folder
// (one that nothing but an escape changes) is listed again only when its write time moved:
// the many folders of the chain above the cases cost a look-up each instead of a listing.
class EscapeWatch {
public:
    EscapeWatch(std::vector<std::wstring> listed, std::vector<std::wstring> quiet) {
        for (const std::wstring& folder : listed) folders.push_back({folder, false, 0, namesIn(folder)});
        for (const std::wstring& folder : quiet)
            folders.push_back({folder, true, lastWriteTime(folder), namesIn(folder)});
    }

    // What appeared or went since the last call, as one text; empty when nothing changed.
    std::string changes() {
        std::string text;
        for (Watched& folder : folders) {
            if (folder.quiet) {
                const unsigned long long written = lastWriteTime(folder.path);
                if (written == folder.written) continue;
                folder.written = written;
            }
            std::set<std::wstring> now = namesIn(folder.path);
            for (const std::wstring& name : now)
                if (!folder.names.count(name)) text += " new " + toUtf8(folder.path + L"\\" + name);
            for (const std::wstring& name : folder.names)
                if (!now.count(name)) text += " gone " + toUtf8(folder.path + L"\\" + name);
            folder.names = std::move(now);
        }
        return text;
    }

private:
    struct Watched {
        std::wstring path;
        bool quiet;
        unsigned long long written;
        std::set<std::wstring> names;
    };
    std::vector<Watched> folders;
};

// The detail goes on one line: control bytes and backslash-escapes as \xNN.
std::string oneLine(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 400)) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The case folder lies below a chain of one-letter folders, so deep that within the reader's
// 255 characters no entry path can climb above the chain: a name that climbs lands in a folder
// that the driver watches. Each level costs the destination two characters ("\d") and a
// climbing name three ("../"); from the destination (base, the chain, "\case\dest") it takes
// levels + 3 ".." to leave base.
std::size_t climbProofLevels(std::size_t base) {
    constexpr std::size_t maxOutputPath = 255;
    const std::size_t fixed = base + std::wstring(L"\\case\\dest\\").size();
    std::size_t levels = 0;
    while (fixed + 2 * levels + 3 * (levels + 3) - 1 <= maxOutputPath) ++levels;
    return levels;
}

bool readCase(unsigned long long& id, fuzz::FuzzCase& c) {
    char header[256];
    if (!std::fgets(header, sizeof header, stdin)) return false;
    char target[32];
    unsigned long long length = 0;
    if (std::sscanf(header, "%llu %31s %u %llu", &id, target, &c.param, &length) != 4) return false;
    c.target = target;
    c.input.resize(length);
    return std::fread(c.input.data(), 1, length, stdin) == length;
}

}  // namespace

int wmain() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);

    wchar_t temp[MAX_PATH + 1];
    const std::wstring tempFolder(temp, GetTempPathW(MAX_PATH + 1, temp) - 1);
    // One driver runs at a time: what is there is left by one that crashed or hung.
    for (const std::wstring& name : namesIn(tempFolder))
        if (name.rfind(L"tamrix_fuzz_", 0) == 0) testing_support::removeTree(longForm(tempFolder + L"\\" + name));
    const std::wstring base = tempFolder + L"\\tamrix_fuzz_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring current = base + L"\\cwd";
    CreateDirectoryW(base.c_str(), nullptr);
    CreateDirectoryW(current.c_str(), nullptr);
    // Folders where a path that escaped would land: the drive roots, the temporary folder and
    // its parent, the driver's own folder and its current folder, and the climb-proof chain.
    std::wstring caseRoot = base;
    std::vector<std::wstring> chain;
    for (std::size_t level = 0; level < climbProofLevels(base.size()); ++level) {
        caseRoot += L"\\d";
        CreateDirectoryW(caseRoot.c_str(), nullptr);
        chain.push_back(caseRoot);
    }
    // The last folder of the chain holds the case folder, which comes and goes with every case.
    const std::wstring caseParent = chain.empty() ? base : chain.back();
    if (!chain.empty()) chain.pop_back();
    caseRoot += L"\\case";
    CreateDirectoryW(caseRoot.c_str(), nullptr);
    // A relative path that lost its destination lands here, where the watch sees it.
    SetCurrentDirectoryW(current.c_str());
    EscapeWatch watch({L"C:", L"Z:", tempFolder, tempFolder.substr(0, tempFolder.rfind(L'\\')), base, current, caseParent},
                      chain);
    std::fputs("@fuzz ready\n", stdout);
    std::fflush(stdout);

    unsigned long long id = 0;
    fuzz::FuzzCase c;
    while (readCase(id, c)) {
        testing_support::removeTree(longForm(caseRoot));
        fuzz::Verdict verdict;
        if (!CreateDirectoryW(caseRoot.c_str(), nullptr)) {
            verdict = {"unexpected", "the scratch folder of the last case could not be removed", {}};
        } else {
            fuzz::WorkArea area;
            area.root = caseRoot;
            verdict = fuzz::runCase(c, area);
            // Everything below the scratch folder, against what the case put there.
            if (const std::string changes = area.changes(); !changes.empty())
                verdict = {"escape", "outside the destination:" + changes, verdict.seen};
        }
        if (std::string changes = watch.changes(); !changes.empty())
            verdict = {"escape", changes.insert(0, "outside the scratch folder:"), verdict.seen};
        if (!verdict.seen.empty()) std::printf("@seen %llu %zu\n%s", id, verdict.seen.size(), verdict.seen.c_str());
        std::printf("@fuzz %llu %s %s\n", id, verdict.kind.c_str(), oneLine(verdict.detail).c_str());
        std::fflush(stdout);
    }
    SetCurrentDirectoryW(tempFolder.c_str());
    testing_support::removeTree(longForm(base));
    return 0;
}
