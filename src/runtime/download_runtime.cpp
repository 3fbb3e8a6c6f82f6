// The download variant's install step: archives fetched from the download server through the
// system's curl.exe, checked against the sizes and digests of the payload's "size".
#include <windows.h>

#include "core/constants.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/string_helpers.h"
#include "payload/payload_handler.h"
#include "runtime/archive_download.h"
#include "runtime/command_line.h"
#include "runtime/download_base_url.h"
#include "runtime/runtime_family.h"
#include "runtime/size_file.h"

namespace {

download::CurlSession sessionOf(const DownloadRuntime& runtime, const std::wstring& baseUrl) {
    return {*runtime.logger, *runtime.env.errors, runtime.env.appFolder, baseUrl, runtime.env.developmentHeader};
}

template <typename Map>
typename Map::mapped_type lookup(const Map& map, const std::wstring& name) {
    const auto found = map.find(name);
    return found == map.end() ? typename Map::mapped_type{} : found->second;
}

}  // namespace

void DownloadRuntime::copyFilesTo(PayloadHandler& payload, const std::vector<std::wstring>& names,
                                  const std::wstring& destination) {
    // A bad setting is refused before anything is fetched.
    const download::CurlSession session = sessionOf(*this, download::downloadBaseUrl(*env.errors));
    loadSizeFile(payload);
    const std::wstring versionUrl = session.baseUrl + info.version + L"/";
    download::isServerAlive(session, versionUrl);
    logger->log([](std::ostream& out) { out << "Starting downloading files."; });
    for (const std::wstring& name : names) {
        download::downloadArchive(session, versionUrl, name, destination, lookup(sizes, name), lookup(checksums, name));
        advanceDownloadProgress(1);
    }
}

void DownloadRuntime::loadSizeFile(PayloadHandler& payload) {
    if (download::sizeFileLoaded) return;
    const std::wstring folder = withTrailingSeparator(env.appFolder);
    payload.extractFiles(folder, {tamrix::sizeFileName});
    readSizeFile(folder + tamrix::sizeFileName);
    DeleteFileW((folder + tamrix::sizeFileName).c_str());
    download::sizeFileLoaded = true;
}

void DownloadRuntime::readSizeFile(const std::wstring& path) { readSizeRecords(path, checksums, sizes); }

// Starting curl needs no base URL: only a failure names it in the log.
int DownloadRuntime::runCurl(const CommandLine& commandLine) { return download::runCurl(sessionOf(*this, {}), commandLine); }

void DownloadRuntime::isServerAlive(const std::wstring& versionUrl) {
    download::isServerAlive(sessionOf(*this, download::downloadBaseUrl(*env.errors)), versionUrl);
}

void DownloadRuntime::parseCurlExitCodeAndThrow(int code, bool fatal) {
    download::parseCurlExitCodeAndThrow(sessionOf(*this, download::downloadBaseUrl(*env.errors)), code, fatal);
}
