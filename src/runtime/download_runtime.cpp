// The download variant's install step: archives fetched from the download server through the
// system's curl.exe, checked against the sizes and digests of the payload's "size".
#include <windows.h>

#include "core/constants.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/progress_provider.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "payload/payload_handler.h"
#include "runtime/download/curl_command_lines.h"
#include "runtime/download/curl_exit_codes.h"
#include "runtime/download/curl_process.h"
#include "runtime/download/download_base_url.h"
#include "runtime/download/file_sha256.h"
#include "runtime/download/size_file.h"
#include "runtime/records/command_line.h"
#include "runtime/runtime_family.h"

namespace {

// Fetches the archives of one runtime version one after the other and accepts each only by its
// digest. copyFilesTo drives the run: it refuses values curl would misread, fills the size and
// digest maps, probes the server, then passes each name to downloadArchive, which resumes,
// verifies and starts over as needed. The maps, the probe's result and the base URL are kept in
// the object, so later calls reuse them. Failures go to reportError, which does not return, so the
// code after a check relies on its success. lookup gives 0 or an empty text for a name without a
// record.
template <typename Map>
typename Map::mapped_type lookup(const Map& map, const std::wstring& name) {
    const auto found = map.find(name);
    return found == map.end() ? typename Map::mapped_type{} : found->second;
}

// The size of the file, -1 when it cannot be opened or its size cannot be read.
std::int64_t currentFileSize(const std::wstring& path) {
    tamrix::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) return -1;
    return size.QuadPart;
}

// Every value of this run that reaches curl where it gives characters a meaning, checked before the first request.
void refuseValuesCurlWouldMisread(KwErrorProvider& errors, const RuntimeInfo& info,
                                  const std::vector<std::wstring>& names, const std::wstring& destination) {
    // Starts with the quote that closes the refused value, which the messages below open.
    const std::wstring rule =
        L"\" cannot be used in a download request: only letters, digits and \"-._~\" are allowed, and not "
        L"\".\" or \"..\".";
    if (!download::isPlainRequestName(info.version))
        errors.reportError(L"The runtime version \"" + info.version + rule, L"");
    // The pending archives of info are checked along with the names passed in, as the two lists
    // need not be the same.
    for (const std::vector<std::wstring>* list : {&info.archivesToInstall, &names})
        for (const std::wstring& name : *list)
            if (!download::isPlainRequestName(name)) errors.reportError(L"The archive name \"" + name + rule, L"");
    if (download::holdsOutputPlaceholder(destination))
        errors.reportError(L"The download folder \"" + destination +
                               L"\" cannot be used: curl would read \"#\" followed by a digit in it as a placeholder.",
                           L"");
}

}  // namespace

void DownloadRuntime::copyFilesTo(PayloadHandler& payload, const std::vector<std::wstring>& names,
                                  const std::wstring& destination) {
    refuseValuesCurlWouldMisread(*env.errors, info, names, destination);
    // The base URL ends in a slash, by its check or as the default, so the version can follow
    // directly.
    const std::wstring versionUrl = baseUrl() + info.version + L"/";
    // Must come before the loop: downloadArchive takes its expected sizes and digests from the
    // maps filled here.
    loadSizeFile(payload);
    isServerAlive(versionUrl);
    logger->log([](std::ostream& out) { out << "Starting downloading files."; });
    for (const std::wstring& name : names) {
        downloadArchive(versionUrl, name, destination);
        // Reached only after the archive's digest was right, so the progress counts verified
        // archives.
        advanceDownloadProgress(1);
    }
}

void DownloadRuntime::advanceDownloadProgress(int n) { env.progress->advance(n); }

void DownloadRuntime::loadSizeFile(PayloadHandler& payload) {
    if (sizeFileLoaded) return;
    const std::wstring folder = withTrailingSeparator(env.appFolder);
    payload.extractFiles(folder, {tamrix::sizeFileName});
    readSizeFile(folder + tamrix::sizeFileName);
    // The list is needed only until the maps are filled. The flag is set last, so it stands for a
    // completed load.
    DeleteFileW((folder + tamrix::sizeFileName).c_str());
    sizeFileLoaded = true;
}

void DownloadRuntime::readSizeFile(const std::wstring& path) { readSizeRecords(path, checksums, sizes); }

int DownloadRuntime::runCurl(const CommandLine& commandLine) {
    // When the system folder cannot be told, the path is empty and runCurlProgram reports that as
    // a failed start.
    return runCurlProgram(systemCurlPath(), commandLine.join(), env.appFolder, *env.errors);
}

