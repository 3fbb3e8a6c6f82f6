// The plain end of a run: the exit code reaches the driver as the thrown int.
#include "core/end_run.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(EndRun, ThrowsTheExitCodeAsAPlainInt) {
    for (const int code : {0, 4, 3010}) {
        std::optional<int> thrown;
        try {
            endRun(code);
        } catch (int caught) {
            thrown = caught;
        }
        EXPECT_EQ(thrown, code);
    }
}

}  // namespace
