// The installer-driven runtimes against real base archives, the "setup.exe" stand-in and the
// registry of the test prefix: the installer folder, the installer's command line, the
// exit-code rule and the modify-mode run.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "core/file_helpers.h"
#include "core/text_conversion.h"
#include "payload/payload_handler.h"
#include "runtime/runtime_family.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/registry_fixture.h"
#include "support/runtime_test_env.h"
#include "support/setup_stand_in_protocol.h"
#include "support/stand_in_records.h"
#include "support/tree_listing.h"

using namespace testing_support;
namespace protocol = testing_support::stand_in;

namespace {

constexpr wchar_t version[] = L"6.1.0.311";
const std::wstring runtimeKey = std::wstring(L"SOFTWARE\\TAMRIX\\TAMRIXRuntime") + version;

// Cuts the program's path at its last separator of either kind and leaves that separator off:
// "C:\t\tests.exe" gives "C:\t". fixedProperties() expects the installer to receive the folder in
// exactly this form.
std::wstring testsFolder() {
    const std::wstring self = thisProgramPath();
    return self.substr(0, self.find_last_of(L"\\/"));
}

class InstallerRuntimeTest : public ::testing::Test {
protected:
    InstallerRuntimeTest()
        : record(run.temp / L"setup.record"),
          registeredRoot(run.temp / L"registered root"),
          recordVariable(protocol::setupRecordVariable, record.c_str()),
          exitVariable(protocol::setupExitVariable, nullptr),
          registerVariable(protocol::setupRegisterVersionVariable, version),
          rootVariable(protocol::setupRegisterRootVariable, registeredRoot.c_str()),
          payloadPath(run.temp / L"launcher.exe"),
          installerFolder(run.env.setupTempDir + L"\\installer") {
        // A key left by an interrupted run would supply a root even if the installer registered
        // nothing. The check is an EXPECT because the ASSERT macros return from the function,
        // which a constructor does not allow.
        EXPECT_TRUE(deleteMachineTree(RegistryView::native, runtimeKey));
        run.info.version = version;
        run.info.mode = L"embeddedinstaller";
        run.info.appName = L"Sample App";
        writePayload(installFixtureArchive(L"installer_base.isa"));
        // What the installer folder holds when setup.exe is about to start.
        run.progress.onHide = [this] { atStart = listTree(installerFolder); };
    }
    // The key lies outside the run's temporary folder, so it has to be removed separately or it
    // would reach the next test.
    ~InstallerRuntimeTest() override { deleteMachineTree(RegistryView::native, runtimeKey); }

    // Rewrites the launcher file with the given base archive, which lets a test swap in one that
    // lacks setup.exe. The set archives can be plain text because they are copied and not
    // unpacked, while the three runtime archives must be real ones.
    void writePayload(const std::string& baseArchive) {
        const std::vector<TarEntry> entries = {
            {"runtime_installer_base.isa", baseArchive},
            {"runtime_ext_win64.isa", installFixtureArchive(L"ext_win64.isa")},
            {"runtime_ext_cad_win64.isa", installFixtureArchive(L"ext_cad_win64.isa")},
            {"set_x.isa", "archive x"},
            {"set_y.isa", "archive y"},
            {"size", "the size list"},
            {"runtime_installer_base.isl", "the install-set list"},
            {"model.zqm", "the model"},
        };
        writeLauncherWithEntries(payloadPath, entries);
    }

    // Runs the worker's install step of an embedded-installer runtime.
    void install(EmbeddedInstallerRuntime& runtime) {
        // The payload is opened for each install, after the test has had its chance to rewrite the
        // launcher file.
        PayloadHandler payload(payloadPath, run.errors);
        runtime.unpackdata(payload);
    }
    // The report that ended the install step; a test failure when it ended without one.
    ReportedError reportedInstall(EmbeddedInstallerRuntime& runtime) {
        // Catches the report only. An exit code thrown as an int passes through to the caller, so
        // it cannot be mistaken for a report. Without an exception the failure is recorded and an
        // empty report returned, and the caller's own comparisons still run.
        try {
            install(runtime);
        } catch (const ReportedError& e) {
            return e;
        }
        ADD_FAILURE() << "no report";
        return {};
    }

