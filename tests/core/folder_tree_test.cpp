// Making and removing folders on the real file system under Wine.
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/unique_handles.h"

#include "support/file_io.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/unix_links.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

namespace {

using testing_support::exists;
using testing_support::isFolder;
using testing_support::narrow;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

TEST(CreateDirectories, CreatesMissingLevelsAndReportsFailures) {
    TempDir dir;
    // A folder that is already there counts as success.
    EXPECT_TRUE(createDirectories(dir.path()));

    EXPECT_TRUE(createDirectories(dir / L"a\\b"));
    EXPECT_TRUE(isFolder(dir / L"a") && isFolder(dir / L"a\\b"));

    EXPECT_TRUE(createDirectories(dir / L"c\\d\\"));
    EXPECT_TRUE(isFolder(dir / L"c\\d"));

    writeBytes(dir / L"file", "x");
    // A file in the middle of the path cannot hold a folder, so this fails, while the same name as
    // the last level passes below.
    EXPECT_FALSE(createDirectories(dir / L"file\\sub"));
    EXPECT_TRUE(createDirectories(dir / L"file"));  // the name exists, if only as a file

    // Expects that no drive Q: is mapped where the tests run.
    EXPECT_FALSE(createDirectories(L"Q:\\no\\drive"));
}

TEST(CreateUniqueDirectory, SuffixesAfterTakenNamesAndGivesUpAfterTwentyFive) {
    TempDir dir;
    const std::wstring parent = dir / L"missing\\parent";
    EXPECT_EQ(createUniqueDirectory(parent, L"n"), parent + L"\\n");  // the missing parent is made first
    EXPECT_EQ(createUniqueDirectory(parent, L"n"), parent + L"\\n_1");
    // Together with "n" and "n_1" from the calls above, this loop brings the taken names to 25:
    // the plain one and the suffixes 1 to 24.
    for (int i = 2; i <= 24; ++i) CreateDirectoryW((parent + L"\\n_" + std::to_wstring(i)).c_str(), nullptr);

    // An empty optional keeps "nothing was thrown" apart from every possible exit code.
    std::optional<int> thrown;
    try {
        createUniqueDirectory(parent, L"n");
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, 4);
    // The attempts end with "n_24", so the free name "n_25" must not have been made.
    EXPECT_FALSE(exists(parent + L"\\n_25"));

    // A parent given with its final backslash still gets one more.
    EXPECT_EQ(createUniqueDirectory(dir.path() + L"\\", L"m"), dir.path() + L"\\\\m");
    EXPECT_TRUE(isFolder(dir / L"m"));
}

// Gives each test its own folder and a logger writing into it. The members depend on their order:
// logPath_ is built from dir_ and log_ from logPath_, and in the reverse order of destruction the
// log file is closed before its folder goes. A test may use *log_ only until it calls messages().
class RemoveDirectoryRecursive : public testing::Test {
protected:
    // Log messages after the first line, without the time prefixes.
    std::vector<std::string> messages() {
        // Destroys the logger, so that its file is complete and closed before it is read. From
        // here on log_ is empty.
        log_.reset();
        std::vector<std::string> lines;
        const std::string bytes = readBytes(logPath_);
        std::size_t start = bytes.find("\r\n") + 2;
        // Each turn takes one line up to its CR LF and drops the nine characters of the prefix.
        // With start 20 and end 50 it keeps the 21 characters from 29, then goes on at 52. It
        // relies on every line having that prefix.
        for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(bytes.substr(start + 9, end - start - 9));
        return lines;
    }

    TempDir dir_;
    std::wstring logPath_ = dir_ / L"run.log";
    std::optional<TXLogger::Logger> log_{std::in_place, logPath_};
};

TEST_F(RemoveDirectoryRecursive, RemovesReadOnlyFilesAndNestedFolders) {
    const std::wstring tree = dir_ / L"tree";
    createDirectories(tree + L"\\a\\b");
    writeBytes(tree + L"\\top.txt", "1");
    writeBytes(tree + L"\\a\\b\\deep.txt", "2");
    // Windows refuses to delete a read-only file, so the removal succeeds only if it clears the
    // attribute first.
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
    ASSERT_TRUE(drive.ready());
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    // An empty name with "\" and a file name added would be looked up from the root of the current
    // drive, so that drive has to be the mapped sandbox during the call.
    ASSERT_TRUE(SetCurrentDirectoryW(drive.root().c_str()));
    const bool removed = removeDirectoryRecursive(L"", *log_);
    // Restored before the checks, so the process no longer stands on the temporary drive when that
    // is taken away.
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
    // Share mode 0 lets nobody else open the file, for deletion either, until the handle is
    // closed.
    tamrix::UniqueFile handle(CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(handle.valid());
    const bool removed = removeDirectoryRecursive(tree, *log_);
    handle.reset();

    EXPECT_FALSE(removed);
    EXPECT_TRUE(exists(locked));
    EXPECT_TRUE(isFolder(tree));
    // Exactly one message: the removal ends at the locked file and does not go on to report the
    // folder that still contains it.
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
    // Makes sure that the link shows as a reparse point; as an ordinary folder it would not test
    // what the removal does with links.
    ASSERT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

    const bool removed = removeDirectoryRecursive(tree, *log_);

    // These two checks come before the branch because they must hold whichever way the removal of
    // the link ended.
    EXPECT_EQ(readBytes(outside + L"\\precious.txt"), "p");
    EXPECT_EQ(readBytes(outside + L"\\inner\\more.txt"), "m");
    // The link goes as an entry where the system can remove it; where it refuses (Wine treats a
    // link to a folder that is not empty as that folder), the removal stops at the link.
    if (exists(link)) {
        EXPECT_FALSE(removed);
        EXPECT_EQ(messages(), std::vector<std::string>{"Error removing directory " + narrow(link)});
        // The leftover link is taken away here, before the fixture's folder is cleaned up.
        EXPECT_TRUE(testing_support::removeUnixSymlink(link));
    } else {
        EXPECT_TRUE(removed);
        EXPECT_FALSE(exists(tree));
    }
}

TEST_F(RemoveDirectoryRecursive, TreeThatIsALinkGoesAsTheLink) {
    const std::wstring outside = dir_ / L"outside";
    createDirectories(outside);
    writeBytes(outside + L"\\precious.txt", "p");
    const std::wstring link = dir_ / L"link";
    ASSERT_TRUE(testing_support::makeUnixSymlink(link, outside));

    const bool removed = removeDirectoryRecursive(link, *log_);

    EXPECT_EQ(readBytes(outside + L"\\precious.txt"), "p");
    // Either outcome is accepted, but the result has to agree with the disk: true exactly when the
    // link is gone.
    EXPECT_EQ(removed, !exists(link));
    if (exists(link)) {
        EXPECT_TRUE(testing_support::removeUnixSymlink(link));
    }
}

}  // namespace
