// The launcher program itself, started as a child: the boxes of its entry point.
#include "support/message_box_watcher.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using testing_support::MessageBoxWatcher;

std::wstring launcherPath() {
    const char* build = std::getenv("TAMRIX_BUILD_DIR");
    if (!build) return {};
    std::wstring path = L"Z:" + std::wstring(build, build + std::strlen(build)) + L"/launcher.exe";
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

TEST(EntryPoint, MissingValueBoxAppearsEvenWithWindowsOff) {
    const std::wstring launcher = launcherPath();
    ASSERT_FALSE(launcher.empty()) << "TAMRIX_BUILD_DIR is not set";
    testing_support::TempDir dir;
    auto child = testing_support::startProcess(L"\"" + launcher + L"\" -tmpdir \"" + dir.path() +
                                               L"\" x -terrorGui off -vm");
    ASSERT_TRUE(child.handle);
    MessageBoxWatcher watcher(child.id);
    ASSERT_TRUE(watcher.waitForBoxes(1, 30000));
    const auto result = testing_support::waitForProcess(child, 60000);
    EXPECT_FALSE(result.timedOut);

    // The first box of the run; later ones belong to the launch that goes on.
    const auto boxes = watcher.boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"TAMRIX Error");
    EXPECT_EQ(boxes[0].text, L"Missing argument after -vm argument.");
}

}  // namespace
