// The entry writer's folder maker, on its own; the writer's rules are shown through whole
// streams in tar_reader_test.cpp.
#include "payload/tar_entry_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_io.h"
#include "support/temp_dir.h"
#include "support/text.h"

using namespace testing_support;

TEST(TarEntryWriter, CreateDirectoryRecursiveMakesParentsAndDropsOneTrailingSlash) {
    // Empty and "." components name the same folder; their parents are missing too.
    struct Case {
        std::wstring path;
        std::wstring returned;
        std::wstring folder;
    };
    const std::vector<Case> cases = {
        {L"a/b/c/", L"a/b/c", L"a\\b\\c"},
        {L"d//e/./f/", L"d//e/./f", L"d\\e\\f"},
        {L"g///h", L"g///h", L"g\\h"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::wstring path = dir.path() + L"\\" + c.path;
        createDirectoryRecursive(path.data());
        EXPECT_STREQ(path.c_str(), (dir.path() + L"\\" + c.returned).c_str()) << narrow(c.path);
        EXPECT_TRUE(isFolder(dir / c.folder)) << narrow(c.path);
    }
}
