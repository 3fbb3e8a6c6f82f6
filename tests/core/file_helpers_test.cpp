// Paths, shell folders, environment and file tests on the real file system under Wine.
#include "core/file_helpers.h"
#include "core/folder_tree.h"

#include "support/environment_fixture.h"
#include "support/file_io.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

namespace {

using testing_support::EnvironmentTest;
using testing_support::narrow;
using testing_support::TempDir;
using testing_support::writeBytes;

TEST(ParentDirectory, CutsBeforeTheLastSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* parent;
    } cases[] = {
        {L"C:\\a\\b", L"C:\\a"}, {L"C:/a/b", L"C:/a"}, {L"C:\\a\\", L"C:\\a"}, {L"C:\\a/b\\c", L"C:\\a/b"},
        {L"C:\\", L"C:"},        {L"file.txt", L""},   {L"\\a", L""},          {L"", L""},
    };
    // Both kinds of slash count, and the last one wins: "C:\a/b\c" gives "C:\a/b". A final
    // separator is all that is cut from "C:\a\", and "C:\" becomes "C:" without its backslash. A
    // path with no separator has an empty parent.
    for (const auto& c : cases) EXPECT_EQ(parentDirectory(c.path), c.parent) << c.path;
}

TEST(ListFiles, NamesOfFilesOnly) {
    TempDir dir;
    createDirectories(dir / L"folder.isa");
    // The entry already present shows that listFiles adds to the list and does not clear it. The
    // pattern matches a folder only, which counts as success yet adds no name.
    std::vector<std::wstring> names{L"kept"};
    EXPECT_TRUE(listFiles(dir / L"*.isa", names));
    EXPECT_EQ(names, std::vector<std::wstring>{L"kept"});

    writeBytes(dir / L"b.isa", "");
    writeBytes(dir / L"a.txt", "");
    names.clear();
    EXPECT_TRUE(listFiles(dir / L"*", names));
    // The order of a folder listing depends on the file system, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.txt", L"b.isa"}));

    names.clear();
    // False means that nothing matched at all, unlike the folder-only match above.
    EXPECT_FALSE(listFiles(dir / L"*.none", names));
    EXPECT_TRUE(names.empty());
}

TEST(FileExists, FilesFoldersAndWildcards) {
    TempDir dir;
    writeBytes(dir / L"f.txt", "");
    EXPECT_TRUE(fileExists(dir / L"f.txt"));
    EXPECT_TRUE(fileExists(dir.path()));
    // A final backslash turns the same existing folder into a miss, while a pattern counts as
    // existing when some entry matches it.
    EXPECT_FALSE(fileExists(dir.path() + L"\\"));
    EXPECT_TRUE(fileExists(dir / L"*.txt"));
    EXPECT_FALSE(fileExists(dir / L"g.txt"));
    EXPECT_TRUE(folderExists(dir.path()));
    EXPECT_FALSE(folderExists(dir / L"f.txt"));
}

TEST_F(EnvironmentTest, ReadsVariablesSetEmptyOrMissing) {
    // The preset text tells the two cases apart: a missing variable leaves it as it was, an empty
    // one replaces it with "".
    std::wstring value = L"untouched";
    EXPECT_FALSE(getEnvironmentVariable(L"TAMRIX_TEST_MISSING", value));
    EXPECT_EQ(value, L"untouched");
    set(L"TAMRIX_TEST_EMPTY", L"");
    EXPECT_TRUE(getEnvironmentVariable(L"TAMRIX_TEST_EMPTY", value));
    EXPECT_EQ(value, L"");
    set(L"TAMRIX_TEST_VALUE", L"caf\u00e9");
    EXPECT_TRUE(getEnvironmentVariable(L"TAMRIX_TEST_VALUE", value));
    EXPECT_EQ(value, L"caf\u00e9");
}

TEST(ShellFolders, ProfileAndLocalApplicationData) {
    const std::wstring profile = userProfileFolder(false);
    EXPECT_TRUE(folderExists(profile)) << narrow(profile);
    EXPECT_EQ(localAppDataFolder(), profile + L"\\AppData\\Local");
    const std::wstring shortForm = userProfileFolder(true);
    ASSERT_FALSE(shortForm.empty());
    wchar_t longForm[MAX_PATH];
    // On failure longForm would hold nothing usable, so the test stops here.
    ASSERT_GT(GetLongPathNameW(shortForm.c_str(), longForm, MAX_PATH), 0u);
    EXPECT_EQ(longForm, profile);
}

TEST(ShellFolders, FolderTheShellCannotTellIsEmpty) {
    EXPECT_EQ(shellFolderPath(0x7F), L"");
}

}  // namespace
