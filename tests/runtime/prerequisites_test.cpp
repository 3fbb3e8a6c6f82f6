// The prerequisites installer run for real (the stand-in, started elevated through the shell)
// and the restart question driven from a helper thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <future>
#include <thread>

#include "core/file_helpers.h"
#include "core/temp_folder.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "runtime/prerequisites.h"
#include "support/creation_failure.h"
#include "support/dialog_answer.h"
#include "support/file_io.h"
#include "support/runtime_test_env.h"
#include "support/stand_in_protocol.h"
#include "support/stand_in_records.h"
#include "support/unix_links.h"

using namespace testing_support;
namespace protocol = testing_support::stand_in;

namespace {

// Handed to answerDialog() to pick out the window, so it has to match the title of the restart
// question letter for letter.
constexpr wchar_t questionTitle[] = L"Windows Update Pending Restart";

class PrerequisitesInstallerTest : public ::testing::Test {
protected:
    PrerequisitesInstallerTest()
        : record(run.temp / L"prereq.record"),
          recordVariable(protocol::prereqRecordVariable, record.c_str()),
          handler(run.env, run.info) {
        // The copy goes into the run's own setup folder, so a test can delete it to play a missing
        // program.
        copyProgramBesideTests(L"Runtime_Library_Installer.exe", run.env.setupTempDir + L"\\Runtime_Library_Installer.exe");
    }

    // Builds the command line independently of the handler. Both paths are quoted because the root
    // contains a blank, and the flags follow in a fixed order, -cad before -dotnet.
    std::wstring expectedParameters(bool cad, bool dotnet) const {
        std::wstring text = L"-tamrixPath \"" + run.info.runtimeRoot + L"\" -log \"" + handler.logFile + L"\"";
        if (cad) text += L" -cad";
        if (dotnet) text += L" -dotnet";
        return text;
    }

    // Declared before the handler, which is constructed from its environment and information.
    RuntimeTestEnv run;
    std::wstring record;
    ScopedEnvironmentVariable recordVariable;
    ExternalInstallerHandler handler;
};

// The path is already settled when the handler is constructed, and with both flags off a fresh
// handler has nothing to install.
TEST_F(PrerequisitesInstallerTest, LogFileLiesInTheSafeTemporaryFolder) {
    EXPECT_EQ(handler.logFile, safeTempPath() + L"externalInstaller.log");
    EXPECT_FALSE(handler.installVcRuntimes);
    EXPECT_FALSE(handler.installDotNet);
}

TEST_F(PrerequisitesInstallerTest, NothingToInstallStartsNothing) {
    // A file already at the log path makes a needless replacement or deletion visible. As the
    // handler must leave it alone, the test removes it itself at the end.
    writeBytes(handler.logFile, "left from elsewhere\n");
    EXPECT_FALSE(handler.runExternalInstallers());
    EXPECT_FALSE(exists(record));
    EXPECT_TRUE(exists(handler.logFile)) << "the log file is not touched";
    EXPECT_TRUE(run.logMessages().empty());
    DeleteFileW(handler.logFile.c_str());
}

TEST_F(PrerequisitesInstallerTest, CommandLineNamesWhatIsMissing) {
    struct Case {
        bool cad, dotnet;
    };
    // The combination with both flags off is left out because it starts no process and so leaves
    // no record.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "cad " << c.cad << " dotnet " << c.dotnet);
        DeleteFileW(record.c_str());
        handler.installVcRuntimes = c.cad;
        handler.installDotNet = c.dotnet;
        EXPECT_EQ(handler.buildInstallerArguments(), expectedParameters(c.cad, c.dotnet));

        EXPECT_FALSE(handler.runExternalInstallers());
        const auto records = readStandInRecords(record);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].parameters, expectedParameters(c.cad, c.dotnet));
        // The arguments as the started program sees them after splitting, which checks the quoting
        // in a way the raw parameter string cannot.
        std::vector<std::wstring> args = {L"-tamrixPath", run.info.runtimeRoot, L"-log", handler.logFile};
        if (c.cad) args.push_back(L"-cad");
        if (c.dotnet) args.push_back(L"-dotnet");
        EXPECT_EQ(records[0].args, args) << "the quoted root with its blank stays one argument";
        EXPECT_EQ(records[0].folder, run.info.runtimeRoot);
    }
    EXPECT_TRUE(run.logHas("Starting subprocess for Installer utility."));
    EXPECT_TRUE(run.logHas("Started subprocess in Installer utility " + toUtf8(expectedParameters(true, true))));
}

// An old file at the path is replaced before the start and the log is deleted after the run. Index
// 3 is the log path: the option names stand at 0 and 2, the root at 1.
TEST_F(PrerequisitesInstallerTest, TheInstallerFindsALogFileMadeNewForIt) {
    writeBytes(handler.logFile, "left by someone else\n");
    handler.installDotNet = true;
    EXPECT_FALSE(handler.runExternalInstallers());
    const auto records = readStandInRecords(record);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args.at(3), handler.logFile) << "the path stays";
    EXPECT_EQ(records[0].logFile, L"found");
    EXPECT_FALSE(exists(handler.logFile));
}