    std::wstring quoted(const std::wstring& text) const { return L"\"" + text + L"\""; }
    // The part of the command line that install and modify mode share, with a leading blank so
    // that it can be appended directly. The order of the options matters, since the tests compare
    // the whole parameter string.
    std::wstring fixedProperties(const std::wstring& products) const {
        std::wstring text = L" -runtimeapp true -Dtx.runtimeinstallerapplication=\"Sample App\"" +
                            std::wstring(L" -Dtx.runtimeinstallerexefolder=") + quoted(testsFolder()) +
                            L" -Dtx.runtimeinstallerruntimetype=\"embeddedinstaller\"";
        // With no products the option is left out altogether, not passed empty: "P1,P2" adds
        // -Dtx.runtimeinstallerbw="P1,P2", and an empty text adds nothing.
        if (!products.empty()) text += L" -Dtx.runtimeinstallerbw=" + quoted(products);
        return text;
    }

    // Must stay the first member: members are initialized in order of declaration, and the paths
    // below are built from its temporary folder and environment.
    RuntimeTestEnv run;
    std::wstring record;
    std::wstring registeredRoot;
    // These come after the strings whose c_str() they are given. A test that needs another value
    // puts a scoped variable of its own over them.
    ScopedEnvironmentVariable recordVariable;
    ScopedEnvironmentVariable exitVariable;
    ScopedEnvironmentVariable registerVariable;
    ScopedEnvironmentVariable rootVariable;
    std::wstring payloadPath;
    std::wstring installerFolder;
    // Filled by the onHide callback. The install step removes the installer folder before it
    // returns, so this snapshot is the only way for a test to see what was in it.
    std::map<std::wstring, std::string> atStart;
};

// Pins the rule that the pending list counts as nothing when it is empty or holds exactly the
// three runtime archives, in any order. It needs neither payload nor registry and so does without
// the fixture.
TEST(InstallerRuntimeNothingToInstall, OnlyTheInstallersOwnArchivesCountAsNothing) {
    struct Case {
        std::vector<std::wstring> pending;
        bool nothing;
    };
    const std::wstring base = L"runtime_installer_base.isa", ext = L"runtime_ext_win64.isa",
                       cad = L"runtime_ext_cad_win64.isa";
    // The false cases each break the rule in one way: a fourth entry that repeats a name, three
    // entries of which one is a repeat and the third name is missing, a foreign archive, a name
    // that differs only in case, and a list that is too short.
    const Case cases[] = {
        {{}, true},
        {{base, ext, cad}, true},
        {{cad, base, ext}, true},
        {{base, ext, cad, base}, false},
        {{base, ext, base}, false},
        {{base, ext, L"set_x.isa"}, false},
        {{base, ext, L"Runtime_ext_cad_win64.isa"}, false},
        {{base}, false},
    };
    RuntimeTestEnv run;
    for (const Case& c : cases) {
        run.info.archivesToInstall = c.pending;
        // Both runtimes are built anew after the list is set, and both must give the same answer.
        EmbeddedInstallerRuntime embedded(run.env, run.info);
        DownloadRuntime download(run.env, run.info);
        EXPECT_EQ(embedded.nothingToInstall(), c.nothing) << c.pending.size() << " archives";
        EXPECT_EQ(download.nothingToInstall(), c.nothing);
    }
    run.info.bridgewayToRegister = {};
    EXPECT_TRUE(EmbeddedInstallerRuntime(run.env, run.info).noBridgewayProductsRequested());
    run.info.bridgewayToRegister = {L"P"};
    EXPECT_FALSE(EmbeddedInstallerRuntime(run.env, run.info).noBridgewayProductsRequested());
}

// The pending list mixes one runtime archive with two sets, and autoModify is switched on although
// install mode must ignore it. That way the test also shows what is added to the folder unasked
// and what stays off the command line.
TEST_F(InstallerRuntimeTest, InstallModeRunsTheInstallerOnAnAssembledFolder) {
    run.info.archivesToInstall = {L"set_x.isa", L"runtime_ext_win64.isa", L"set_y.isa"};
    run.info.bridgewayToRegister = {L"P1", L"P2"};
    run.env.autoModify = true;
    EmbeddedInstallerRuntime runtime(run.env, run.info);
    install(runtime);

    // The three runtime archives appear twice, unpacked into the folder and as files under
    // "archives", though just one of them was pending. The two list files go along as well, while
    // model.zqm from the payload must not appear.
    const std::map<std::wstring, std::string> expected = {
        {L"setup.exe", readBytes(programBesideTests(L"setup.exe"))},
        {L"base.txt", "installer base\n"},
        {L"ext\\", ""},
        {L"ext\\win64.txt", "ext win64\n"},
        {L"ext\\cad.txt", "ext cad\n"},
        {L"archives\\", ""},
        {L"archives\\runtime_installer_base.isa", installFixtureArchive(L"installer_base.isa")},
        {L"archives\\runtime_ext_win64.isa", installFixtureArchive(L"ext_win64.isa")},
        {L"archives\\runtime_ext_cad_win64.isa", installFixtureArchive(L"ext_cad_win64.isa")},
        {L"archives\\set_x.isa", "archive x"},
        {L"archives\\set_y.isa", "archive y"},
        {L"archives\\size", "the size list"},
        {L"archives\\runtime_installer_base.isl", "the install-set list"},
    };
    EXPECT_EQ(atStart, expected);

    const auto runs = readStandInRecords(record);
    ASSERT_EQ(runs.size(), 1u);
    // Install mode: no "-modify", no automodify, no "updateroot".
    EXPECT_EQ(runs[0].parameters, L"-flroot " + quoted(installerFolder) + fixedProperties(L"P1,P2"));
    EXPECT_EQ(runs[0].folder, installerFolder);
    EXPECT_NE(runs[0].commandLine.find(installerFolder + L"\\setup.exe"), std::wstring::npos);

    EXPECT_EQ(runtime.runtimeRoot, registeredRoot) << "the root comes from the registry";
    EXPECT_FALSE(exists(installerFolder));
    // The range is the number of pending archives, here 3. The position counts the work done:
    // three runtime archives unpacked and two set archives copied make 5.
    EXPECT_EQ(run.progress.rangeMax, 3);
    EXPECT_EQ(run.progress.position, 5);
    EXPECT_EQ(run.progress.hides, 1);
    EXPECT_TRUE(run.logHas("Started installer."));

    const auto messages = run.logMessages();
    // The neighbouring messages are reached by offset from this one, so the checks also fix their
    // order: the untar message before it, the second name and the destination after it.
    const auto files = std::find(messages.begin(), messages.end(), "Files: set_x.isa");
    ASSERT_NE(files, messages.end());
    EXPECT_EQ(files[-1], "Untaring data from payload.");
    EXPECT_EQ(files[1], "set_y.isa") << "further names stand under the first";
    EXPECT_EQ(files[2], "Destination directory: " + toUtf8(installerFolder + L"\\archives"));
}

// The value goes between the root and the fixed properties. No products are requested here, so the
// products option must be missing too.
TEST_F(InstallerRuntimeTest, SValueIsPassedInInstallMode) {
    run.info.archivesToInstall = {L"set_x.isa"};
    run.env.sValue = L"C:\\answers.cfg";
    EmbeddedInstallerRuntime runtime(run.env, run.info);
    install(runtime);
    const auto runs = readStandInRecords(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].parameters,
              L"-flroot " + quoted(installerFolder) + L" -s \"C:\\answers.cfg\"" + fixedProperties(L""));
}

