/*
 * Works with the server through files alone: ports are read from the fixture's folder, content is
 * written under its www folder, and recorded requests are read back from a log there. The port
 * files are read once, at construction, and the URLs are built from them. A version name ties the
 * rest together: a test takes one from uniqueVersion, puts files there with serve, and passes the
 * same name to requests to see just that folder's log.
 */
#include "support/download_test_server.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/file_io.h"

namespace testing_support {

namespace {

std::string lower(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int readPort(const std::wstring& path) {
    std::ifstream in(path.c_str());
    int port = 0;
    // A missing file, text that is not a number and a port of zero or below all end in this one
    // exception.
    if (!(in >> port) || port <= 0) throw std::runtime_error("the download test server is not running (no port file)");
    return port;
}

std::wstring portUrl(int port) { return L"https://localhost:" + std::to_wstring(port) + L"/netinstall/download/"; }

}  // namespace

// An absent header and one with an empty value both give an empty string; hasHeader tells them
// apart.
std::string ServedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (lower(key) == lower(name)) return value;
    return {};
}

bool ServedRequest::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return lower(h.first) == lower(name); });
}

std::wstring uniqueVersion(const std::wstring& prefix) {
    static std::atomic<unsigned> counter{0};
    // The id with the moment of creation names one process: an id comes back only after its
    // process has ended. Milliseconds, modulo about eleven days.
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // FILETIME counts units of 100 ns, so 10000 of them make a millisecond. With process id 120
    // and a remainder of 4567, the first two names are prefix + "120.4567.0" and prefix +
    // "120.4567.1". The counter is atomic, so threads get different names too.
    const ULONGLONG createdMs =
        ((static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime) / 10000;
    return prefix + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(createdMs % 1000000000) + L"." +
           std::to_wstring(counter++);
}

std::wstring buildTreePath(const std::wstring& relative) {
    wchar_t buffer[4096];
    const DWORD n = GetEnvironmentVariableW(L"TAMRIX_BUILD_DIR", buffer, 4096);
    // Zero means unset or empty; 4096 or more is the size needed when the value does not fit, and
    // the buffer is then not usable.
    if (n == 0 || n >= 4096) throw std::runtime_error("TAMRIX_BUILD_DIR is not set");
    // A host path /home/b with relative "download-server" becomes Z:\home\b\download-server.
    std::wstring path = L"Z:" + std::wstring(buffer, n) + L"/" + relative;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// folder_ is declared before the ports in the class and so is initialised first; the port paths
// depend on that order.
DownloadTestServer::DownloadTestServer()
    : folder_(buildTreePath(L"download-server")),
      port_(readPort(folder_ + L"\\port")),
      downPort_(readPort(folder_ + L"\\down-port")),
      silentPort_(readPort(folder_ + L"\\silent-port")) {}

std::wstring DownloadTestServer::baseUrl() const { return portUrl(port_); }
std::wstring DownloadTestServer::downBaseUrl() const { return portUrl(downPort_); }
std::wstring DownloadTestServer::silentBaseUrl() const { return portUrl(silentPort_); }
std::wstring DownloadTestServer::caBundle() const { return folder_ + L"\\ca.pem"; }

std::wstring DownloadTestServer::versionFolder(const std::wstring& version) const {
    std::wstring path = folder_ + L"\\www";
    for (const wchar_t* part : {L"netinstall", L"download"}) {
        path += L"\\";
        path += part;
        // CreateDirectoryW makes one level at a time, hence the loop. It fails when the folder is
        // already there, which is the normal case on later calls, so the result is ignored.
        CreateDirectoryW(path.c_str(), nullptr);
    }
    path += L"\\" + version;
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

void DownloadTestServer::serve(const std::wstring& version, const std::wstring& name, const std::string& bytes,
                               const std::string& plan) const {
    const std::wstring folder = versionFolder(version);
    writeBytes(folder + L"\\" + name, bytes);
    // An empty plan writes nothing, so a plan stored earlier under the same name stays in force.
    if (!plan.empty()) writeBytes(folder + L"\\" + name + L".plan", plan);
}

// A record is a line with method and path, then "name: value" lines, then an empty line. "GET /x"
// followed by "Range: bytes=5-" gives method GET, path /x and one header. A record is added only
// at its closing empty line, so one still being written is left out; a missing log gives an empty
// list.
std::vector<ServedRequest> DownloadTestServer::requests(const std::wstring& version) const {
    std::vector<ServedRequest> result;
    std::ifstream in((versionFolder(version) + L"\\requests.log").c_str(), std::ios::binary);
    std::string line;
    ServedRequest current;
    bool open = false;
    while (std::getline(in, line)) {
        // The stream is binary, so a carriage return stays on the line and would hide the empty
        // line that ends a record.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            if (open) result.push_back(current);
            current = ServedRequest{};
            open = false;
        } else if (!open) {
            const size_t blank = line.find(' ');
            current.method = line.substr(0, blank);
            current.path = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            open = true;
        } else {
            const size_t colon = line.find(": ");
            current.headers.emplace_back(line.substr(0, colon),
                                         colon == std::string::npos ? std::string() : line.substr(colon + 2));
        }
    }
    return result;
}

}  // namespace testing_support
