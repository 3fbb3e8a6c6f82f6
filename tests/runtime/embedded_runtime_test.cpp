// The embedded runtimes' install steps on real archives, the real prerequisites installer
// stand-in and the registry of the test prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <future>

#include "core/file_helpers.h"
#include "core/temp_folder.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "payload/payload_handler.h"
#include "runtime/prerequisites.h"
#include "runtime/records/folder_lock.h"
#include "runtime/runtime_family.h"
#include "support/dialog_answer.h"
#include "support/file_io.h"
#include "support/message_box_watcher.h"
#include "support/process.h"
#include "support/registry_fixture.h"
#include "support/runtime_test_env.h"
#include "support/stand_in_protocol.h"
#include "support/stand_in_records.h"

using namespace testing_support;
namespace protocol = testing_support::stand_in;

namespace {

// The tests write just the Release value under this key; the runtime takes .NET as missing when
// the key is gone.
const std::wstring dotNetKey = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
// For this key and the next one existence alone signals a pending restart: the tests create them
// without values.
const std::wstring rebootPendingKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
const std::wstring rebootRequiredKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
constexpr DWORD dotNet48 = 528040;
constexpr wchar_t questionTitle[] = L"Windows Update Pending Restart";
constexpr wchar_t restartNoticeCaption[] = L"TAMRIX Information";

std::wstring vcKey(const std::wstring& version) {
    return L"SOFTWARE\\Microsoft\\VisualStudio\\" + version + L"\\VC\\Runtimes\\x64";
}

struct VcVersion {
    DWORD major, minor, build, revision;
};

// A failed ASSERT leaves just this helper, so the calling test carries on with a partly written
// version and the failure recorded.
void registerVc(RegistryView view, const std::wstring& version, VcVersion v) {
    ASSERT_TRUE(setMachineDword(view, vcKey(version), L"Major", v.major));
    ASSERT_TRUE(setMachineDword(view, vcKey(version), L"Minor", v.minor));
    ASSERT_TRUE(setMachineDword(view, vcKey(version), L"Bld", v.build));
    ASSERT_TRUE(setMachineDword(view, vcKey(version), L"Rbld", v.revision));
}

// Clears four trees, two versions in two registry views, because a 14.0 left in the 32-bit view
// would satisfy the runtime as well.
void clearVc() {
    for (RegistryView view : {RegistryView::native, RegistryView::wow32})
        for (const wchar_t* version : {L"11.0", L"14.0"}) ASSERT_TRUE(deleteMachineTree(view, vcKey(version)));
}

void clearRebootPending() {
    for (RegistryView view : {RegistryView::native, RegistryView::wow32}) {
        ASSERT_TRUE(deleteMachineTree(view, rebootPendingKey));
        ASSERT_TRUE(deleteMachineTree(view, rebootRequiredKey));
    }
}

// The prefix's own .NET registration, put back after each test.
struct SavedDotNet {
    // Tells three states apart: no key, a key without Release, and a key with it. The destructor
    // treats each differently.
    SavedDotNet() {
        DWORD size = sizeof(release);
        HKEY key = nullptr;
        keyExisted = RegOpenKeyExW(HKEY_LOCAL_MACHINE, dotNetKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (keyExisted) {
            const tamrix::UniqueRegKey owned(key);
            hadRelease = RegQueryValueExW(key, L"Release", nullptr, nullptr, reinterpret_cast<BYTE*>(&release),
                                          &size) == ERROR_SUCCESS;
        }
    }
    // Writes the value back if there was one, deletes the tree if the key was absent, and
    // otherwise removes just Release. In the last case the key may be gone by now, and a failed
    // open is passed over.
    ~SavedDotNet() {
        HKEY key = nullptr;
        if (hadRelease) {
            setMachineDword(RegistryView::native, dotNetKey, L"Release", release);
        } else if (!keyExisted) {
            deleteMachineTree(RegistryView::native, dotNetKey);
        } else if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, dotNetKey.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            const tamrix::UniqueRegKey owned(key);
            RegDeleteValueW(key, L"Release");
        }
    }
    bool keyExisted = false;
    bool hadRelease = false;
    DWORD release = 0;
};

// Absent means the whole key goes, not just Release. Call it while a SavedDotNet exists, as in the
// fixture, or the prefix is left without its registration.
void setDotNet(bool present) {
    if (present) {
        ASSERT_TRUE(setMachineDword(RegistryView::native, dotNetKey, L"Release", dotNet48));
    } else {
        ASSERT_TRUE(deleteMachineTree(RegistryView::native, dotNetKey));
    }
}

// Computed anew on each call, so it follows a TMP that a test redirects. The separator is added
// just when tempPath does not end in one.
std::wstring prerequisitesFolder() {
    std::wstring folder = tempPath();
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder + L"Runtime_Library_Installer";
}

class EmbeddedInstallTest : public ::testing::Test {
protected:
    EmbeddedInstallTest()
        : record(run.temp / L"prereq.record"),
          recordVariable(protocol::prereqRecordVariable, record.c_str()),
          exitVariable(protocol::prereqExitVariable, nullptr),
          payloadPath(run.temp / L"launcher.exe") {
        copyProgramBesideTests(L"Runtime_Library_Installer.exe",
                               run.env.setupTempDir + L"\\Runtime_Library_Installer.exe");
        // A process-wide flag: left true by an earlier test, it would suppress the restart
        // question in this one.
        rebootQuestionAsked = false;
        clearVc();
        clearRebootPending();
        setDotNet(true);
        writePayload({});
    }
    ~EmbeddedInstallTest() override {
        // A test that failed with the installer folder's lock still held would keep every later
        // test waiting on it.
        releaseLockFile(prerequisitesFolder());
        rebootQuestionAsked = false;
        clearVc();
        clearRebootPending();
    }