TEST_F(PrerequisitesInstallerTest, ALogFileThatCannotBeReplacedStopsTheRunBeforeTheInstallerStarts) {
    writeBytes(handler.logFile, "held by someone else\n");
    {
        // Open without delete sharing: it can be neither deleted nor made anew.
        const tamrix::UniqueFile held(CreateFileW(handler.logFile.c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        // Without a valid handle nothing would block the replacement, and the rest of the test
        // would prove nothing.
        ASSERT_TRUE(held.valid());
        handler.installVcRuntimes = true;
        try {
            handler.runExternalInstallers();
            ADD_FAILURE() << "no report";
        } catch (const ReportedError& e) {
            EXPECT_EQ(e.message, L"Unable to create the log file of the Installer utility " + handler.logFile);
            EXPECT_FALSE(e.details.empty());
        }
    }
    // Checked after the inner block has closed the handle, since the file can be deleted only
    // then.
    EXPECT_FALSE(exists(record)) << "the installer was started";
    DeleteFileW(handler.logFile.c_str());
}

// The temporary folder as the launcher finds it when the user's holds a non-ASCII character.
class NonAsciiTempTest : public PrerequisitesInstallerTest {
protected:
    // The inherited handler was built before these variables changed and still has the former log
    // path, so the tests here construct their own. The user's folder is only named, not made:
    // whether it exists decides which temporary folder is chosen. The drive's folder is made at
    // once, as the place to fall back to.
    NonAsciiTempTest()
        : userTemp(run.temp / L"J\u00f6s\u00e9"),
          drive(run.temp / L"drive"),
          tmp(L"TMP", userTemp.c_str()),
          temp(L"TEMP", userTemp.c_str()),
          systemDrive(L"SystemDrive", drive.c_str()) {
        makeFolders(drive);
    }

    // The strings come before the variables that are initialized from them.
    std::wstring userTemp;
    std::wstring drive;
    ScopedEnvironmentVariable tmp, temp, systemDrive;
};

TEST_F(NonAsciiTempTest, TheLogLiesInTheShortFormOfTheUsersTemp) {
    makeFolders(userTemp);
    ExternalInstallerHandler inUserTemp(run.env, run.info);
    wchar_t longForm[MAX_PATH] = {};
    // Expanding the short name must lead back to the user's folder. Comparing the log path
    // directly would fail, as it holds the short form. A result of 0 means that the call failed.
    ASSERT_GT(GetLongPathNameW(parentDirectory(inUserTemp.logFile).c_str(), longForm, MAX_PATH), 0u)
        << toUtf8(inUserTemp.logFile);
    EXPECT_EQ(longForm, userTemp);
    // This is the point of the short form: the path passed to the installer has no character
    // outside ASCII.
    EXPECT_TRUE(std::all_of(inUserTemp.logFile.begin(), inUserTemp.logFile.end(), [](wchar_t c) { return c < 128; }))
        << toUtf8(inUserTemp.logFile);

    inUserTemp.installDotNet = true;
    EXPECT_FALSE(inUserTemp.runExternalInstallers());
    const auto records = readStandInRecords(record);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args.at(3), inUserTemp.logFile);
    EXPECT_EQ(records[0].logFile, L"found");
    EXPECT_TRUE(run.logHas("Installing components")) << "the installer's log reaches the launcher's log";
}

TEST_F(NonAsciiTempTest, ADrivesTempThatIsALinkIsRefusedBeforeTheInstallerStarts) {
    // The user's folder is missing, so it has no short form: the drive's "\temp" is next.
    const std::wstring elsewhere = run.temp / L"elsewhere";
    makeFolders(elsewhere);
    ASSERT_TRUE(makeUnixSymlink(drive + L"\\temp", elsewhere));
    // Construction does not fail on the link. The refusal comes from runExternalInstallers(),
    // which is why only that call stands inside the try block.
    ExternalInstallerHandler refused(run.env, run.info);
    refused.installDotNet = true;
    try {
        refused.runExternalInstallers();
        ADD_FAILURE() << "no report";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"The temporary folder " + drive + L"\\temp\\ cannot be used: it is a link to another place.");
    }
    EXPECT_FALSE(exists(record)) << "the installer was started";
    // A log created through the link would have landed here, so its absence shows that the refusal
    // came before the file was made.
    EXPECT_FALSE(exists(elsewhere + L"\\externalInstaller.log"));
    EXPECT_TRUE(removeUnixSymlink(drive + L"\\temp"));
}

