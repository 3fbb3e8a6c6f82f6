// The download protocol: the probe of the server and the per-archive loop with resume, the
// stall rule and the checksum rule, all through the system's curl.exe.
#pragma once

#include <cstdint>
#include <string>

class CommandLine;
class KwErrorProvider;
namespace TXLogger {
class Logger;
}

namespace download {

// Program-wide, once per process: "size" was read; the server answered a probe.
inline bool sizeFileLoaded = false;
inline bool serverChecked = false;

// Pause before an archive whose checksum failed is fetched again.
inline constexpr unsigned long checksumRetryPauseMs = 5000;

struct CurlSession {
    TXLogger::Logger& logger;
    KwErrorProvider& errors;
    // curl's working folder: the application folder.
    std::wstring workingFolder;
    // downloadBaseUrl, named in the log when a download fails.
    std::wstring baseUrl;
    // Sent as "X-Development: " + value when not empty.
    std::wstring developmentHeader;
};

// The header-only request for versionUrl + "size" that tells whether the server answers.
CommandLine probeCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl);
// The resuming download of versionUrl + name into destination\name.
CommandLine archiveCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl,
                               const std::wstring& name, const std::wstring& destination);

// Starts the system's curl.exe with the command line and returns its exit code.
int runCurl(const CurlSession& session, const CommandLine& commandLine);

// Logs what the exit code means and where the server was; when fatal, ends the run.
void parseCurlExitCodeAndThrow(const CurlSession& session, int code, bool fatal);

// Probes the server unless a probe of this process succeeded; ends the run when it fails.
void isServerAlive(const CurlSession& session, const std::wstring& versionUrl);

// Fetches one archive until it has its expected size and digest; ends the run after a second
// stall in a row or a third wrong checksum.
void downloadArchive(const CurlSession& session, const std::wstring& versionUrl, const std::wstring& name,
                     const std::wstring& destination, std::int64_t expectedSize, const std::wstring& expectedDigest);

// The size of the file, -1 when it cannot be opened or its size cannot be read.
std::int64_t currentFileSize(const std::wstring& path);

}  // namespace download