TEST_F(InstallerRuntimeTest, OnlyTheBaseArchivePendingStillBringsAllThree) {
    run.info.archivesToInstall = {L"runtime_installer_base.isa"};
    EmbeddedInstallerRuntime runtime(run.env, run.info);
    // One runtime archive alone is not "nothing": the rule wants all three, so the install step
    // does run.
    ASSERT_FALSE(runtime.nothingToInstall());
    install(runtime);
    std::vector<std::wstring> archives;
    // Keeps the files under "archives\" and skips the entry of the folder itself; 9 is the length
    // of that prefix. The map is sorted by path, so the expected names below stand in that order.
    for (const auto& [path, bytes] : atStart)
        if (path.rfind(L"archives\\", 0) == 0 && path != L"archives\\") archives.push_back(path.substr(9));
    EXPECT_EQ(archives, (std::vector<std::wstring>{L"runtime_ext_cad_win64.isa", L"runtime_ext_win64.isa",
                                                   L"runtime_installer_base.isa", L"runtime_installer_base.isl",
                                                   L"size"}));
    // One pending archive gives a range of 1, and the three runtime archives unpacked give the
    // position 3, with no set archive to add to it.
    EXPECT_EQ(run.progress.rangeMax, 1);
    EXPECT_EQ(run.progress.position, 3);
    EXPECT_TRUE(run.logHas("Files: ")) << "the copy of no other archive is logged all the same";
}

