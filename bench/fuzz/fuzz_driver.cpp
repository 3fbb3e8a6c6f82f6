// The Windows side of bench/fuzz/run: runs many fuzz cases in one process, because a Wine
// process start costs more than most cases. It reads cases from stdin and answers each with
// one line on stdout:
//   in:  "<id> <target> <param> <length>\n", then <length> bytes of input
//   out: "@fuzz <id> <kind> <detail>\n" (kind: ok, unexpected, escape)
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

// Paths in the case's folder that are neither inputs nor below a folder the reader may write.
void findStrays(const fuzz::WorkArea& area, const std::wstring& relative, std::vector<std::wstring>& strays) {
    WIN32_FIND_DATAW data;
    const tamrix::UniqueFind find(FindFirstFileW((area / (relative + L"*")).c_str(), &data));
    if (!find) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::wstring path = relative + name + (folder ? L"\\" : L"");
        if (!area.allows(path)) {
            strays.push_back(path);
        } else if (folder && area.inputs.count(path) != 0) {
            findStrays(area, path, strays);
        }
    } while (FindNextFileW(find.get(), &data));
}

// Folders where a path that escaped its destination would land: the drive roots, the
// temporary folder, the driver's own folder above the cases and its current folder.
class EscapeWatch {
public:
    explicit EscapeWatch(std::vector<std::wstring> watched) : folders(std::move(watched)) {
        for (const std::wstring& folder : folders) seen[folder] = namesIn(folder);
    }

    // What appeared or went since the last call, as one text; empty when nothing changed.
    std::string changes() {
        std::string text;
        for (const std::wstring& folder : folders) {
            std::set<std::wstring> now = namesIn(folder);
            for (const std::wstring& name : now)
                if (!seen[folder].count(name)) text += " new " + toUtf8(folder + L"\\" + name);
            for (const std::wstring& name : seen[folder])
                if (!now.count(name)) text += " gone " + toUtf8(folder + L"\\" + name);
            seen[folder] = std::move(now);
        }
        return text;
    }

private:
    std::vector<std::wstring> folders;
    std::map<std::wstring, std::set<std::wstring>> seen;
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
    const std::wstring caseRoot = base + L"\\case";
    const std::wstring current = base + L"\\cwd";
    CreateDirectoryW(base.c_str(), nullptr);
    CreateDirectoryW(current.c_str(), nullptr);
    CreateDirectoryW(caseRoot.c_str(), nullptr);
    // A relative path that lost its destination lands here, where the watch sees it.
    SetCurrentDirectoryW(current.c_str());
    EscapeWatch watch({L"C:", L"Z:", tempFolder, tempFolder.substr(0, tempFolder.rfind(L'\\')), base, current});
    std::fputs("@fuzz ready\n", stdout);
    std::fflush(stdout);

    unsigned long long id = 0;
    fuzz::FuzzCase c;
    while (readCase(id, c)) {
        testing_support::removeTree(longForm(caseRoot));
        fuzz::Verdict verdict;
        if (!CreateDirectoryW(caseRoot.c_str(), nullptr)) {
            verdict = {"unexpected", "the scratch folder of the last case could not be removed"};
        } else {
            fuzz::WorkArea area{caseRoot, {}, {}};
            verdict = fuzz::runCase(c, area);
            std::vector<std::wstring> strays;
            findStrays(area, L"", strays);
            std::string escaped = "outside the destination:";
            for (const std::wstring& stray : strays) escaped.append(" ").append(toUtf8(stray));
            if (!strays.empty()) verdict = {"escape", escaped};
        }
        if (std::string changes = watch.changes(); !changes.empty())
            verdict = {"escape", changes.insert(0, "outside the scratch folder:")};
        std::printf("@fuzz %llu %s %s\n", id, verdict.kind.c_str(), oneLine(verdict.detail).c_str());
        std::fflush(stdout);
    }
    SetCurrentDirectoryW(tempFolder.c_str());
    testing_support::removeTree(longForm(base));
    return 0;
}
