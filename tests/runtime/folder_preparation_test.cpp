// Turning the chosen runtime folder into the runtime root, on real folders and the registry of
// the test prefix: the root's name, its creation and lock, the remembered folders, the
// completeness checks, the restart question and the installer modes' progress texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "core/file_helpers.h"
#include "core/text_conversion.h"
#include "runtime/folder_preparation.h"
#include "runtime/info_file.h"
#include "runtime/prerequisites.h"
#include "runtime/records/folder_lock.h"
#include "support/dialog_answer.h"
#include "support/file_io.h"
#include "support/registry_fixture.h"
#include "support/runtime_test_env.h"

using namespace testing_support;

namespace {

// procfs refuses new folders even to root, so the write probe fails there.
const std::wstring unwritable = L"Z:\\proc";
// Expected when sets are pending and the runtime was not marked compact; for a compact one the
// refusal is fullRuntimeMessage, which does not mention -ask. Both are compared as whole strings,
// so a change of wording in the program has to be made here too.
const std::wstring useAskMessage =
    L"The specified runtime does not have all components installed. Use -ask to specify where to unpack the full "
    L"runtime.";
const std::wstring fullRuntimeMessage =
    L"The specified runtime does not have all components installed. Please install the full runtime.";
// Windows creates this key while component servicing waits for a restart, and its mere existence
// is the signal. The restart test plants it in the native registry view and removes it again.
const std::wstring rebootPendingKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";

// What the progress window would show: its installation-path line and its four texts.
class TextProgress : public RecordingProgress {
public:
    void setInstallationPath(const std::wstring& folder, const std::wstring& version) override {
        installationPaths.push_back(folder + L" | " + version);
    }
    void setTexts(const std::wstring& caption, const std::wstring& name, const std::wstring& status,
                  const std::wstring& detail) override {
        // One entry of four strings for each call, so comparing the whole vector also checks how
        // often the texts were set.
        texts.push_back({caption, name, status, detail});
    }
    std::vector<std::wstring> installationPaths;
    std::vector<std::vector<std::wstring>> texts;
};

// Holds the pieces that the cases of one test share: the environment, the recorded progress and
// the last report. Nothing is reset between the cases of a loop, so a test clears by hand what an
// earlier case may have left in t.info, the state files or the progress record.
class FolderPreparationTest : public ::testing::Test {
protected:
    // Both roots start empty, so a root that a test finds afterwards was put there by the
    // preparation and not by the environment's own set-up.
    FolderPreparationTest() {
        t.env.progress = &progress;
        t.env.runtimeRoot.clear();
        t.info.runtimeRoot.clear();
    }
    // openLockFiles outlives the test, and a lock left in it would be counted by the next one. The
    // names are copied first so that the loop does not walk the container while releaseLockFile
    // works on it. This body runs before the members are destroyed, so the locks go while t still
    // exists.
    ~FolderPreparationTest() override {
        std::vector<std::wstring> locked;
        for (const auto& [folder, handle] : openLockFiles) locked.push_back(folder);
        for (const std::wstring& folder : locked) releaseLockFile(folder);
    }

    // The lines of "version.info" after line 12: the two counted lists.
    void lists(const std::string& text) { writeBytes(t.temp / L"lists.info", text); }

    // The message of the report that ended the preparation; empty when it returned.
    std::wstring reportOf(const std::function<void(InfoFile&)>& prepare) {
        // Opened anew for each call, so reading starts at the first count. The file holds the two
        // lists alone, which puts the reader where it would stand after the twelve fixed lines;
        // lists() has to be called first.
        InfoFile file(t.temp / L"lists.info");
        try {
            prepare(file);
        } catch (const ReportedError& e) {
            // Written only when a report arrives. A test that checks the details must clear the
            // field before the call, or it may see those of an earlier case.
            lastDetails = e.details;
            return e.message;
        }
        return {};
    }
    // The text returned is the refusal, or empty on success; the other results are left in t.info,
    // t.env and openLockFiles. "asked" stands for a folder the user has just chosen, "compact"
    // selects the wording of the refusal.
    std::wstring prepareUnpacked(bool compact, bool asked) {
        return reportOf([&](InfoFile& file) {
            prepareUnpackedRuntimeFolder(t.env, file, t.info, t.logger, compact, asked);
        });
    }
    std::wstring prepareInstalled(bool exactVersion, const std::wstring& runtimePath) {
        return reportOf([&](InfoFile& file) {
            prepareInstalledRuntimeFolder(t.env, file, t.info, t.logger, exactVersion, runtimePath);
        });
    }

