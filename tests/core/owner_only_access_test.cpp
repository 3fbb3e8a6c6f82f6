// Owner-only rights read back from the real file system under Wine.
#include "core/owner_only_access.h"

#include "support/file_io.h"
#include "support/folder_access.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

using testing_support::readBytes;
using testing_support::TempDir;

TEST(CreateOwnerOnlyFile, ReplacesAFileThereByAnEmptyOneOnlyTheOwnerMayUse) {
    TempDir dir;
    const std::wstring path = dir / L"owned.txt";
    // Longer than the text written below, so that a file merely opened and overwritten would show:
    // it would read "newt by someone else" instead of "new".
    testing_support::writeBytes(path, "left by someone else");
    {
        tamrix::UniqueFile file = createOwnerOnlyFile(path);
        ASSERT_TRUE(file.valid()) << GetLastError();
        // Open for others to read, never to delete while it is held.
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        // A sharing violation, not a denied access, shows that the open handle is what blocks the
        // deletion. The code must be read before another call replaces it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), "new", 3, &written, nullptr));
    }
    EXPECT_EQ(readBytes(path), "new");
    testing_support::expectOnlyTheOwnerLetIn(path);
}

TEST(OwnerOnlySecurity, FolderMadeWithItLetsOnlyTheOwnerIn) {
    TempDir dir;
    const std::wstring folder = dir / L"owned";
    OwnerOnlySecurity security(true);
    // With null attributes CreateDirectoryW would still succeed, but with default rights, so this
    // is checked first.
    ASSERT_NE(security.attributes(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), security.attributes()));
    testing_support::expectOnlyTheOwnerLetIn(folder);
}

}  // namespace
