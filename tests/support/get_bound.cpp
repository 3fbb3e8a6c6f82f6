// The bound on a download loop's GETs, watched from a helper thread.
#include "support/get_bound.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace testing_support {

GetBound::GetBound(const DownloadTestServer& server, std::wstring version, size_t most)
    : thread_([this, &server, version = std::move(version), most] {
          while (!stop_) {
              size_t gets = 0;
              for (const ServedRequest& r : server.requests(version)) gets += r.method == "GET";
              if (gets > most) {
                  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
                  std::fflush(stdout);
                  std::fprintf(stderr, "%s.%s: the download loop fetched the archive %llu times, its rules allow %llu: "
                                       "it does not end\n",
                               test ? test->test_suite_name() : "?", test ? test->name() : "?",
                               static_cast<unsigned long long>(gets), static_cast<unsigned long long>(most));
                  std::fflush(stderr);
                  std::_Exit(1);
              }
              Sleep(20);
          }
      }) {}

GetBound::~GetBound() {
    stop_ = true;
    thread_.join();
}

}  // namespace testing_support