    void writePayload(const std::vector<TarEntry>& entries) {
        writeLauncherWithEntries(payloadPath, entries);
    }

    std::vector<StandInRecord> installerRuns() const { return readStandInRecords(record); }

    // Marker of the CAD runtime: while it exists, the VC library test is skipped. It is written
    // after a successful installer run.
    std::wstring cadDat() const { return run.info.runtimePrefsFolder + L"\\cad.dat"; }
    std::wstring islDat() const { return run.info.runtimeRoot + L"\\uninstall\\isl\\isl.dat"; }

    // Declared first so that it reads the registration before the constructor body changes it, and
    // is destroyed after the other members. Likewise run has to precede record and payloadPath,
    // whose initializers use run.temp.
    SavedDotNet savedDotNet;
    RuntimeTestEnv run;
    std::wstring record;
    ScopedEnvironmentVariable recordVariable;
    ScopedEnvironmentVariable exitVariable;
    std::wstring payloadPath;
};

TEST_F(EmbeddedInstallTest, UnpacksEveryPendingSetIntoTheRootAndRecordsIt) {
    writePayload({{"set_a.isa", installFixtureArchive(L"set_a.isa")},
                  {"set_b.isa", installFixtureArchive(L"set_b.isa")},
                  {"set_c.isa", installFixtureArchive(L"set_c.isa")},
                  {"model.zqm", "not an archive"}});
    const std::wstring dataFolder = run.info.runtimeRoot + L"\\data\\runtime";
    makeFolders(dataFolder);
    writeBytes(dataFolder + L"\\earlier.isa", "from an earlier run");
    run.info.archivesToInstall = {L"set_a.isa", L"set_b.isa", L"set_c.isa"};

    EmbeddedRuntime runtime(run.env, run.info);
    ASSERT_FALSE(runtime.nothingToInstall());
    PayloadHandler payload(payloadPath, run.errors);
    runtime.unpackdata(payload);

    EXPECT_EQ(readBytes(run.info.runtimeRoot + L"\\bin\\win64\\a.txt"), "set a\n");
    EXPECT_EQ(readBytes(run.info.runtimeRoot + L"\\data\\b.txt"), "set b\n");
    EXPECT_EQ(readBytes(run.info.runtimeRoot + L"\\c.txt"), "set c\n");
    for (const wchar_t* name : {L"set_a.isa", L"set_b.isa", L"set_c.isa", L"earlier.isa"})
        EXPECT_TRUE(exists(dataFolder + L"\\" + name)) << toUtf8(name);
    EXPECT_FALSE(exists(dataFolder + L"\\model.zqm"));
    EXPECT_FALSE(exists(run.info.runtimeRoot + L"\\set_a.tar"));
    // Names are written without the extension, in pending order, each ended by CRLF.
    EXPECT_EQ(readBytes(islDat()), "set_a\r\nset_b\r\nset_c\r\n");
    // The log names the running program as the source, not the launcher path handed to
    // PayloadHandler.
    EXPECT_TRUE(run.logHas("Extracting runtime from " + toUtf8(thisProgramPath()) + " to " + toUtf8(dataFolder)));
    // One step per archive, one for the prerequisites, one for the application's files.
    EXPECT_EQ(run.progress.rangeMin, 0);
    // 3 archives + 1 + 1 = 5. The position is 3 here because unpackdata advances it for the
    // archives alone.
    EXPECT_EQ(run.progress.rangeMax, 5);
    EXPECT_EQ(run.progress.position, 3);
    EXPECT_GE(run.progress.shows, 1);

    runtime.installPrerequisites();
    EXPECT_EQ(run.progress.rangeMax, 5) << "the later range does not count";
    EXPECT_EQ(run.progress.position, 4);
    EXPECT_TRUE(installerRuns().empty());
    const DialogGuard notice(restartNoticeCaption, L"OK");
    runtime.checkRestartRequired();
    EXPECT_EQ(notice.answered(), 0) << "the restart notice came";
}

TEST_F(EmbeddedInstallTest, NothingPendingLeavesTheRangeToThePrerequisitesStep) {
    EmbeddedRuntime runtime(run.env, run.info);
    EXPECT_TRUE(runtime.nothingToInstall());
    EXPECT_TRUE(runtime.noBridgewayProductsRequested());
    runtime.installPrerequisites();
    // Without a preceding unpackdata this step sets the range itself: one for the prerequisites
    // and one for the application's files. After an unpack of three archives the range of 5 stays.
    EXPECT_EQ(run.progress.rangeMax, 2);
    EXPECT_EQ(run.progress.position, 1);
    EXPECT_EQ(run.progress.shows, 0) << ".NET present: nothing to show";
    EXPECT_TRUE(installerRuns().empty());
}

TEST_F(EmbeddedInstallTest, BrokenArchiveEndsTheRunAndRecordsNoSet) {
    writePayload({{"set_a.isa", installFixtureArchive(L"set_a.isa")}, {"broken.isa", "this is no xz stream"}});
    run.info.archivesToInstall = {L"set_a.isa", L"broken.isa"};
    EmbeddedRuntime runtime(run.env, run.info);
    PayloadHandler payload(payloadPath, run.errors);
    EXPECT_THROW(runtime.unpackdata(payload), ReportedError);
    // set_a came before the broken archive and its files stay; they are not rolled back. isl.dat
    // is written after all sets are out, so even set_a is not recorded.
    EXPECT_TRUE(exists(run.info.runtimeRoot + L"\\bin\\win64\\a.txt"));
    EXPECT_FALSE(exists(islDat()));
}

TEST_F(EmbeddedInstallTest, CadRuntimeInstallsMissingVcRuntimesOnce) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool installs;
    };
    const VcVersion vc11{11, 0, 50727, 1}, vc14{14, 12, 25810, 0};
    const Case cases[] = {
        {"no keys", [] {}, true},
        {"11.0 one revision short",
         [&] {
             // 11.0.50727.0 is below the required 11.0.50727.1, and the good 11.0 in the 32-bit
             // view does not make up for it: for 11.0 the native view decides.
             registerVc(RegistryView::native, L"11.0", {11, 0, 50727, 0});
             registerVc(RegistryView::wow32, L"11.0", vc11);
             registerVc(RegistryView::native, L"14.0", vc14);
         },
         true},
        {"14.0 too old",
         [&] {
             registerVc(RegistryView::native, L"11.0", vc11);
             registerVc(RegistryView::native, L"14.0", {14, 11, 0, 0});
         },
         true},
        {"both present, 14.0 in the 32-bit view",
         [&] {
             registerVc(RegistryView::native, L"11.0", vc11);
             registerVc(RegistryView::native, L"14.0", {14, 11, 0, 0});
             registerVc(RegistryView::wow32, L"14.0", {14, 20, 0, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share registry, record and cad.dat. A cad.dat left by an installing case would
        // make the next one skip its VC test, and an old record would count as a new run.
        clearVc();
        c.arrange();
        DeleteFileW(record.c_str());
        DeleteFileW(cadDat().c_str());

        // A case whose lock waits shows the progress more often than the installer's one show.
        BoundedProgress progress(1);
        SetupEnv env = run.env;
        env.progress = &progress;
        CadEmbeddedRuntime runtime(env, run.info);
        runtime.installPrerequisites();
        const DialogGuard notice(restartNoticeCaption, L"OK");
        runtime.checkRestartRequired();
        EXPECT_EQ(notice.answered(), 0) << "the restart notice came";

        const auto runs = installerRuns();
        if (c.installs) {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].args, (std::vector<std::wstring>{L"-tamrixPath", run.info.runtimeRoot, L"-log",
                                                               safeTempPath() + L"externalInstaller.log", L"-cad"}))
                << "no -dotnet with .NET present";
            EXPECT_EQ(readBytes(cadDat()), "Yes\r\n");
        } else {
            // cad.dat stays away when nothing had to be installed, so it tells of an installation
            // made, not of a check passed.
            EXPECT_TRUE(runs.empty());
            EXPECT_FALSE(exists(cadDat()));
        }
        EXPECT_FALSE(runtime.restartRequired);
    }
}

TEST_F(EmbeddedInstallTest, CadDatSkipsTheVcRuntimeTest) {
    // The fixture left no VC keys, so the installer would run without this file. Its content does
    // not matter: an empty one suffices and is not rewritten.
    writeBytes(cadDat(), "");
    CadEmbeddedRuntime runtime(run.env, run.info);
    runtime.installPrerequisites();
    EXPECT_TRUE(installerRuns().empty());
    EXPECT_EQ(readBytes(cadDat()), "");
    EXPECT_EQ(run.progress.position, 1);
}

TEST_F(EmbeddedInstallTest, MissingDotNetGivesDotnetAndFreesTheInstallerFolder) {
    setDotNet(false);
    // A folder that was there before the run may stay, so its removal is checked only if the run
    // itself made it.
    const bool folderExisted = exists(prerequisitesFolder());
    EmbeddedRuntime runtime(run.env, run.info);
    runtime.installPrerequisites();

    const auto runs = installerRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, (std::vector<std::wstring>{L"-tamrixPath", run.info.runtimeRoot, L"-log",
                                                       safeTempPath() + L"externalInstaller.log", L"-dotnet"}));
    // The plain embedded runtime neither passes -cad nor writes cad.dat, although the VC libraries
    // are missing here too.
    EXPECT_FALSE(exists(cadDat()));
    EXPECT_FALSE(exists(prerequisitesFolder() + L"\\lockfile"));
    if (!folderExisted) {
        EXPECT_FALSE(exists(prerequisitesFolder()));
    }
    EXPECT_GE(run.progress.shows, 1);
    EXPECT_EQ(run.progress.position, 1);
    EXPECT_FALSE(runtime.restartRequired);
}