    std::string stateFile(const wchar_t* name) const {
        const std::wstring path = t.info.runtimePrefsFolder + L"\\" + name;
        return exists(path) ? readBytes(path) : std::string("<none>");
    }
    // The result of DeleteFileW is ignored because a file that was not written is the usual case.
    void forgetStateFiles() const {
        for (const wchar_t* name : {L"location.ini", L"compactPath.ini"})
            DeleteFileW((t.info.runtimePrefsFolder + L"\\" + name).c_str());
    }

    RuntimeTestEnv t;
    TextProgress progress;
    std::wstring lastDetails;
};

TEST_F(FolderPreparationTest, UnwritableFolderIsUsedAsItIsOrRefusedWhenSetsArePending) {
    struct Case {
        const char* what;
        bool compact;
        bool asked;
        std::string lists;
        std::wstring message;
    };
    const Case cases[] = {
        {"nothing pending", false, false, "0\n0\n", L""},
        {"sets pending", false, false, "0\n1\ncore\n", useAskMessage},
        // A folder the user chose because nothing was remembered is remembered before any test.
        {"asked, nothing pending", false, true, "0\n0\n", L""},
        {"asked, sets pending", false, true, "0\n1\ncore\n", useAskMessage},
        {"compact, nothing pending", true, false, "0\n0\n", L""},
    };
    // The version becomes a sub-folder of the chosen parent: "Z:\proc", a backslash and the
    // version text. Both root fields must hold this path even when the preparation ends in a
    // refusal.
    const std::wstring root = unwritable + L"\\" + t.info.version;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forgetStateFiles();
        // A set found pending in an earlier case would otherwise still be listed in this one and
        // could turn an expected success into a refusal.
        t.info.archivesToInstall.clear();
        t.info.runtimeParent = unwritable;
        lists(c.lists);

        EXPECT_EQ(prepareUnpacked(c.compact, c.asked), c.message);
        EXPECT_EQ(t.info.runtimeRoot, root);
        EXPECT_EQ(t.env.runtimeRoot, root);
        EXPECT_EQ(openLockFiles.count(root), 0u) << "a folder that cannot be written is not locked";
        EXPECT_FALSE(exists(root));
        EXPECT_EQ(stateFile(L"compactPath.ini"), "<none>");
        // What is remembered is the parent as chosen, followed by CR LF, and not the root with its
        // version. It is expected in the refused case as well.
        EXPECT_EQ(stateFile(L"location.ini"), c.asked ? toUtf8(unwritable) + "\r\n" : "<none>");
        // The record grows over the cases, so only the last entry belongs to this one. The folder
        // shown is the parent, with the version beside it.
        EXPECT_EQ(progress.installationPaths.back(), unwritable + L" | " + t.info.version);
    }
}

// A folder that does not exist has no records of installed parts, so each listed name counts as
// pending. The lists give one product, "P", and two sets, "core" and "extras".
TEST_F(FolderPreparationTest, CompactRuntimeInAMissingFolderHasEverySetPendingAndIsRefused) {
    const std::wstring gone = t.temp / L"remembered but gone";
    t.info.runtimeParent = gone;
    lists("1\nP\n2\ncore\nextras\n");

    EXPECT_EQ(prepareUnpacked(true, false), fullRuntimeMessage);
    EXPECT_FALSE(exists(gone)) << "the write probe removes the folder it made";
    // The pending names keep the file's order and gain the ".isa" ending; they are still in t.info
    // after the refusal.
    EXPECT_EQ(t.info.archivesToInstall, (std::vector<std::wstring>{L"core.isa", L"extras.isa"}));
    EXPECT_EQ(t.info.bridgewayToRegister, (std::vector<std::wstring>{L"P"}));
    EXPECT_TRUE(openLockFiles.empty());
    EXPECT_EQ(stateFile(L"compactPath.ini"), "<none>");
}