// Exit code 29087 is no failure: the call returns true, which asks for a restart, where a plain
// success returns false. The log is copied in this case too.
TEST_F(PrerequisitesInstallerTest, RestartCodeCopiesTheLogAndAsksForRestart) {
    ScopedEnvironmentVariable exitCode(protocol::prereqExitVariable, L"29087");
    // CR LF and LF line ends, an empty line, and a last line without a line end.
    ScopedEnvironmentVariable logText(protocol::prereqLogVariable, L"first line\r\n\nthird line\r\nlast line");
    handler.installDotNet = true;

    EXPECT_TRUE(handler.runExternalInstallers());

    const auto messages = run.logMessages();
    // Looks for the start of the message only, since the rest of it is the command line. What
    // follows it in the launcher's log must be the installer's log and nothing else.
    const auto started = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.rfind("Started subprocess in Installer utility ", 0) == 0;
    });
    ASSERT_NE(started, messages.end());
    const std::vector<std::string> copied(started + 1, messages.end());
    // One message for each line: CR LF and LF both end a line without leaving a CR behind, the
    // empty line is kept, and the last line counts although nothing ends it.
    EXPECT_EQ(copied, (std::vector<std::string>{"first line", "", "third line", "last line"}));
    EXPECT_FALSE(exists(handler.logFile));
}

TEST_F(PrerequisitesInstallerTest, FailureCodesAreReportedAfterTheLogIsCopied) {
    struct Case {
        const wchar_t* code;
        const wchar_t* message;
    };
    // Only code 2 has a message of its own. 3221225477, which is 0xC0000005 and too large for a
    // signed int, gets the same general message as 1.
    const Case cases[] = {
        {L"1", L"Error in external installer. Please read log file for more information."},
        {L"2", L"Failed to start external installer. Please read log file for more information."},
        {L"3221225477", L"Error in external installer. Please read log file for more information."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "exit code " << std::string(c.code, c.code + wcslen(c.code)));
        ScopedEnvironmentVariable exitCode(protocol::prereqExitVariable, c.code);
        handler.installVcRuntimes = true;
        try {
            handler.runExternalInstallers();
            ADD_FAILURE() << "no report";
        } catch (const ReportedError& e) {
            EXPECT_EQ(e.message, c.message);
            // The program did start, so there is no system error to show; the message points to
            // the log instead.
            EXPECT_EQ(e.details, L"");
        }
        EXPECT_TRUE(run.logHas("Installing components")) << "the installer's log reaches the launcher's log";
        EXPECT_FALSE(exists(handler.logFile));
    }
}

// Here the start itself fails, so the report carries the system's text. The log file was made
// beforehand and has to be removed on this path as well.
TEST_F(PrerequisitesInstallerTest, MissingProgramIsReportedWithTheSystemText) {
    DeleteFileW((run.env.setupTempDir + L"\\Runtime_Library_Installer.exe").c_str());
    handler.installDotNet = true;
    try {
        handler.runExternalInstallers();
        ADD_FAILURE() << "no report";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"Failed to start Installer utility");
        EXPECT_FALSE(e.details.empty());
    }
    EXPECT_FALSE(exists(record));
    EXPECT_FALSE(exists(handler.logFile)) << "the log made for it stays behind";
}

// The answer is kept in a global flag, so it is reset on both sides of a test. Left set, it would
// keep the question from appearing in the next one.
class RestartQuestionTest : public ::testing::Test {
protected:
    RestartQuestionTest() { rebootQuestionAsked = false; }
    ~RestartQuestionTest() override { rebootQuestionAsked = false; }
    RuntimeTestEnv run;
};

TEST_F(RestartQuestionTest, ContinueIsRememberedAcrossThreads) {
    auto answer = answerDialog(GetCurrentThreadId(), questionTitle, L"Continue");
    askAboutReboot(run.env.instance, run.logger);
    const auto texts = answer.get();
    EXPECT_TRUE(rebootQuestionAsked);
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"Exit"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        L"There are pending Windows updates that require a restart.\n\n"
                        L"If you continue without restarting, the application may not work."),
              texts.end());

    // The worker's prerequisites step asks again: it must return without a window.
    const DialogGuard again(questionTitle, L"Continue");
    std::async(std::launch::async, [&] { askAboutReboot(run.env.instance, run.logger); }).get();
    EXPECT_EQ(again.answered(), 0) << "asked again";
    EXPECT_FALSE(run.logHas("Canceled by user."));
}

// Choosing Exit throws 0 as an int, so the run ends as a normal exit and not as an error.
TEST_F(RestartQuestionTest, ExitEndsTheRunWithZero) {
    auto answer = answerDialog(GetCurrentThreadId(), questionTitle, L"Exit");
    try {
        askAboutReboot(run.env.instance, run.logger);
        ADD_FAILURE() << "the run goes on";
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }
    // Lets the helper finish before the test ends; the texts are of no interest here.
    answer.get();
    // Only Continue is remembered. After Exit the flag stays off.
    EXPECT_FALSE(rebootQuestionAsked);
    EXPECT_TRUE(run.logHas("Canceled by user."));
}

TEST_F(RestartQuestionTest, AQuestionThatCannotBeShownCountsAsExit) {
    const CreationFailure noDialog(1, CreationFailure::Of::dialogs);
    // Answers the question should the refusal miss it, so that the test fails instead of waiting.
    const DialogGuard shown(questionTitle, L"Continue");
    try {
        askAboutReboot(run.env.instance, run.logger);
        ADD_FAILURE() << "the run goes on";
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(shown.answered(), 0);
    EXPECT_FALSE(rebootQuestionAsked);
    EXPECT_TRUE(run.logHas("Canceled by user."));
}

}  // namespace