TEST_F(EmbeddedInstallTest, InstallerFolderThatCannotBeLockedStillRunsTheInstaller) {
    setDotNet(false);
    // A file in the folder's place: neither the folder nor its lock can be made, while the
    // installer's log beside it can.
    writeBytes(run.temp / L"Runtime_Library_Installer", "");
    // Windows looks at TMP before TEMP for the temp folder. With both redirected, the runtime and
    // prerequisitesFolder() agree on the path that the file blocks, which the ASSERT below
    // confirms.
    ScopedEnvironmentVariable tmp(L"TMP", run.temp.path().c_str());
    ScopedEnvironmentVariable temp(L"TEMP", run.temp.path().c_str());
    ASSERT_EQ(prerequisitesFolder(), run.temp / L"Runtime_Library_Installer");
    // A lock that gives up shows the progress at most twice, the step once more for the installer.
    BoundedProgress progress(3);
    SetupEnv env = run.env;
    env.progress = &progress;
    EmbeddedRuntime runtime(env, run.info);
    std::async(std::launch::async, [&] { runtime.installPrerequisites(); }).get();
    EXPECT_EQ(installerRuns().size(), 1u);
    bool logged = false;
    for (const std::string& line : run.logMessages())
        if (line.rfind("Could not lock " + toUtf8(prerequisitesFolder()), 0) == 0) logged = true;
    EXPECT_TRUE(logged);
}