// The root is joined as plain text: a parent "C:\x\" plus a backslash and the version gives
// "C:\x\\" before the version. Windows accepts the doubled separator, but the lock table and the
// state file compare or store text, so tidying the path would change their contents.
TEST_F(FolderPreparationTest, ParentEndingInABackslashGivesTwoBeforeTheVersion) {
    const std::wstring parent = t.temp.path() + L"\\";
    t.info.runtimeParent = parent;
    lists("0\n0\n");

    EXPECT_EQ(prepareUnpacked(false, false), L"");
    const std::wstring root = t.temp.path() + L"\\\\" + t.info.version;
    EXPECT_EQ(t.info.runtimeRoot, root);
    EXPECT_EQ(t.env.runtimeRoot, root);
    EXPECT_TRUE(isFolder(root));
    EXPECT_EQ(openLockFiles.count(root), 1u) << "the lock is kept under the root's text as it stands";
    EXPECT_TRUE(exists(root + L"\\lockfile"));
    // One line of the form version=parent. The parent keeps its closing backslash, since this is
    // the chosen text and not the root derived from it.
    EXPECT_EQ(stateFile(L"compactPath.ini"), toUtf8(t.info.version + L"=" + parent) + "\r\n");
    EXPECT_EQ(stateFile(L"location.ini"), "<none>");
}

