// Ends a test program whose download loop no longer ends: a bound on the GETs that the test
// server answers for one version.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "support/download_test_server.h"

namespace testing_support {

// Ends this test program, with a line that says why, when the server has answered more GETs
// for the version than the loop's rules allow: a loop that no longer ends would otherwise run
// curl until CTest's time-out. Watches from a helper thread while it lives.
class GetBound {
public:
    GetBound(const DownloadTestServer& server, std::wstring version, size_t most);
    ~GetBound();
    GetBound(const GetBound&) = delete;
    GetBound& operator=(const GetBound&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testing_support