TEST_F(EmbeddedInstallTest, RestartCodeShowsTheNoticeAndEndsWithZero) {
    setDotNet(false);
    // Exit code 29087 counts as success with a restart still due: restartRequired is set and
    // nothing is thrown, whereas 1 ends in a ReportedError.
    ScopedEnvironmentVariable exitCode(protocol::prereqExitVariable, L"29087");
    EmbeddedRuntime runtime(run.env, run.info);
    runtime.installPrerequisites();
    ASSERT_TRUE(runtime.restartRequired);

    // Starts as true so that the last check fails if no box was seen. It is atomic because the
    // callback can run while this thread is blocked in the message box.
    std::atomic<bool> progressVisible{true};
    MessageBoxWatcher watcher(GetCurrentProcessId(), [&](const SeenMessageBox&) { progressVisible = run.progress.visible; });
    try {
        // Ends the run by throwing an int, the exit code, and not a ReportedError; 0 marks no
        // failure.
        runtime.checkRestartRequired();
        ADD_FAILURE() << "the run goes on";
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }
    const auto boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, restartNoticeCaption);
    EXPECT_EQ(boxes[0].text, L"A restart is required before running the application.");
    EXPECT_TRUE(boxes[0].errorIcon);
    EXPECT_EQ(boxes[0].buttons, 1);
    EXPECT_FALSE(progressVisible) << "the progress window is hidden before the notice";
}

