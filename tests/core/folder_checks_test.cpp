// The rules for a runtime folder and the write probe, on real folders under Wine.
#include "core/folder_checks.h"
#include "core/folder_tree.h"

#include "support/file_io.h"
#include "support/message_box_watcher.h"
#include "support/temp_dir.h"
#include "support/unix_links.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

using testing_support::exists;
using testing_support::isFolder;
using testing_support::MessageBoxWatcher;
using testing_support::TempDir;
using testing_support::writeBytes;

const std::wstring noPermission = L"Current user does not have permission to write in selected folder.";
// Wine runs as root: procfs refuses new folders even then. Wine never lists procfs' root
// itself, so the folder that must also be found is one of its process folders.
const std::wstring unwritable = L"Z:\\proc";
const std::wstring unwritableListed = L"Z:\\proc\\1";

std::wstring probeName() { return L"txTamrixTemp_" + std::to_wstring(GetCurrentProcessId()); }

TEST(ValidateDestinationFolder, LastFailingRuleGivesTheMessage) {
    TempDir dir;
    struct Case {
        std::wstring path;
        const wchar_t* message;
    } cases[] = {
        {L"", L"Invalid destination folder. The path must not be empty."},
        {dir / L"\u0416", L"Invalid destination folder. The path must not contain non-Latin1 characters."},
        {dir / L"\U0001F600", L"Invalid destination folder. The path must not contain non-Latin1 characters."},
        {dir / L"a!b", L"Invalid destination folder. The path must not contain exclamation mark characters."},
        {dir / L"\u0416!", L"Invalid destination folder. The path must not contain exclamation mark characters."},
        {dir / L"a!#b", L"Invalid destination folder. The path must not contain hash characters."},
        {dir / L"\u0416#", L"Invalid destination folder. The path must not contain hash characters."},
        {unwritable, noPermission.c_str()},
        {unwritableListed, noPermission.c_str()},
    };
    for (const auto& c : cases) {
        {
            MessageBoxWatcher watcher;
            EXPECT_EQ(validateDestinationFolder(c.path, true), 1);
            const auto boxes = watcher.boxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, L"Error");
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_TRUE(boxes[0].errorIcon);
            EXPECT_EQ(boxes[0].buttons, 1);
        }
        MessageBoxWatcher quiet;
        EXPECT_EQ(validateDestinationFolder(c.path, false), 1);
        EXPECT_TRUE(quiet.boxes().empty());
    }
    // The character rules never reach the probe: nothing was made.
    EXPECT_FALSE(exists(dir / L"a!b"));
}

TEST(ValidateDestinationFolder, ExistingWritableFolderIsProbedBelowTamrix) {
    TempDir dir;
    MessageBoxWatcher watcher;
    EXPECT_EQ(validateDestinationFolder(dir.path(), true), 0);
    EXPECT_FALSE(exists(dir / L"TAMRIX"));

    createDirectories(dir / L"TAMRIX");
    EXPECT_EQ(validateDestinationFolder(dir.path(), true), 0);
    EXPECT_TRUE(isFolder(dir / L"TAMRIX"));
    EXPECT_FALSE(exists(dir / (L"TAMRIX\\" + probeName())));

    EXPECT_EQ(validateDestinationFolder(dir / L"caf\u00e9 folder", true), 0);
    EXPECT_TRUE(watcher.boxes().empty());
}

TEST(ValidateDestinationFolder, UnwritableFolderPassesWhenItsTamrixFolderExists) {
    // base\tamrix is a procfs folder seen through a link: it exists and cannot be written.
    TempDir dir;
    ASSERT_TRUE(testing_support::makeUnixSymlink(dir / L"tamrix", unwritableListed));

    // Ends with "\TAMRIX": probed itself, fails, but exists.
    EXPECT_EQ(validateDestinationFolder(dir / L"TAMRIX", false), 0);
    // Other letter case: "\TAMRIX" is appended, and that does not exist.
    EXPECT_EQ(validateDestinationFolder(dir / L"tamrix", false), 1);
    // The folder itself is probed below its existing, unwritable TAMRIX folder.
    EXPECT_FALSE(canWriteToFolder(dir / L"TAMRIX"));
    EXPECT_EQ(validateDestinationFolder(dir.path(), false), 0);
    EXPECT_TRUE(testing_support::removeUnixSymlink(dir / L"tamrix"));
}

TEST(ValidateDestinationFolder, MissingFolderAndExistingFile) {
    TempDir dir;
    EXPECT_EQ(validateDestinationFolder(dir / L"new", false), 0);
    EXPECT_FALSE(exists(dir / L"new"));

    EXPECT_EQ(validateDestinationFolder(dir / L"upper\\lower", false), 0);
    EXPECT_TRUE(isFolder(dir / L"upper"));
    EXPECT_FALSE(exists(dir / L"upper\\lower"));

    writeBytes(dir / L"plain.txt", "x");
    EXPECT_EQ(validateDestinationFolder(dir / L"plain.txt", false), 0);
}

TEST(CanWriteToFolder, ProbeIsRemovedAndSoIsAFolderItMade) {
    TempDir dir;
    EXPECT_TRUE(canWriteToFolder(dir.path()));
    EXPECT_FALSE(exists(dir / probeName()));
    EXPECT_TRUE(isFolder(dir.path()));

    EXPECT_TRUE(canWriteToFolder(dir / L"a\\b"));
    EXPECT_TRUE(isFolder(dir / L"a"));
    EXPECT_FALSE(exists(dir / L"a\\b"));

    EXPECT_FALSE(canWriteToFolder(unwritable));
    EXPECT_FALSE(canWriteToFolder(L"Z:\\proc\\tamrix_missing"));
}

}  // namespace