TEST_F(FolderPreparationTest, RootThatCannotBeMadeOrLockedIsReportedWithTheSystemText) {
    // What stands in the way before the preparation runs. A file in the root's place and a folder
    // named "lockfile" both end at the lock step; only the overlong name fails at creation.
    enum class Plant { nothing, fileAsRoot, folderAsLockFile };
    struct Case {
        const char* what;
        bool installed;
        std::wstring version;
        Plant plant;
        const wchar_t* message;
    };
    // One component longer than a file name may be: the parent takes the probe, not the root.
    const std::wstring tooLong(300, L'7');
    // Taken before the loop, because each case overwrites t.info.version and the first one puts
    // the overlong name there.
    const std::wstring version = t.info.version;
    const Case cases[] = {
        {"a root name the file system refuses", false, tooLong, Plant::nothing, L"Could not create the runtime folder "},
        {"a file where the root goes", false, version, Plant::fileAsRoot, L"Could not lock the runtime folder "},
        {"unpacked root whose lock file cannot be made", false, version, Plant::folderAsLockFile,
         L"Could not lock the runtime folder "},
        {"installed root whose lock file cannot be made", true, version, Plant::folderAsLockFile,
         L"Could not lock the runtime folder "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring parent = t.temp / (L"case " + std::to_wstring(++n));
        makeFolders(parent);
        // The installed variant uses the given folder itself as root; the unpacked one adds the
        // version below it.
        const std::wstring root = c.installed ? parent : parent + L"\\" + c.version;
        if (c.plant == Plant::fileAsRoot) writeBytes(root, "not a folder");
        if (c.plant == Plant::folderAsLockFile) makeFolders(root + L"\\lockfile");
        t.info.version = c.version;
        t.info.runtimeParent = parent;
        t.info.mode = c.installed ? L"embeddedinstaller" : L"";
        lists("0\n0\n");
        lastDetails.clear();

        const std::wstring message = c.installed ? prepareInstalled(false, parent) : prepareUnpacked(false, false);
        // The message ends with the full root, so for the installed case it names the parent
        // without a version.
        EXPECT_EQ(message, c.message + root);
        // The system's text depends on the platform and its language, so the test asks only that
        // there is one.
        EXPECT_FALSE(lastDetails.empty());
        EXPECT_EQ(openLockFiles.count(root), 0u);
    }
}

// The pending-restart key exists through all cases, so only the flag and the window setting
// decide. "CAD" and "cad " show that the flag is compared whole, with case and trailing blank.
TEST_F(FolderPreparationTest, RestartQuestionOnlyForTheExactCadFlagWithWindowsOn) {
    ASSERT_TRUE(createMachineKey(RegistryView::native, rebootPendingKey));
    struct Cleanup {
        ~Cleanup() {
            deleteMachineTree(RegistryView::native, rebootPendingKey);
            rebootQuestionAsked = false;
        }
    } cleanup;
    struct Case {
        const wchar_t* cadFlag;
        bool guiEnabled;
        bool asked;
    };
    const Case cases[] = {
        {L"cad", true, true},
        {L"cad", false, false},
        {L"CAD", true, false},
        {L"cad ", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(L"\"" + std::wstring(c.cadFlag) + L"\"") + (c.guiEnabled ? " windows on" : " windows off"));
        // The flag is global and keeps its value from the previous case; without the reset the
        // first case's true would also appear in the others.
        rebootQuestionAsked = false;
        t.info.cadFlag = c.cadFlag;
        t.env.guiEnabled = c.guiEnabled;
        t.info.archivesToInstall.clear();
        t.info.runtimeParent = t.temp / (L"cad " + std::to_wstring(++n));
        makeFolders(t.info.runtimeParent);
        // The pending set is not refused here, unlike under the unwritable folder, because the
        // parent has just been made and can be written.
        lists("0\n1\ncore\n");

        // Continue, should it come: a question that must not come then fails the case, not the run.
        auto answer =
            answerDialog(GetCurrentThreadId(), L"Windows Update Pending Restart", L"Continue", c.asked ? 20000 : 1500);
        EXPECT_EQ(prepareUnpacked(false, false), L"");
        // get() waits until the helper thread is done, so no helper of this case is left to answer
        // a dialog of the next. An empty result means that no question was found.
        EXPECT_EQ(!answer.get().empty(), c.asked);
        EXPECT_EQ(rebootQuestionAsked, c.asked);
    }
}

TEST_F(FolderPreparationTest, InstalledRootFromTheRegistryOrTheLocalApplicationDataFolder) {
    // Only another build of the version is installed.
    const std::wstring otherBuild = t.temp / L"other build";
    makeFolders(otherBuild);
    const std::wstring version = t.info.version;
    const std::wstring otherVersion = version.substr(0, version.rfind(L'.') + 1) + L"999";
    const std::wstring key = L"SOFTWARE\\TAMRIX\\TAMRIXRuntime";
    ASSERT_TRUE(deleteMachineTree(RegistryView::native, key + version));
    ASSERT_TRUE(setMachineString(RegistryView::native, key + otherVersion, L"TAMRIXROOT", otherBuild));
    // Holds its own copy of the key name and deletes the planted key when the test leaves, also
    // through the ASSERT that follows.
    struct Cleanup {
        std::wstring key;
        ~Cleanup() { deleteMachineTree(RegistryView::native, key); }
    } cleanup{key + otherVersion};
    const std::wstring localAppData = localAppDataFolder();
    ASSERT_FALSE(localAppData.empty());

    struct Case {
        const wchar_t* mode;
        bool exactVersion;
        std::wstring root;
        const wchar_t* status;
    };
    // With the exact version demanded, the other build does not count and the root falls back to
    // the local application data folder. Without that demand the same registry entry supplies the
    // root.
    const Case cases[] = {
        {L"download", true, localAppData, L"Downloading runtime components."},
        {L"embeddedinstaller", true, localAppData, L"Unpacking runtime components."},
        {L"embeddedinstaller", false, otherBuild, L"Unpacking runtime components."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.mode) + (c.exactVersion ? " -exactversion" : ""));
        progress.texts.clear();
        t.info.mode = c.mode;
        t.info.runtimeParent = L"C:\\from line 12";
        t.info.archivesToInstall.clear();
        lists("0\n1\nstill pending\n");

        EXPECT_EQ(prepareInstalled(c.exactVersion, L""), L"") << "no completeness check in these modes";
        EXPECT_EQ(t.info.runtimeParent, c.root);
        EXPECT_EQ(t.info.runtimeRoot, c.root) << "no sub-folder below the installed root";
        EXPECT_EQ(t.env.runtimeRoot, c.root);
        // The set is still listed as pending although the call succeeded, so the list is filled
        // and only the refusal is left out.
        EXPECT_EQ(t.info.archivesToInstall, (std::vector<std::wstring>{L"still pending.isa"}));
        EXPECT_EQ(progress.texts, (std::vector<std::vector<std::wstring>>{
                                      {L"Initializing Installer", L"TAMRIX Runtime Installer", c.status,
                                       L"This may take a minute or two."}}));
        EXPECT_TRUE(progress.installationPaths.empty());
        EXPECT_EQ(openLockFiles.count(c.root), 1u);
        // Whatever was taken, so that a wrong root cannot make the next case wait on this process.
        releaseLockFile(t.env.runtimeRoot);
    }
    // Checked once after the loop, since neither file may be written by any of the three cases.
    EXPECT_EQ(stateFile(L"compactPath.ini"), "<none>");
    EXPECT_EQ(stateFile(L"location.ini"), "<none>");
}

}  // namespace
