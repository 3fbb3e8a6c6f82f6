// The choice of the temporary folder under Wine: the user's own, its short form, or the
// drive's shared "\temp\" when only this user and the system control it.
#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/temp_folder.h"

#include "support/environment_fixture.h"
#include "support/file_io.h"
#include "support/folder_access.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/unix_links.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using testing_support::EnvironmentTest;
using testing_support::exists;
using testing_support::isFolder;
using testing_support::narrow;
using testing_support::TempDir;
using testing_support::writeBytes;

bool isAscii(const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c <= 127; });
}

// Gives an empty string when the system cannot resolve the path, for instance because it does not
// exist, so a comparison with a real path then fails.
std::wstring longPathOf(const std::wstring& path) {
    wchar_t buffer[MAX_PATH] = {};
    return GetLongPathNameW(path.c_str(), buffer, MAX_PATH) ? buffer : L"";
}

TEST_F(EnvironmentTest, SafeTempPathKeepsAnAsciiTemp) {
    const std::wstring system = tempPath();
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system.back(), L'\\');
    // An ASCII path must come back unchanged, not shortened; this relies on the tests being
    // started with an ASCII temporary folder.
    EXPECT_EQ(safeTempPath(), system);
}

TEST_F(EnvironmentTest, NonAsciiTempGivesItsShortFormAndTheSetupFolderLandsThere) {
    TempDir dir;
    const std::wstring wide = dir / L"J\u00f6s\u00e9";
    // The folder must exist, because only an existing one has a short form to find.
    createDirectories(wide);
    set(L"TMP", wide.c_str());
    set(L"TEMP", wide.c_str());
    // Shows that the new variables have reached tempPath(); otherwise the checks below would be
    // about the folder from before.
    ASSERT_EQ(tempPath(), wide + L"\\");
    // Where the drive's "\temp\" would be, so that taking it shows.
    set(L"SystemDrive", (dir / L"drive").c_str());

    const std::wstring safe = safeTempPath();
    EXPECT_TRUE(isAscii(safe)) << narrow(safe);
    ASSERT_EQ(safe.back(), L'\\');
    // Expanding the short form must lead back to the accented folder; being ASCII alone would also
    // fit some other folder.
    EXPECT_EQ(longPathOf(safe), wide + L"\\") << narrow(safe);
    EXPECT_FALSE(exists(dir / L"drive\\temp"));

    // As the driver makes it (the parent's separator and one more).
    const std::wstring setup = createUniqueDirectory(safe, L"runtimesetup_7", Access::ownerOnly);
    EXPECT_EQ(longPathOf(setup), wide + L"\\\\runtimesetup_7") << narrow(setup);
}

TEST_F(EnvironmentTest, WithoutAnAsciiShortFormTheDrivesTempServesOnlyWhenSafe) {
    TempDir dir;
    // A folder that does not exist has no short form.
    const std::wstring wide = dir / L"J\u00f6s\u00e9";
    set(L"TMP", wide.c_str());
    set(L"TEMP", wide.c_str());
    const std::wstring drive = dir / L"drive";
    createDirectories(drive);
    set(L"SystemDrive", drive.c_str());
    const std::wstring shared = drive + L"\\temp\\";

    // Missing: made for this user only, and taken again as it is.
    EXPECT_EQ(safeTempPath(), shared);
    ASSERT_TRUE(isFolder(drive + L"\\temp"));
    testing_support::expectOnlyTheOwnerLetIn(drive + L"\\temp");
    // The second call finds the folder the first one made, so its owner-only rights must pass the
    // check for a shared folder that is already there.
    EXPECT_EQ(safeTempPath(), shared);
    // Clears the way for the cases below, which put something else in the place of this folder.
    testing_support::removeTree(drive + L"\\temp");

    const std::wstring elsewhere = dir / L"elsewhere";
    createDirectories(elsewhere);
    // One refusal: make sets up the obstacle, folder and reason are the parts expected in the
    // message, and withDetails tells whether details must come with it.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::wstring folder;
        const wchar_t* reason;
        bool withDetails;
    };
    // The case that changes SystemDrive has to stay last: the variable keeps its new value, and
    // the cases before it need the drive folder made above.
    const Case cases[] = {
        {"a link to another folder",
         [&] { ASSERT_TRUE(testing_support::makeUnixSymlink(drive + L"\\temp", elsewhere)); }, shared,
         L"it is a link to another place", false},
        {"a file", [&] { writeBytes(drive + L"\\temp", "x"); }, shared, L"it is not a folder", false},
        {"below a drive that is not there", [&] { set(L"SystemDrive", (dir / L"missing").c_str()); },
         dir / L"missing\\temp\\", L"it cannot be created", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Holds a copy of the exception beyond its handler. It stays empty when safeTempPath()
        // returns normally, which the assertion below then reports.
        std::optional<TempFolderRefused> refused;
        try {
            safeTempPath();
        } catch (const TempFolderRefused& e) {
            refused = e;
        }
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message, L"The temporary folder " + c.folder + L" cannot be used: " + c.reason + L".");
        // Only the folder that cannot be created carries details; a link or a file is refused with
        // the reason alone.
        EXPECT_EQ(refused->details.empty(), !c.withDetails) << narrow(refused->details);
        const std::wstring made = drive + L"\\temp";
        if (GetFileAttributesW(made.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
            EXPECT_TRUE(testing_support::removeUnixSymlink(made));
        else
            DeleteFileW(made.c_str());
    }
}

TEST_F(EnvironmentTest, SystemDriveThatIsNotAsciiOrMissingGivesCTemp) {
    TempDir dir;
    set(L"TMP", (dir / L"J\u00f6s\u00e9").c_str());
    set(L"TEMP", (dir / L"J\u00f6s\u00e9").c_str());
    set(L"SystemDrive", L"\u00c9:");
    EXPECT_EQ(safeTempPath(), L"C:\\temp\\");
    set(L"SystemDrive", nullptr);
    EXPECT_EQ(safeTempPath(), L"C:\\temp\\");
}

}  // namespace
