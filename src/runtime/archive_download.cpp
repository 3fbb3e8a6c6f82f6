// The probe and the per-archive download loop.
#include "runtime/archive_download.h"

#include <windows.h>

#include "core/errors.h"
#include "core/logger.h"
#include "core/text_conversion.h"
#include "core/win_handles.h"
#include "runtime/command_line.h"
#include "runtime/curl_exit_codes.h"
#include "runtime/curl_process.h"
#include "runtime/file_sha256.h"

namespace download {

namespace {

// Both requests get their headers here, so the probe and the downloads look the same to the
// server. An empty developmentHeader leaves out the whole X-Development header instead of sending
// it without a value.
void addHeaders(CommandLine& commandLine, const std::wstring& developmentHeader) {
    if (!developmentHeader.empty()) commandLine.addArgument(L"-H", L"X-Development: " + developmentHeader);
    commandLine.addArgument(L"-H", L"X-Runtime: true");
}

}  // namespace

// versionUrl is joined to the name with nothing between them, so it has to bring its own trailing
// separator.
CommandLine probeCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl) {
    CommandLine commandLine;
    commandLine.separator = L" ";
    commandLine.args = {L"-I", L"-L"};
    addHeaders(commandLine, developmentHeader);
    // The headers curl receives go to NUL. With --fail an HTTP status of 400 or above gives a
    // nonzero exit code, which is what isServerAlive tests; without it a 404 would pass as an
    // answer.
    commandLine.args.insert(commandLine.args.end(), {versionUrl + L"{size}", L"-o", L"NUL", L"--fail"});
    return commandLine;
}

CommandLine archiveCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl,
                               const std::wstring& name, const std::wstring& destination) {
    CommandLine commandLine;
    commandLine.separator = L" ";
    // "-C -" lets curl take the resume offset from the size of the file already on disk, so the
    // command line holds no offset and downloadArchive can run it again unchanged.
    commandLine.args = {L"-L", L"-R", L"-C -"};
    addHeaders(commandLine, developmentHeader);
    // A one-member URL set: curl writes the member's name where "#1" stands.
    commandLine.args.push_back(versionUrl + L"{" + name + L"}");
    // For the name "a.bin" the output is destination\a.bin. It must stay the path that
    // downloadArchive measures, hashes and deletes.
    commandLine.addArgument(L"-o", destination + L"\\#1");
    // Keeps the body of an HTTP error page from being saved as archive data.
    commandLine.args.push_back(L"--fail");
    return commandLine;
}

int runCurl(const CurlSession& session, const CommandLine& commandLine) {
    return runCurlProgram(systemCurlPath(), commandLine.join(), session.workingFolder, session.errors);
}

void parseCurlExitCodeAndThrow(const CurlSession& session, int code, bool fatal) {
    session.logger.log([](std::ostream&) {});
    session.logger.log([&](std::ostream& out) {
        out << "Download failed with exitcode " << code << "." << TXLogger::continuation << curlExitCodeMessage(code)
            << TXLogger::continuation << "Tried to connect to download server at " << toUtf8(session.baseUrl) << ".";
    });
    // downloadArchive relies on the fatal report not returning: its loops would otherwise go on
    // fetching.
    if (fatal)
        session.errors.reportError(L"Download failed with exit code " + std::to_wstring(code) + L".", L"");
}

void isServerAlive(const CurlSession& session, const std::wstring& versionUrl) {
    if (serverChecked) return;
    session.logger.log([](std::ostream& out) { out << "Trying to connect to download server"; });
    const int code = runCurl(session, probeCommandLine(session.developmentHeader, versionUrl));
    if (code != 0) {
        // Not fatal, so that the exit code is logged first and the run then ends with the
        // connection message below.
        parseCurlExitCodeAndThrow(session, code, false);
        session.errors.reportError(L"Could not connect to download server.", L"");
    }
    session.logger.log([](std::ostream& out) { out << "Connection could be established."; });
    // Set only after a successful probe; later calls return at once, even for another versionUrl.
    serverChecked = true;
}

// An empty file gives 0 and a failure -1, which is below every valid expected size, so
// downloadArchive takes an unreadable file as incomplete.
std::int64_t currentFileSize(const std::wstring& path) {
    tamrix::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) return -1;
    return size.QuadPart;
}

// The inner loop brings the file to its size, the outer one checks its digest and starts over from
// nothing when that is wrong.
void downloadArchive(const CurlSession& session, const std::wstring& versionUrl, const std::wstring& name,
                     const std::wstring& destination, std::int64_t expectedSize, const std::wstring& expectedDigest) {
    const CommandLine commandLine = archiveCommandLine(session.developmentHeader, versionUrl, name, destination);
    const std::wstring localFile = destination + L"\\" + name;
    const std::string loggedName = toUtf8(name);
    std::int64_t recordedSize = 0;
    int stalls = 0;
    int checksumFailures = 0;
    for (;;) {
        // Starting at -1 makes curl run at least once per round, even for an expected size of 0 or
        // a file that is already complete.
        std::int64_t currentSize = -1;
        int exitCode = -1;
        // Resume until the file has its size; a run that adds nothing twice in a row ends the run.
        while (expectedSize > currentSize) {
            exitCode = runCurl(session, commandLine);
            currentSize = currentFileSize(localFile);
            // A file larger than expected also leaves the loop here; its digest then decides.
            if (expectedSize <= currentSize) break;
            session.logger.log([&](std::ostream& out) {
                out << "Partial file download current size " << currentSize << " of total size " << expectedSize;
            });
            session.logger.log([&](std::ostream& out) { out << "Download exit code was " << exitCode; });
            // With 1000 bytes expected and sizes of 400, 400, 400 after three runs, the first
            // counts as progress, the second sets stalls to 1 and the third ends the run. A size
            // of 700 in the third would have reset stalls to 0.
            if (currentSize == recordedSize) {
                if (stalls >= 1) parseCurlExitCodeAndThrow(session, exitCode, true);
                stalls = 1;
                session.logger.log([&](std::ostream& out) {
                    out << "Download of " << loggedName << " did not progress, retrying once";
                });
            } else {
                recordedSize = currentSize;
                stalls = 0;
                session.logger.log([&](std::ostream& out) { out << "Downloaded parts of " << loggedName; });
            }
        }

        // The digest decides, not curl's exit code: resuming a file that is already complete can
        // make curl fail although nothing is missing.
        if (checkFileSha256(localFile, expectedDigest)) {
            if (exitCode != 0)
                session.logger.log([&](std::ostream& out) {
                    out << "Exit code from curl was " << exitCode << " but checksum is correct.";
                });
            session.logger.log([&](std::ostream& out) { out << "Download of file " << loggedName << " was successful"; });
            return;
        }
        // Tested before counting: the first two wrong checksums see 0 and 1 and lead to another
        // fetch, the third sees 2 and ends the run.
        if (checksumFailures > 1) parseCurlExitCodeAndThrow(session, exitCode, true);
        ++checksumFailures;
        session.logger.log([&](std::ostream& out) {
            out << "Checksum was not correct. Retrying to download file " << loggedName;
        });
        Sleep(checksumRetryPauseMs);
        // The wrong file has to go, or curl would resume at its end and the same bytes would fail
        // the checksum again.
        DeleteFileW(localFile.c_str());
    }
}

}  // namespace download
