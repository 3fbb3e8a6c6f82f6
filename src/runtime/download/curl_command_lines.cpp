// The probe's and the archive's command lines, both with the server's request headers.
#include "runtime/download/curl_command_lines.h"

#include <cwchar>

#include "runtime/records/command_line.h"

namespace download {

namespace {

void addHeaders(CommandLine& commandLine, const std::wstring& developmentHeader) {
    if (!developmentHeader.empty()) commandLine.addArgument(L"-H", L"X-Development: " + developmentHeader);
    commandLine.addArgument(L"-H", L"X-Runtime: true");
}

// Without limits a server that goes silent keeps curl, and the launcher, waiting for ever.
void addTimeLimits(CommandLine& commandLine) {
    // 30 s to connect, then a whole minute under 1 byte/s: only a dead line is cut, never a slow one, and it resumes.
    commandLine.args.insert(commandLine.args.end(),
                            {L"--connect-timeout", L"30", L"--speed-limit", L"1", L"--speed-time", L"60"});
}

}  // namespace

bool isAsciiLetterOrDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool isPlainRequestName(const std::wstring& value) {
    if (value.empty() || value == L"." || value == L"..") return false;
    for (const wchar_t c : value)
        if (!isAsciiLetterOrDigit(c) && std::wcschr(L"-._~", c) == nullptr) return false;
    return true;
}

bool holdsOutputPlaceholder(const std::wstring& folder) {
    for (std::size_t at = folder.find(L'#'); at != std::wstring::npos; at = folder.find(L'#', at + 1))
        if (at + 1 < folder.size() && folder[at + 1] >= L'0' && folder[at + 1] <= L'9') return true;
    return false;
}

CommandLine probeCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl) {
    CommandLine commandLine;
    commandLine.separator = L" ";
    commandLine.args = {L"-I", L"-L"};
    addHeaders(commandLine, developmentHeader);
    commandLine.args.insert(commandLine.args.end(), {versionUrl + L"{size}", L"-o", L"NUL", L"--fail"});
    addTimeLimits(commandLine);
    return commandLine;
}

CommandLine archiveCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl,
                               const std::wstring& name, const std::wstring& destination) {
    CommandLine commandLine;
    commandLine.separator = L" ";
    commandLine.args = {L"-L", L"-R", L"-C -"};
    addHeaders(commandLine, developmentHeader);
    // A one-member URL set: curl writes the member's name where "#1" stands.
    commandLine.args.push_back(versionUrl + L"{" + name + L"}");
    commandLine.addArgument(L"-o", destination + L"\\#1");
    commandLine.args.push_back(L"--fail");
    addTimeLimits(commandLine);
    return commandLine;
}

}  // namespace download