TEST_F(EmbeddedInstallTest, FailingInstallerEndsTheRunWithoutCadDatAndKeepsItsFolderLocked) {
    ScopedEnvironmentVariable exitCode(protocol::prereqExitVariable, L"1");
    CadEmbeddedRuntime runtime(run.env, run.info);
    try {
        runtime.installPrerequisites();
        ADD_FAILURE() << "no report";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"Error in external installer. Please read log file for more information.");
    }
    EXPECT_EQ(installerRuns().size(), 1u);
    EXPECT_FALSE(exists(cadDat()));
    // Held until the process ends, as the runtime folder's lock is after a failure.
    EXPECT_EQ(openLockFiles.count(prerequisitesFolder()), 1u);
    // Share mode 0 conflicts with a handle already open. ERROR_SHARING_VIOLATION, unlike a
    // not-found error, proves that the lock file exists and is still held.
    tamrix::UniqueFile other(CreateFileW((prerequisitesFolder() + L"\\lockfile").c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(other.valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    other.reset();
    // The failed run leaves the lock to the end of the process, so the test has to free it.
    // RemoveDirectoryW deletes the folder only if it is empty.
    releaseLockFile(prerequisitesFolder());
    RemoveDirectoryW(prerequisitesFolder().c_str());
}

TEST_F(EmbeddedInstallTest, RestartAnsweredOnTheMainThreadIsNotAskedOnTheWorker) {
    ASSERT_TRUE(createMachineKey(RegistryView::native, rebootPendingKey));
    // Something must be missing, or no question would come on the worker whatever the flag says.
    setDotNet(false);
    // The folder preparation asks on the main thread first.
    auto answer = answerDialog(GetCurrentThreadId(), questionTitle, L"Continue");
    // Blocks until the dialog is answered, which is why answerDialog was started first. It leaves
    // rebootQuestionAsked set, and the worker then goes straight to the installer.
    askAboutReboot(run.env.instance, run.logger);
    ASSERT_FALSE(answer.get().empty());

    EmbeddedRuntime runtime(run.env, run.info);
    const DialogGuard again(questionTitle, L"Continue");
    std::async(std::launch::async, [&] { runtime.installPrerequisites(); }).get();
    EXPECT_EQ(again.answered(), 0) << "the question came again";
    EXPECT_EQ(installerRuns().size(), 1u);
}

TEST_F(EmbeddedInstallTest, RestartPendingAskedOnTheWorkerExitEndsWithZero) {
    // The second key, in the 32-bit view only.
    ASSERT_TRUE(createMachineKey(RegistryView::wow32, rebootRequiredKey));
    setDotNet(false);
    EmbeddedRuntime runtime(run.env, run.info);
    // Hands the worker's thread id over before the worker blocks in the dialog, since answerDialog
    // is given the thread whose dialog it answers.
    std::promise<DWORD> workerThread;
    // Declared after what the lambda captures: the future of std::async waits in its destructor,
    // so the thread is over before runtime and workerThread go.
    auto worker = std::async(std::launch::async, [&] {
        workerThread.set_value(GetCurrentThreadId());
        runtime.installPrerequisites();
    });
    auto answer = answerDialog(workerThread.get_future().get(), questionTitle, L"Exit");
    EXPECT_FALSE(answer.get().empty());
    try {
        worker.get();
        ADD_FAILURE() << "the run goes on";
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }
    EXPECT_TRUE(run.logHas("Canceled by user."));
    EXPECT_TRUE(installerRuns().empty());
}

TEST_F(EmbeddedInstallTest, RestartPendingWithNothingMissingAsksNothing) {
    ASSERT_TRUE(createMachineKey(RegistryView::native, rebootPendingKey));
    EmbeddedRuntime runtime(run.env, run.info);
    const DialogGuard asked(questionTitle, L"Continue");
    std::async(std::launch::async, [&] { runtime.installPrerequisites(); }).get();
    EXPECT_EQ(asked.answered(), 0) << "a question was shown";
    EXPECT_TRUE(installerRuns().empty());
    // The question is tied to an installation: with .NET present there is none, so the flag stays
    // false despite the pending key.
    EXPECT_FALSE(rebootQuestionAsked);
}

// Each VC library at exactly its lowest accepted version counts as installed: nothing runs.
TEST_F(EmbeddedInstallTest, VcRuntimesAtTheirLowestVersionsCountAsInstalled) {
    // At exactly the minimum the comparison still passes; one revision less, 11.0.50727.0, makes
    // the installer run in the case table above.
    registerVc(RegistryView::native, L"11.0", {11, 0, 50727, 1});
    registerVc(RegistryView::native, L"14.0", {14, 12, 25810, 0});
    CadEmbeddedRuntime runtime(run.env, run.info);
    runtime.installPrerequisites();
    EXPECT_TRUE(installerRuns().empty());
    EXPECT_FALSE(exists(cadDat()));
}

}  // namespace
