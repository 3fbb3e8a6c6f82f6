// Folder, path and environment helpers on the real file system under Wine.
#include "core/file_helpers.h"
#include "core/logger.h"
#include "core/unique_handles.h"

#include "support/file_io.h"
#include "support/folder_access.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/unix_links.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace {

using testing_support::exists;
using testing_support::isFolder;
using testing_support::narrow;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;


// Both kinds of separator count, and whichever stands last is the cut: C:\a/b\c gives C:\a/b. A
// final separator is all that is lost from C:\a\, and a drive root loses its backslash too,
// leaving C:. Without a separator the result is empty.
TEST(ParentDirectory, CutsBeforeTheLastSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* parent;
    } cases[] = {
        {L"C:\\a\\b", L"C:\\a"}, {L"C:/a/b", L"C:/a"}, {L"C:\\a\\", L"C:\\a"}, {L"C:\\a/b\\c", L"C:\\a/b"},
        {L"C:\\", L"C:"},        {L"file.txt", L""},   {L"\\a", L""},          {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(parentDirectory(c.path), c.parent) << c.path;
}

// An existing name counts as success, and a final backslash adds no extra level. The result true
// therefore does not prove that a folder is there: an existing file passes as well, though nothing
// can be made below it.
TEST(CreateDirectories, CreatesMissingLevelsAndReportsFailures) {
    TempDir dir;
    EXPECT_TRUE(createDirectories(dir.path()));

    EXPECT_TRUE(createDirectories(dir / L"a\\b"));
    EXPECT_TRUE(isFolder(dir / L"a") && isFolder(dir / L"a\\b"));

    EXPECT_TRUE(createDirectories(dir / L"c\\d\\"));
    EXPECT_TRUE(isFolder(dir / L"c\\d"));

    writeBytes(dir / L"file", "x");
    EXPECT_FALSE(createDirectories(dir / L"file\\sub"));
    EXPECT_TRUE(createDirectories(dir / L"file"));  // the name exists, if only as a file

    // Relies on the test system having no drive Q.
    EXPECT_FALSE(createDirectories(L"Q:\\no\\drive"));
}

// The candidates are n, then n_1 to n_24, which makes twenty-five names. When all are taken, the
// function throws the int 4 and never tries n_25.
TEST(CreateUniqueDirectory, SuffixesAfterTakenNamesAndGivesUpAfterTwentyFive) {
    TempDir dir;
    const std::wstring parent = dir / L"missing\\parent";
    EXPECT_EQ(createUniqueDirectory(parent, L"n"), parent + L"\\n");  // the missing parent is made first
    EXPECT_EQ(createUniqueDirectory(parent, L"n"), parent + L"\\n_1");
    // Together with the two folders made above, this takes every remaining candidate.
    for (int i = 2; i <= 24; ++i) CreateDirectoryW((parent + L"\\n_" + std::to_wstring(i)).c_str(), nullptr);

    std::optional<int> thrown;
    try {
        createUniqueDirectory(parent, L"n");
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, 4);
    EXPECT_FALSE(exists(parent + L"\\n_25"));

    // A parent given with its final backslash still gets one more.
    EXPECT_EQ(createUniqueDirectory(dir.path() + L"\\", L"m"), dir.path() + L"\\\\m");
    // Windows treats the doubled backslash as one separator, so the folder lies directly below
    // dir.
    EXPECT_TRUE(isFolder(dir / L"m"));
}

class RemoveDirectoryRecursive : public testing::Test {
protected:
    // Log messages after the first line, without the time prefixes.
    std::vector<std::string> messages() {
        // Closes the log before it is read. The optional is empty from here on, so a test must not
        // use *log_ after calling this.
        log_.reset();
        std::vector<std::string> lines;
        const std::string bytes = readBytes(logPath_);
        std::size_t start = bytes.find("\r\n") + 2;
        // Each round takes the text up to the next line end and skips its nine-character prefix;
        // start then moves past the two characters of the line end. Text after the last line end
        // is ignored.
        for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(bytes.substr(start + 9, end - start - 9));
        return lines;
    }

    // The order of these members matters. Each is built from the one before it, and on destruction
    // the log closes before the folder that holds it is cleared away.
    TempDir dir_;
    std::wstring logPath_ = dir_ / L"run.log";
    std::optional<TXLogger::Logger> log_{std::in_place, logPath_};
};

// Windows refuses to delete a read-only file, so the removal has to clear that attribute first,
// both at the top and deep in the tree. Success leaves no message in the log.
TEST_F(RemoveDirectoryRecursive, RemovesReadOnlyFilesAndNestedFolders) {
    const std::wstring tree = dir_ / L"tree";
    createDirectories(tree + L"\\a\\b");
    writeBytes(tree + L"\\top.txt", "1");
    writeBytes(tree + L"\\a\\b\\deep.txt", "2");
    SetFileAttributesW((tree + L"\\a\\b\\deep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((tree + L"\\top.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

    EXPECT_TRUE(removeDirectoryRecursive(tree, *log_));
    EXPECT_FALSE(exists(tree));
    EXPECT_TRUE(messages().empty());
}

TEST_F(RemoveDirectoryRecursive, MissingOrEmptyNameRemovesNothingAndLogsNothing) {
    EXPECT_FALSE(removeDirectoryRecursive(dir_ / L"missing", *log_));
    // An empty text would otherwise name the root of the current drive: here a drive of our own.
    const std::wstring sandbox = dir_ / L"sandbox";
    createDirectories(sandbox);
    writeBytes(sandbox + L"\\keep.txt", "k");
    testing_support::TemporaryDrive drive(L'Y', sandbox);
    // The test must stop here if the drive is not ready; otherwise the empty name would be tried
    // on a real drive.
    ASSERT_TRUE(drive.ready());
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    // From here on, a path such as \* without a drive letter would reach the sandbox, so a wrong
    // removal would show as the loss of keep.txt.
    ASSERT_TRUE(SetCurrentDirectoryW(drive.root().c_str()));
    const bool removed = removeDirectoryRecursive(L"", *log_);
    // Set back before the checks and before the drive and its folder go, because Windows keeps a
    // process's current folder in use.
    SetCurrentDirectoryW(previous);
    EXPECT_FALSE(removed);
    EXPECT_TRUE(exists(sandbox + L"\\keep.txt"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(RemoveDirectoryRecursive, LockedFileStopsTheRemoval) {
    const std::wstring tree = dir_ / L"tree";
    createDirectories(tree);
    const std::wstring locked = tree + L"\\locked.bin";
    writeBytes(locked, "busy");
    // A share mode of 0 keeps everyone else from opening the file, so deleting it fails for as
    // long as this handle is open.
    tamrix::UniqueFile handle(CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(handle.valid());
    const bool removed = removeDirectoryRecursive(tree, *log_);
    // The result is already stored, so the handle can go now; left open, it would also hinder the
    // clean-up of the temporary folder.
    handle.reset();

    EXPECT_FALSE(removed);
    EXPECT_TRUE(exists(locked));
    EXPECT_TRUE(isFolder(tree));
    // Exactly one message: the removal stops at the file and does not go on to try, and log, the
    // folder around it.
    EXPECT_EQ(messages(), std::vector<std::string>{"Error deleting file " + narrow(locked)});
}

TEST_F(RemoveDirectoryRecursive, NeverDeletesThroughAFolderLink) {
    const std::wstring outside = dir_ / L"outside";
    createDirectories(outside + L"\\inner");
    writeBytes(outside + L"\\precious.txt", "p");
    writeBytes(outside + L"\\inner\\more.txt", "m");
    const std::wstring tree = dir_ / L"tree";
    createDirectories(tree + L"\\sub");
    writeBytes(tree + L"\\sub\\own.txt", "o");
    const std::wstring link = tree + L"\\sub\\link";
    ASSERT_TRUE(testing_support::makeUnixSymlink(link, outside));
    // Makes sure the system reports the link as a reparse point, which is what sets it apart from
    // an ordinary folder. Without that the test would prove nothing.
    ASSERT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

    const bool removed = removeDirectoryRecursive(tree, *log_);

    // The files behind the link must survive in both outcomes below, so they are checked first.
    EXPECT_EQ(readBytes(outside + L"\\precious.txt"), "p");
    EXPECT_EQ(readBytes(outside + L"\\inner\\more.txt"), "m");
    // The link goes as an entry where the system can remove it; where it refuses (Wine treats a
    // link to a folder that is not empty as that folder), the removal stops at the link.
    if (exists(link)) {
        EXPECT_FALSE(removed);
        EXPECT_EQ(messages(), std::vector<std::string>{"Error removing directory " + narrow(link)});
        // Taken away here, so that no link to the outside folder remains in the tree when the
        // fixture is destroyed.
        EXPECT_TRUE(testing_support::removeUnixSymlink(link));
    } else {
        EXPECT_TRUE(removed);
        EXPECT_FALSE(exists(tree));
    }
}

// The same rule for the top of the tree: when the given name is itself a link, its target is not
// emptied.
TEST_F(RemoveDirectoryRecursive, TreeThatIsALinkGoesAsTheLink) {
    const std::wstring outside = dir_ / L"outside";
    createDirectories(outside);
    writeBytes(outside + L"\\precious.txt", "p");
    const std::wstring link = dir_ / L"link";
    ASSERT_TRUE(testing_support::makeUnixSymlink(link, outside));

    const bool removed = removeDirectoryRecursive(link, *log_);

    EXPECT_EQ(readBytes(outside + L"\\precious.txt"), "p");
    // Either outcome is accepted, but the returned value has to agree with whether the link is
    // gone.
    EXPECT_EQ(removed, !exists(link));
    if (exists(link)) {
        EXPECT_TRUE(testing_support::removeUnixSymlink(link));
    }
}

// Names are appended to what the list already holds. The result says whether the pattern matched
// anything at all: a folder alone gives true although no name is added, while no match gives
// false.
TEST(ListFiles, NamesOfFilesOnly) {
    TempDir dir;
    createDirectories(dir / L"folder.isa");
    std::vector<std::wstring> names{L"kept"};
    EXPECT_TRUE(listFiles(dir / L"*.isa", names));
    EXPECT_EQ(names, std::vector<std::wstring>{L"kept"});

    writeBytes(dir / L"b.isa", "");
    writeBytes(dir / L"a.txt", "");
    names.clear();
    EXPECT_TRUE(listFiles(dir / L"*", names));
    // The file system decides the order of the names, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.txt", L"b.isa"}));

    names.clear();
    EXPECT_FALSE(listFiles(dir / L"*.none", names));
    EXPECT_TRUE(names.empty());
}

// fileExists answers for anything of that name, folders and wildcard matches included, but not for
// a folder spelled with a final backslash. To tell a folder from a file, folderExists is needed.
TEST(FileExists, FilesFoldersAndWildcards) {
    TempDir dir;
    writeBytes(dir / L"f.txt", "");
    EXPECT_TRUE(fileExists(dir / L"f.txt"));
    EXPECT_TRUE(fileExists(dir.path()));
    EXPECT_FALSE(fileExists(dir.path() + L"\\"));
    EXPECT_TRUE(fileExists(dir / L"*.txt"));
    EXPECT_FALSE(fileExists(dir / L"g.txt"));
    EXPECT_TRUE(folderExists(dir.path()));
    EXPECT_FALSE(folderExists(dir / L"f.txt"));
}

// Sets environment variables for one test and restores them afterwards.
class EnvironmentTest : public testing::Test {
protected:
    void set(const wchar_t* name, const wchar_t* value) {
        // Only the first call for a name saves the old value; a later one would save what the test
        // itself had set. An empty optional records that the variable did not exist.
        if (!saved_.count(name)) {
            std::wstring old;
            saved_[name] = getEnvironmentVariable(name, old) ? std::optional(old) : std::nullopt;
        }
        SetEnvironmentVariableW(name, value);
    }
    ~EnvironmentTest() override {
        // A null pointer deletes the variable, which restores one that was missing before; an
        // empty text would leave it set.
        for (const auto& [name, value] : saved_) SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    }

private:
    std::map<std::wstring, std::optional<std::wstring>> saved_;
};

// A variable set to an empty text counts as present and overwrites the output. A missing one
// returns false and leaves the output as it was.
TEST_F(EnvironmentTest, ReadsVariablesSetEmptyOrMissing) {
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

bool isAscii(const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c <= 127; });
}

// Short and long spellings of one folder become comparable this way. An empty result means the
// path could not be resolved, for example because it does not exist.
std::wstring longPathOf(const std::wstring& path) {
    wchar_t buffer[MAX_PATH] = {};
    return GetLongPathNameW(path.c_str(), buffer, MAX_PATH) ? buffer : L"";
}

// Holds only where the temporary folder of the account running the tests has an ASCII path, as the
// test compares against the real setting.
TEST_F(EnvironmentTest, SafeTempPathKeepsAnAsciiTemp) {
    const std::wstring system = tempPath();
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system.back(), L'\\');
    EXPECT_EQ(safeTempPath(), system);
}

TEST_F(EnvironmentTest, NonAsciiTempGivesItsShortFormAndTheSetupFolderLandsThere) {
    TempDir dir;
    const std::wstring wide = dir / L"J\u00f6s\u00e9";
    createDirectories(wide);
    set(L"TMP", wide.c_str());
    set(L"TEMP", wide.c_str());
    // Windows looks at TMP before TEMP, so both are set, and this confirms that the change took
    // effect before anything is built on it.
    ASSERT_EQ(tempPath(), wide + L"\\");
    // Where the drive's "\temp\" would be, so that taking it shows.
    set(L"SystemDrive", (dir / L"drive").c_str());

    const std::wstring safe = safeTempPath();
    EXPECT_TRUE(isAscii(safe)) << narrow(safe);
    ASSERT_EQ(safe.back(), L'\\');
    // The short spelling differs as text, so the long form is compared to show that it still names
    // the same folder.
    EXPECT_EQ(longPathOf(safe), wide + L"\\") << narrow(safe);
    EXPECT_FALSE(exists(dir / L"drive\\temp"));

    // As the driver makes it (the parent's separator and one more).
    const std::wstring setup = createUniqueDirectory(safe, L"runtimesetup_7", Access::ownerOnly);
    // Two backslashes are expected: safe already ends with one, and createUniqueDirectory adds its
    // own.
    EXPECT_EQ(longPathOf(setup), wide + L"\\\\runtimesetup_7") << narrow(setup);
}

TEST_F(EnvironmentTest, WithoutAnAsciiShortFormTheDrivesTempServesOnlyWhenSafe) {
    TempDir dir;
    // A folder that does not exist has no short form.
    const std::wstring wide = dir / L"J\u00f6s\u00e9";
    set(L"TMP", wide.c_str());
    set(L"TEMP", wide.c_str());
    // Stands in for the system drive, so the fallback folder is made inside the test's own folder
    // and not on the real drive.
    const std::wstring drive = dir / L"drive";
    createDirectories(drive);
    set(L"SystemDrive", drive.c_str());
    const std::wstring shared = drive + L"\\temp\\";

    // Missing: made for this user only, and taken again as it is.
    EXPECT_EQ(safeTempPath(), shared);
    ASSERT_TRUE(isFolder(drive + L"\\temp"));
    testing_support::expectOnlyTheOwnerLetIn(drive + L"\\temp");
    // The second call finds the folder that the first one made and must accept it rather than
    // refuse an existing one.
    EXPECT_EQ(safeTempPath(), shared);
    // The cases below put something else under this name, so it has to be free.
    testing_support::removeTree(drive + L"\\temp");

    const std::wstring elsewhere = dir / L"elsewhere";
    createDirectories(elsewhere);
    // make prepares the obstacle, folder and reason are the parts of the expected message, and
    // withDetails says whether an additional error text is expected.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::wstring folder;
        const wchar_t* reason;
        bool withDetails;
    };
    // The last row changes SystemDrive, and nothing sets it back before the test ends. A row
    // placed behind it would no longer look at the folder below drive.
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
        std::optional<TempFolderRefused> refused;
        try {
            safeTempPath();
        } catch (const TempFolderRefused& e) {
            // Copied out of the handler, so that the checks can run after it and a missing
            // exception shows as an empty optional.
            refused = e;
        }
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message, L"The temporary folder " + c.folder + L" cannot be used: " + c.reason + L".");
        EXPECT_EQ(refused->details.empty(), !c.withDetails) << narrow(refused->details);
        const std::wstring made = drive + L"\\temp";
        if (GetFileAttributesW(made.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
            EXPECT_TRUE(testing_support::removeUnixSymlink(made));
        else
            DeleteFileW(made.c_str());
    }
}

// The folder named by TMP and TEMP is never created, so it has no short form, and the drive's name
// is unusable or absent. What remains is the fixed C:\temp\, which here is the real folder of the
// test system.
TEST_F(EnvironmentTest, SystemDriveThatIsNotAsciiOrMissingGivesCTemp) {
    TempDir dir;
    set(L"TMP", (dir / L"J\u00f6s\u00e9").c_str());
    set(L"TEMP", (dir / L"J\u00f6s\u00e9").c_str());
    set(L"SystemDrive", L"\u00c9:");
    EXPECT_EQ(safeTempPath(), L"C:\\temp\\");
    set(L"SystemDrive", nullptr);
    EXPECT_EQ(safeTempPath(), L"C:\\temp\\");
}

// Assumes the default layout, with the local application data below the profile. The short form is
// turned back into the long one to show that both name the same folder.
TEST(ShellFolders, ProfileAndLocalApplicationData) {
    const std::wstring profile = userProfileFolder(false);
    EXPECT_TRUE(folderExists(profile)) << narrow(profile);
    EXPECT_EQ(localAppDataFolder(), profile + L"\\AppData\\Local");
    const std::wstring shortForm = userProfileFolder(true);
    ASSERT_FALSE(shortForm.empty());
    wchar_t longForm[MAX_PATH];
    ASSERT_GT(GetLongPathNameW(shortForm.c_str(), longForm, MAX_PATH), 0u);
    EXPECT_EQ(longForm, profile);
}

// A failed lookup is reported through an empty text, so callers have to check for that before they
// append to the path.
TEST(ShellFolders, FolderTheShellCannotTellIsEmpty) {
    EXPECT_EQ(shellFolderPath(0x7F), L"");
}

}  // namespace
