// Linked into every test program: a process that ends in the middle of a test fails.
//
// Cancel, Exit and the close box of the launcher's windows end the process through exit() with
// exit code 0, which CTest would count as a passed run; so does any other exit() that a test
// reaches by mistake. An exit handler turns such an end into exit code 1. The running test's
// name is kept in plain storage, which outlives the test framework's objects at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

char runningTest[256] = "";

class RunningTestWatch : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::snprintf(runningTest, sizeof runningTest, "%s.%s", test.test_suite_name(), test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { runningTest[0] = '\0'; }
};

const bool exitDuringTestFails = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestWatch);
    std::atexit([] {
        if (runningTest[0] == '\0') return;
        std::fprintf(stderr, "The process ended during %s.\n", runningTest);
        std::fflush(stderr);
        std::_Exit(1);
    });
    return true;
}();

}  // namespace