// Exit codes 0 and 1 count as success, and another code is thrown as it is. Success without a
// registered version is thrown as 4, because there is then no root to take from the registry.
TEST_F(InstallerRuntimeTest, ExitCodeRule) {
    struct Case {
        const wchar_t* exitCode;
        bool registers;
        int thrown;  // 0: success
    };
    const Case cases[] = {
        {L"0", true, 0},
        {L"1", true, 0},
        {L"2", true, 2},
        {L"0xC0000005", true, static_cast<int>(0xC0000005u)},
        {L"0", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.exitCode) + (c.registers ? " registered" : " not registered"));
        // The earlier cases leave the runtime registered. Without this the last case would find
        // their key and pass as a success.
        deleteMachineTree(RegistryView::native, runtimeKey);
        ScopedEnvironmentVariable exitCode(protocol::setupExitVariable, c.exitCode);
        ScopedEnvironmentVariable registers(protocol::setupRegisterVersionVariable, c.registers ? version : nullptr);
        run.info.archivesToInstall = {L"set_x.isa"};
        EmbeddedInstallerRuntime runtime(run.env, run.info);
        int thrown = 0;
        try {
            install(runtime);
        } catch (int code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, c.thrown);
        // After a failure the root must still be the one the run started with, even where the
        // installer did register another.
        EXPECT_EQ(runtime.runtimeRoot, c.thrown == 0 ? registeredRoot : run.info.runtimeRoot);
        EXPECT_FALSE(exists(installerFolder)) << "the installer folder goes on every path";
    }
}

// The base archive unpacks well but holds no setup.exe, so the failure comes from starting the
// process. It is a report with the system's details, not a thrown exit code.
TEST_F(InstallerRuntimeTest, InstallerThatCannotStartIsReported) {
    writePayload(installFixtureArchive(L"base_without_setup.isa"));
    run.info.archivesToInstall = {L"set_x.isa"};
    EmbeddedInstallerRuntime runtime(run.env, run.info);
    const ReportedError report = reportedInstall(runtime);
    EXPECT_EQ(report.message, L"Failed to start runtime installer.");
    EXPECT_FALSE(report.details.empty());
    EXPECT_FALSE(exists(installerFolder));
    EXPECT_TRUE(readStandInRecords(record).empty());
}

TEST_F(InstallerRuntimeTest, BaseArchiveThatFailsToUnpackIsReportedAndRunsNoInstaller) {
    struct Case {
        const char* broken;
        int unpackedBefore;
    };
    // The archives are unpacked in a fixed order, base, win64, cad. Breaking the first leaves 0
    // done and breaking the last leaves 2, which the progress position shows.
    for (const Case& c : {Case{"runtime_installer_base.isa", 0}, Case{"runtime_ext_cad_win64.isa", 2}}) {
        SCOPED_TRACE(c.broken);
        std::vector<TarEntry> entries = {
            {"runtime_installer_base.isa", installFixtureArchive(L"installer_base.isa")},
            {"runtime_ext_win64.isa", installFixtureArchive(L"ext_win64.isa")},
            {"runtime_ext_cad_win64.isa", installFixtureArchive(L"ext_cad_win64.isa")},
            {"set_x.isa", "archive x"},
        };
        for (TarEntry& entry : entries)
            if (entry.name == c.broken) entry.data = "this is no xz stream";
        writeLauncherWithEntries(payloadPath, entries);
        // The progress object is shared by both cases, so the count of the first must not run into
        // the second.
        run.progress.position = 0;
        run.info.archivesToInstall = {L"set_x.isa"};
        EmbeddedInstallerRuntime runtime(run.env, run.info);
        EXPECT_EQ(reportedInstall(runtime).message,
                  L"Failed to decompress " + installerFolder + L"\\" + toWide(c.broken) + L".");
        EXPECT_FALSE(exists(installerFolder)) << "the installer folder goes with the report";
        EXPECT_EQ(run.progress.position, c.unpackedBefore);
        EXPECT_EQ(runtime.runtimeRoot, run.info.runtimeRoot);
    }
    EXPECT_TRUE(readStandInRecords(record).empty());
}

