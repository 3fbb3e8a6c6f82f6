// The HTTPS server of the download tests (tests/support/download_test_server.py), which the
// CTest fixture "download_server" starts on the host before the tests and stops after them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// One request as the server recorded it.
struct ServedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header of that name (case-insensitive); empty when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

class DownloadTestServer {
public:
    // Reads the fixture's port files; throws std::runtime_error when the server is not running.
    DownloadTestServer();

    int port() const { return port_; }
    // https://localhost:PORT/netinstall/download/
    std::wstring baseUrl() const;
    // The same URL on a port where nothing listens.
    std::wstring downBaseUrl() const;
    // The same URL on a port that takes connections and never answers, not even the TLS handshake.
    std::wstring silentBaseUrl() const;
    // The Windows path of the test CA, for CURL_CA_BUNDLE.
    std::wstring caBundle() const;
    // The served folder of a version (created): files put here are at baseUrl() + version + "/".
    std::wstring versionFolder(const std::wstring& version) const;
    // Writes a served file, and its plan of misbehaving answers when plan is not empty.
    void serve(const std::wstring& version, const std::wstring& name, const std::string& bytes,
               const std::string& plan = {}) const;
    // What the server recorded for requests into that version's folder, in order.
    std::vector<ServedRequest> requests(const std::wstring& version) const;

private:
    std::wstring folder_;
    int port_ = 0;
    int downPort_ = 0;
    int silentPort_ = 0;
};

// prefix + a name of this process + a count: a version under which no other test program of the
// Wine session has served. Wine hands a process id out again once its process has ended, and
// that process's folders, with the requests recorded there, are served until the server stops.
std::wstring uniqueVersion(const std::wstring& prefix);

// A folder of the build tree (TAMRIX_BUILD_DIR, a host path) as a Windows path through Z:.
std::wstring buildTreePath(const std::wstring& relative);

}  // namespace testing_support
