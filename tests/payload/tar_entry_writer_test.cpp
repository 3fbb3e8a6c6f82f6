// The entry writer's folder maker, on its own; the writer's rules are shown through whole
// streams in tar_reader_test.cpp.
#include "payload/tar_entry_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/file_io.h"
#include "support/temp_dir.h"

using namespace testing_support;

TEST(TarEntryWriter, CreateDirectoryRecursiveMakesParentsAndDropsOneTrailingSlash) {
    TempDir dir;
    std::wstring path = dir.path() + L"\\a/b/c/";
    createDirectoryRecursive(path.data());
    EXPECT_STREQ(path.c_str(), (dir.path() + L"\\a/b/c").c_str());
    EXPECT_TRUE(isFolder(dir / L"a\\b\\c"));
}
