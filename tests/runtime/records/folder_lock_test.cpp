// The folder lock between two processes: a child launcher holds a folder, this process waits.
#include "runtime/records/folder_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "core/unique_handles.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/recording_progress.h"
#include "support/temp_dir.h"

using testing_support::exists;
using testing_support::isFolder;
using testing_support::writeBytes;
using Clock = std::chrono::steady_clock;

namespace {

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The waits of a failed attempt, each measured at least this long minus the slack of two clocks.
constexpr double firstWaitSeconds = 0.1;
constexpr double secondWaitSeconds = 0.9;
constexpr double slackSeconds = 0.02;

// Keeps the moment of every show; at the show numbered actAt, runs act before it returns.
class TimedProgress : public testing_support::RecordingProgress {
public:
    void show() override {
        RecordingProgress::show();
        showTimes.push_back(Clock::now());
        if (shows == actAt && act) {
            act();
            actedAt = Clock::now();
        }
    }
    std::vector<Clock::time_point> showTimes;
    int actAt = 0;
    std::function<void()> act;
    Clock::time_point actedAt;
};

class Event {
public:
    explicit Event(const std::wstring& name) : handle(CreateEventW(nullptr, TRUE, FALSE, name.c_str())) {}
    tamrix::UniqueHandle handle;
};

class FolderLockTest : public ::testing::Test {
protected:
    FolderLockTest() : folder(temp / L"runtime root"), lockFile(folder + L"\\lockfile") {
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    ~FolderLockTest() override {
        openLockFiles.clear();
    }

    testing_support::StartedProcess startHolder(const std::wstring& mode, const std::wstring& eventPrefix) const {
        return testing_support::startProcess(L"\"" + testing_support::programBesideTests(L"records_lock_holder.exe") +
                                             L"\" " + mode + L" \"" + folder + L"\" " + eventPrefix);
    }

    testing_support::TempDir temp;
    std::wstring folder;
    std::wstring lockFile;
};

TEST_F(FolderLockTest, ALockHeldByAnotherProcessIsWaitedForWithTheProgressShown) {
    const std::wstring prefix = L"tamrix_records_lock_" + std::to_wstring(GetCurrentProcessId());
    const Event ready(prefix + L"_ready");
    const Event release(prefix + L"_release");
    const testing_support::StartedProcess child = startHolder(L"hold", prefix);
    ASSERT_TRUE(child.handle.valid());
    ASSERT_EQ(WaitForSingleObject(ready.handle.get(), 30000), WAIT_OBJECT_0);

    // Two failed attempts while the holder runs, then the holder lets go and ends (it releases
    // before it ends) inside the second show: the next attempt must find the lock free.
    TimedProgress progress;
    progress.actAt = 2;
    unsigned long holderExit = 1;
    progress.act = [&] {
        SetEvent(release.handle.get());
        holderExit = testing_support::waitForProcess(child).exitCode;
    };
    const Clock::time_point started = Clock::now();
    EXPECT_TRUE(acquireLockFile(folder, progress));
    const Clock::time_point acquired = Clock::now();
    EXPECT_EQ(holderExit, 0u);

    // One show per failed attempt, and none after the release: the lock came at the next attempt.
    ASSERT_EQ(progress.shows, 2);
    EXPECT_EQ(openLockFiles.count(folder), 1u);
    EXPECT_TRUE(exists(lockFile));
    // Each attempt waits 100 ms before its show and 900 ms after it, however late it runs.
    EXPECT_GE(secondsBetween(started, progress.showTimes[0]), firstWaitSeconds - slackSeconds);
    EXPECT_GE(secondsBetween(progress.showTimes[0], progress.showTimes[1]),
              secondWaitSeconds + firstWaitSeconds - slackSeconds);
    EXPECT_GE(secondsBetween(progress.actedAt, acquired), secondWaitSeconds - slackSeconds);
}

TEST_F(FolderLockTest, ALockFileLeftByAnEndedProcessOpensAtOnce) {
    const testing_support::StartedProcess child = startHolder(L"leave", L"unused");
    ASSERT_TRUE(child.handle.valid());
    ASSERT_EQ(testing_support::waitForProcess(child).exitCode, 0u);
    ASSERT_TRUE(exists(lockFile));

    // Every failed attempt shows the progress: none shown, none failed, so nothing was waited for.
    testing_support::RecordingProgress progress;
    EXPECT_TRUE(acquireLockFile(folder, progress));
    EXPECT_EQ(progress.shows, 0);
    EXPECT_EQ(openLockFiles.count(folder), 1u);
    tamrix::UniqueFile other(CreateFileW(lockFile.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
    EXPECT_FALSE(other.valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST_F(FolderLockTest, ANewLockFileIsHiddenEmptyAndExclusiveAndGoesWithTheRelease) {
    testing_support::RecordingProgress progress;
    ASSERT_TRUE(acquireLockFile(folder, progress));
    EXPECT_EQ(progress.shows, 0);
    WIN32_FILE_ATTRIBUTE_DATA file{};
    ASSERT_TRUE(GetFileAttributesExW(lockFile.c_str(), GetFileExInfoStandard, &file));
    EXPECT_NE(file.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(file.nFileSizeHigh, 0u);
    EXPECT_EQ(file.nFileSizeLow, 0u) << "empty";
    tamrix::UniqueFile other(CreateFileW(lockFile.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
    EXPECT_FALSE(other.valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    other.reset();

    releaseLockFile(folder);
    EXPECT_FALSE(exists(lockFile));
    EXPECT_EQ(openLockFiles.count(folder), 0u);
    EXPECT_TRUE(isFolder(folder));
}

TEST_F(FolderLockTest, OnlyTheExactFolderTextIsReleased) {
    testing_support::RecordingProgress progress;
    ASSERT_TRUE(acquireLockFile(folder, progress));
    // The same folder with a trailing backslash is another entry, which this process never took.
    releaseLockFile(folder + L"\\");
    EXPECT_TRUE(exists(lockFile));
    EXPECT_EQ(openLockFiles.count(folder), 1u);
    releaseLockFile(folder);
    EXPECT_FALSE(exists(lockFile));

    ASSERT_TRUE(acquireLockFile(folder + L"\\", progress));
    EXPECT_EQ(openLockFiles.count(folder + L"\\"), 1u);
    EXPECT_EQ(openLockFiles.count(folder), 0u);
    EXPECT_TRUE(exists(lockFile));
    releaseLockFile(folder + L"\\");
    EXPECT_FALSE(exists(lockFile));
    EXPECT_TRUE(openLockFiles.empty());

    // A folder never locked: a lock file left there by someone else stays.
    const std::wstring other = temp / L"other";
    CreateDirectoryW(other.c_str(), nullptr);
    writeBytes(other + L"\\lockfile", "");
    releaseLockFile(other);
    EXPECT_TRUE(exists(other + L"\\lockfile"));
}

TEST_F(FolderLockTest, FailuresThatNoWaitingCuresEndTheWait) {
    struct Case {
        const char* what;
        std::wstring folder;
        // One show per failed attempt that is waited for: an error other than a held lock ends
        // the wait at its third attempt in a row, a missing folder at its first.
        int shows;
    };
    const std::wstring aFile = temp / L"a file";
    writeBytes(aFile, "x");
    const std::wstring lockIsFolder = temp / L"lock is a folder";
    CreateDirectoryW(lockIsFolder.c_str(), nullptr);
    CreateDirectoryW((lockIsFolder + L"\\lockfile").c_str(), nullptr);
    const Case cases[] = {
        {"missing folder", temp / L"missing", 0},
        {"a file in the folder's place", aFile, 0},
        {"a folder named lockfile", lockIsFolder, 2},
        // procfs refuses new files even to root.
        {"a folder that cannot be written", L"Z:\\proc", 2},
    };
    for (const Case& c : cases) {
        // One show more than expected still ends, so that the count below tells the fault.
        testing_support::BoundedProgress progress(c.shows + 1);
        SetLastError(0);
        EXPECT_FALSE(acquireLockFile(c.folder, progress)) << c.what;
        EXPECT_NE(GetLastError(), 0u) << c.what;
        EXPECT_EQ(progress.shows, c.shows) << c.what;
        EXPECT_EQ(openLockFiles.count(c.folder), 0u) << c.what;
    }
}

TEST_F(FolderLockTest, AnErrorThatPassesBeforeTheThirdAttemptIsWaitedOut) {
    // A folder named lockfile refuses the open as a lasting error would, until it is removed
    // inside the show of the first or the second failed attempt.
    for (const int clearedAt : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "cleared at show " << clearedAt);
        ASSERT_TRUE(CreateDirectoryW(lockFile.c_str(), nullptr));
        TimedProgress progress;
        progress.actAt = clearedAt;
        progress.act = [&] { EXPECT_TRUE(RemoveDirectoryW(lockFile.c_str())); };
        EXPECT_TRUE(acquireLockFile(folder, progress));
        EXPECT_EQ(progress.shows, clearedAt);
        EXPECT_EQ(openLockFiles.count(folder), 1u);
        EXPECT_TRUE(exists(lockFile) && !isFolder(lockFile));
        releaseLockFile(folder);
    }
}

// Failures other than a held lock end the wait only when they come in a row: a held lock between
// two of them starts their count again.
TEST_F(FolderLockTest, AHeldLockBetweenOtherFailuresStartsTheirCountAgain) {
    struct SteppedProgress : testing_support::RecordingProgress {
        std::function<void(int)> step;
        void show() override {
            RecordingProgress::show();
            step(shows);
        }
    } progress;
    // Attempt 1: a folder in the lock file's place; 2: the lock held; 3 and 4: the folder again; 5: free.
    tamrix::UniqueFile held;
    CreateDirectoryW(lockFile.c_str(), nullptr);
    progress.step = [&](int show) {
        if (show == 1) {
            RemoveDirectoryW(lockFile.c_str());
            held.reset(CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
            ASSERT_TRUE(held.valid());
        } else if (show == 2) {
            held.reset();
            DeleteFileW(lockFile.c_str());
            CreateDirectoryW(lockFile.c_str(), nullptr);
        } else if (show == 4) {
            RemoveDirectoryW(lockFile.c_str());
        }
    };
    EXPECT_TRUE(acquireLockFile(folder, progress));
    EXPECT_EQ(progress.shows, 4);
    EXPECT_EQ(openLockFiles.count(folder), 1u);
}

}  // namespace