void DownloadRuntime::isServerAlive(const std::wstring& versionUrl) {
    if (serverChecked) return;
    logger->log([](std::ostream& out) { out << "Trying to connect to download server"; });
    const int code = runCurl(download::probeCommandLine(env.developmentHeader, versionUrl));
    if (code != 0) {
        // With false this only logs the cause and comes back; the message for the user follows on
        // the next line.
        parseCurlExitCodeAndThrow(code, false);
        env.errors->reportError(L"Could not connect to download server.", L"");
    }
    logger->log([](std::ostream& out) { out << "Connection could be established."; });
    serverChecked = true;
}

// Logs the code, its meaning and the server in every case, but ends the run only when fatal is
// true. Callers that pass true rely on not getting control back.
void DownloadRuntime::parseCurlExitCodeAndThrow(int code, bool fatal) {
    const std::string server = toUtf8(baseUrl());
    logger->log([](std::ostream&) {});
    logger->log([&](std::ostream& out) {
        out << "Download failed with exitcode " << code << "." << TXLogger::continuation << curlExitCodeMessage(code)
            << TXLogger::continuation << "Tried to connect to download server at " << server << ".";
    });
    if (fatal) env.errors->reportError(L"Download failed with exit code " + std::to_wstring(code) + L".", L"");
}

void DownloadRuntime::downloadArchive(const std::wstring& versionUrl, const std::wstring& name,
                                      const std::wstring& destination) {
    // A name without a record gets size 0 and an empty digest. Any existing file then satisfies
    // the size, but the digest check cannot succeed, so the archive is never accepted.
    const std::int64_t expectedSize = lookup(sizes, name);
    const std::wstring expectedDigest = lookup(checksums, name);
    const CommandLine commandLine = download::archiveCommandLine(env.developmentHeader, versionUrl, name, destination);
    const std::wstring localFile = destination + L"\\" + name;
    const std::string loggedName = toUtf8(name);
    // These three last for the whole archive and are not reset after a wrong checksum. Starting at
    // 0 makes a first run that leaves an empty file count as a stall.
    std::int64_t recordedSize = 0;
    int stalls = 0;
    int checksumFailures = 0;
    for (;;) {
        // Below an expected size of 0 or more, so curl runs at least once per attempt, even when
        // the file is already complete.
        std::int64_t currentSize = -1;
        int exitCode = -1;
        // Resume until the file has its size; a run that adds nothing twice in a row ends the run.
        while (expectedSize > currentSize) {
            exitCode = runCurl(commandLine);
            currentSize = currentFileSize(localFile);
            // A file larger than expected also leaves the loop here; the digest then decides about
            // it.
            if (expectedSize <= currentSize) break;
            logger->log([&](std::ostream& out) {
                out << "Partial file download current size " << currentSize << " of total size " << expectedSize;
            });
            logger->log([&](std::ostream& out) { out << "Download exit code was " << exitCode; });
            // With 1000 bytes expected and runs that end at 400, 400 and 400, the first records
            // 400, the second is the stall that is retried, and the third ends the run. A changed
            // size, even a smaller one, clears the stall.
            if (currentSize == recordedSize) {
                if (stalls >= 1) parseCurlExitCodeAndThrow(exitCode, true);
                stalls = 1;
                logger->log([&](std::ostream& out) {
                    out << "Download of " << loggedName << " did not progress, retrying once";
                });
            } else {
                recordedSize = currentSize;
                stalls = 0;
                logger->log([&](std::ostream& out) { out << "Downloaded parts of " << loggedName; });
            }
        }

        if (checkFileSha256(localFile, expectedDigest)) {
            // The digest decides, not curl: a failing exit code is only logged once the content is
            // right.
            if (exitCode != 0)
                logger->log([&](std::ostream& out) {
                    out << "Exit code from curl was " << exitCode << " but checksum is correct.";
                });
            logger->log([&](std::ostream& out) { out << "Download of file " << loggedName << " was successful"; });
            return;
        }
        // Two wrong checksums are retried, the third ends the run. The exit code passed on may be
        // 0 here, as the transfer itself can have succeeded.
        if (checksumFailures > 1) parseCurlExitCodeAndThrow(exitCode, true);
        ++checksumFailures;
        logger->log([&](std::ostream& out) {
            out << "Checksum was not correct. Retrying to download file " << loggedName;
        });
        Sleep(checksumRetryPauseMs);
        // curl is told to resume, so a wrong file left in place would be continued instead of
        // fetched anew.
        DeleteFileW(localFile.c_str());
    }
}

const std::wstring& DownloadRuntime::baseUrl() {
    // Empty means not read yet. An accepted setting is never empty, so the registry is read once
    // and all requests of the run use the same server.
    if (baseUrlSetting.empty()) baseUrlSetting = download::downloadBaseUrl(*env.errors);
    return baseUrlSetting;
}