// The product list joins the requested names, in the order asked, with those found in bw.dat under
// the root. The request B, A and a file holding Z and C give "B,A,C,Z", so the installed ones come
// out sorted.
TEST_F(InstallerRuntimeTest, ModifyModeRegistersRequestedAndInstalledProducts) {
    const std::wstring root = run.temp / L"installed rt";
    copyProgramBesideTests(L"setup.exe", root + L"\\bin\\win64\\setup.exe");
    makeFolders(root + L"\\uninstall\\isl");
    writeBytes(root + L"\\uninstall\\isl\\bw.dat", "Z\r\nC\r\n");
    run.info.runtimeRoot = root;
    run.info.archivesToInstall = {L"runtime_ext_cad_win64.isa", L"runtime_installer_base.isa", L"runtime_ext_win64.isa"};
    run.info.bridgewayToRegister = {L"B", L"A"};

    struct Case {
        const wchar_t* sValue;
        bool autoModify;
        std::wstring option;
    };
    // A non-empty sValue wins over autoModify: with both set only -s is passed. Automodify appears
    // when sValue is empty and the flag is on, and with neither there is no option at all.
    const Case cases[] = {
        {L"", true, L" -Dtx.automodify=on"},
        {L"abc", true, L" -s \"abc\""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.option));
        // The record file outlives a case, and each case expects to find exactly one run in it.
        DeleteFileW(record.c_str());
        run.env.sValue = c.sValue;
        run.env.autoModify = c.autoModify;
        EmbeddedInstallerRuntime runtime(run.env, run.info);
        // The information reader's test on the main thread.
        ASSERT_TRUE(runtime.nothingToInstall());
        ASSERT_FALSE(runtime.noBridgewayProductsRequested());
        runtime.modifyInstallation();

        const auto runs = readStandInRecords(record);
        ASSERT_EQ(runs.size(), 1u);
        // Unlike install mode, the line starts with "-modify true", takes the installed runtime's
        // root as -flroot and ends with the update root. The program is also started in that root.
        EXPECT_EQ(runs[0].parameters, L"-modify true -flroot " + quoted(root) + c.option + fixedProperties(L"B,A,C,Z") +
                                          L" -Dtx.updateroot=" + quoted(root));
        EXPECT_EQ(runs[0].folder, root);
        EXPECT_NE(runs[0].commandLine.find(root + L"\\bin\\win64\\setup.exe"), std::wstring::npos);
        EXPECT_EQ(runtime.runtimeRoot, registeredRoot);
    }
}

// The slash at the end of the root is kept and counts as a separator, so the program path
// continues with "/bin\win64". This root has no bw.dat, and the product list is then just the
// requested B.
TEST_F(InstallerRuntimeTest, ModifyModeRootWithForwardSlashGetsNoSecondSeparator) {
    const std::wstring root = run.temp / L"slash root";
    copyProgramBesideTests(L"setup.exe", root + L"\\bin\\win64\\setup.exe");
    run.info.runtimeRoot = root + L"/";
    run.info.bridgewayToRegister = {L"B"};
    EmbeddedInstallerRuntime runtime(run.env, run.info);
    runtime.modifyInstallation();
    const auto runs = readStandInRecords(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NE(runs[0].commandLine.find(root + L"/bin\\win64\\setup.exe"), std::wstring::npos);
    EXPECT_NE(runs[0].parameters.find(L"-Dtx.runtimeinstallerbw=\"B\""), std::wstring::npos);
}

// Modify mode follows the same exit-code rule as the install step: 7 is thrown as an int and the
// root stays as it was.
TEST_F(InstallerRuntimeTest, ModifyModeFailureCodeEndsTheRun) {
    const std::wstring root = run.temp / L"installed rt";
    copyProgramBesideTests(L"setup.exe", root + L"\\bin\\win64\\setup.exe");
    run.info.runtimeRoot = root;
    run.info.bridgewayToRegister = {L"B"};
    ScopedEnvironmentVariable exitCode(protocol::setupExitVariable, L"7");
    EmbeddedInstallerRuntime runtime(run.env, run.info);
    try {
        runtime.modifyInstallation();
        ADD_FAILURE() << "the run goes on";
    } catch (int code) {
        EXPECT_EQ(code, 7);
    }
    EXPECT_EQ(runtime.runtimeRoot, root);
}

}  // namespace
