// The application's files out of a real payload, the 3D-mouse configuration and the start of
// the application stand-in, whose record shows the command line token by token.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/constants.h"
#include "core/text_conversion.h"
#include "payload/payload_handler.h"
#include "runtime/runtime_family.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/runtime_test_env.h"
#include "support/stand_in_protocol.h"
#include "support/stand_in_records.h"

using namespace testing_support;

namespace {

std::wstring currentFolder() {
    wchar_t buffer[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return buffer;
}

class ApplicationFilesTest : public ::testing::Test {
protected:
    // Needs run to be built first, which holds because run is declared before payloadPath.
    ApplicationFilesTest() : payloadPath(run.temp / L"launcher.exe") {}

    void writePayload(const std::vector<TarEntry>& entries) {
        writeLauncherWithEntries(payloadPath, entries);
    }
    // Builds a new runtime and opens the payload again for each call, so a test can change
    // run.info or rewrite the payload between calls. The settings in run.info must be made before
    // it.
    void unpack() {
        EmbeddedRuntime runtime(run.env, run.info);
        PayloadHandler payload(payloadPath, run.errors);
        // The report's clean-up runs before the stack unwinds: the payload must be closed by then.
        run.errors.atReport = [this] { EXPECT_FALSE(isOpenSomewhere(payloadPath)) << "the payload is still open at the report"; };
        runtime.unpackApplicationFiles(payload);
    }
    std::wstring inApp(const std::wstring& relative) const { return run.env.appFolder + L"\\" + relative; }

    RuntimeTestEnv run;
    std::wstring payloadPath;
};

TEST_F(ApplicationFilesTest, ModelSplashAndPluginsLandWhereTheApplicationLooks) {
    writePayload({{"sample.zqm", "the model"},
                  {"splash.dll", "splash"},
                  {"plugins.zip", "plug-ins"},
                  {"set_a.isa", "a runtime archive"},
                  {"help.hpt", "help"}});
    run.info.modelFileName = L"Renamed Model.zqm";
    run.info.userPluginArchive = L"plugins.zip";
    run.info.progressDisplay = L"display";
    unpack();

    // The payload's document is renamed to the configured model name, so "sample.zqm" itself must
    // be gone.
    EXPECT_EQ(readBytes(inApp(L"Renamed Model.zqm")), "the model");
    EXPECT_FALSE(exists(inApp(L"sample.zqm")));
    EXPECT_EQ(readBytes(inApp(L"splash.dll")), "splash");
    // The plug-in archive goes to a folder of its own, not beside the model. The constant is
    // appended without a separator, so it has to begin with a backslash.
    EXPECT_EQ(readBytes(run.env.appFolder + tamrix::tmpArchiveSubdir + L"\\plugins.zip"), "plug-ins");
    EXPECT_FALSE(exists(inApp(L"plugins.zip")));
    EXPECT_FALSE(exists(inApp(L"set_a.isa")));
    EXPECT_FALSE(exists(inApp(L"help.hpt")));
    EXPECT_EQ(run.progress.shows, 1);
    EXPECT_EQ(run.progress.position, 1);
}

TEST_F(ApplicationFilesTest, OnlyTheExactDisplayValueShowsProgress) {
    writePayload({{"model.zqm", "the model"}});
    // Differences in case, an empty value and a trailing blank all count as no display. The
    // position must still reach 1: progress is recorded even when nothing is shown.
    for (const wchar_t* value : {L"Display", L"", L"display "}) {
        run.info.progressDisplay = value;
        // Clears the counts of the round before; otherwise the checks below would see them added
        // up.
        run.progress = RecordingProgress{};
        unpack();
        EXPECT_EQ(run.progress.shows, 0) << toUtf8(value);
        EXPECT_EQ(run.progress.position, 1);
        EXPECT_EQ(readBytes(inApp(L"model.zqm")), "the model") << "a document with the model's name stays";
    }
    EXPECT_FALSE(exists(run.env.appFolder + tamrix::tmpArchiveSubdir)) << "no plug-in archive, no folder";
}

TEST_F(ApplicationFilesTest, NotExactlyOneModelDocumentIsAnError) {
    const std::vector<std::vector<TarEntry>> payloads = {
        {{"one.zqm", "1"}, {"two.zqm", "2"}},
        {{"models/", ""}, {"models/a.zqm", "in a sub-folder"}},
        {{"splash.dll", "no model at all"}},
    };
    for (const auto& entries : payloads) {
        SCOPED_TRACE(entries.back().name);
        writePayload(entries);
        // The test's error sink throws ReportedError at the report, so reaching the line after
        // unpack() means that no error was raised.
        try {
            unpack();
            ADD_FAILURE() << "no report";
        } catch (const ReportedError& e) {
            EXPECT_EQ(e.message, L"Could not find zqm file");
            EXPECT_EQ(e.details, L"");
        }
    }
    // The file is unpacked although the call ends in an error: the models are counted after the
    // extraction, so what was written stays for the clean-up.
    EXPECT_TRUE(exists(inApp(L"models\\a.zqm")));
}

TEST_F(ApplicationFilesTest, PluginArchiveMissingFromThePayloadIsAnError) {
    // The payload has a valid model, so the only thing wrong is the missing archive; "other.zip"
    // shows that not just any zip file will do.
    writePayload({{"model.zqm", "the model"}, {"other.zip", "not the one"}});
    run.info.userPluginArchive = L"plugins.zip";
    try {
        unpack();
        ADD_FAILURE() << "no report";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"Error in unpacking of user defined physics interface");
    }
}

TEST_F(ApplicationFilesTest, WithoutPluginNameOnlyModelAndSplashAreFilters) {
    // The archive is in the payload but run.info does not name it, so it is left there and its
    // folder is not made either.
    writePayload({{"model.zqm", "the model"}, {"plugins.zip", "plug-ins"}, {"splash.dll", "splash"}});
    unpack();
    EXPECT_FALSE(exists(inApp(L"plugins.zip")));
    EXPECT_TRUE(exists(inApp(L"splash.dll")));
    EXPECT_FALSE(exists(run.env.appFolder + tamrix::tmpArchiveSubdir));
}

class ApplicationStartTest : public ::testing::Test {
protected:
    // Each variable takes its value from the string before it, so the strings must be declared
    // ahead of the variables. Pointing ProgramData into the temporary folder keeps the tests away
    // from a driver that is really installed.
    ApplicationStartTest()
        : record(run.temp / L"app.record"),
          recordVariable(stand_in::appRecordVariable, record.c_str()),
          programData(run.temp / L"programdata"),
          programDataVariable(L"ProgramData", programData.c_str()) {
        copyProgramBesideTests(L"tamrixapplication.exe", run.info.runtimeRoot + L"\\bin\\win64\\tamrixapplication.exe");
        run.info.modelFileName = L"model.zqm";
    }

    StandInRecord startAndWait(BaseRuntime& runtime, const TokenList& arguments) {
        runtime.startProgram(arguments);
        const auto records = waitForStandInRecords(record, 1);
        if (records.size() != 1) {
            ADD_FAILURE() << "the application did not record one start";
            return {};
        }
        return records[0];
    }

    // The driver software's folder and the runtime's configuration file.
    void installMouseDriver() {
        makeFolders(programData + L"\\3Dconnexion\\3DxWare\\Cfg");
        makeFolders(run.info.runtimeRoot + L"\\data\\3dx");
        writeBytes(run.info.runtimeRoot + L"\\data\\3dx\\TAMRIX.xml", "<config/>");
    }
    std::wstring mouseTarget() const { return programData + L"\\3Dconnexion\\3DxWare\\Cfg\\TAMRIX.xml"; }

    // Declared first and so destroyed last: the environment variables are put back before the
    // temporary folder goes.
    RuntimeTestEnv run;
    std::wstring record;
    ScopedEnvironmentVariable recordVariable;
    std::wstring programData;
    ScopedEnvironmentVariable programDataVariable;
};

TEST_F(ApplicationStartTest, CommandLineTokenByToken) {
    run.info.locale = L"de";
    run.info.userPluginArchive = L"plugins.zip";
    EmbeddedRuntime runtime(run.env, run.info);
    const TokenList arguments = {L"-exactversion", L"two words", L"-runtimepath", L"C:\\x y\\", L"",
                                 L"say \"hi\"", L"C:\\plain\\", L"-vm", L"\"C:\\jre\""};
    const StandInRecord started = startAndWait(runtime, arguments);

    const std::wstring model = run.env.appFolder + L"\\model.zqm";
    // The option carries the folder into which the archive is put, not the name plugins.zip.
    const std::wstring plugins = run.env.appFolder + L"\\tmp_archvie";
    // Arguments that would not arrive whole are quoted; the others and the quoted "-vm" value
    // go as they are.
    const std::wstring expected = L"-run \"" + model + L"\" -Dtx.runtimeexec=\"" + thisProgramPath() +
                                  L"\" -Dtx.runtimemode=on -Dtx.runtimelocale=de -Dtx.userplugins=\"" + plugins +
                                  L"\" -exactversion \"two words\" -runtimepath \"C:\\x y\\\\\" \"\" "
                                  L"\"say \\\"hi\\\"\" C:\\plain\\ -vm \"C:\\jre\"";
    // Checks the raw text, where "C:\x y\" has its last backslash doubled because it would
    // otherwise escape the closing quote. "C:\plain\" has no blank, gets no quotes and keeps its
    // single backslash, and the empty argument becomes a pair of quotes so that it does not
    // vanish.
    EXPECT_EQ(started.parameters, expected);
    EXPECT_EQ(started.args,
              (std::vector<std::wstring>{L"-run", model, L"-Dtx.runtimeexec=" + thisProgramPath(), L"-Dtx.runtimemode=on",
                                         L"-Dtx.runtimelocale=de", L"-Dtx.userplugins=" + plugins, L"-exactversion",
                                         L"two words", L"-runtimepath", L"C:\\x y\\", L"", L"say \"hi\"",
                                         L"C:\\plain\\", L"-vm", L"C:\\jre"}));
    EXPECT_EQ(started.folder, currentFolder()) << "the launcher's current folder is inherited";
    EXPECT_TRUE(run.logHas("Starting subprocess in tamrixapplication.exe."));
    EXPECT_TRUE(run.logHas("Started subprocess tamrixapplication.exe."));
}

TEST_F(ApplicationStartTest, LocaleAndVmValueArriveAsOneArgumentEachAsTheyWereGiven) {
    // The locale must arrive as part of one argument even when it holds blanks, quotes or whole
    // options. For "-vm" the outer quotes are taken as a wrapper and the value inside is what must
    // arrive: the path ending in a backslash keeps it and does not swallow the closing quote, and
    // the quotes around the inner "a" survive.
    struct Case {
        const wchar_t* locale;
        // The "-vm" element as the entry point appends it: the value in double quotes.
        const wchar_t* vmElement;
        std::vector<std::wstring> received;
    };
    const Case cases[] = {
        // Unquoted, the locale added arguments of its own and replaced the model.
        {L"en -Dtx.injected=1 -run C:\\other.zqm", L"\"vmopt\"",
         {L"-Dtx.runtimelocale=en -Dtx.injected=1 -run C:\\other.zqm", L"-vm", L"vmopt"}},
        {L"say \"hi\"", L"\"C:\\Program Files\\Java\\jre\\\"",
         {L"-Dtx.runtimelocale=say \"hi\"", L"-vm", L"C:\\Program Files\\Java\\jre\\"}},
        {L"pt_BR", L"\"-Dtx.q=\"a\"\"", {L"-Dtx.runtimelocale=pt_BR", L"-vm", L"-Dtx.q=\"a\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.vmElement));
        // The record of the round before would make two, and startAndWait accepts exactly one.
        DeleteFileW(record.c_str());
        run.info.locale = c.locale;
        EmbeddedRuntime runtime(run.env, run.info);
        const StandInRecord started = startAndWait(runtime, {L"-vm", c.vmElement});
        // Seven are -run, the model, runtimeexec, runtimemode, the locale, -vm and its value. This
        // stops the test before the access by position below, which would run past the end of a
        // shorter list.
        ASSERT_EQ(started.args.size(), 7u) << toUtf8(started.parameters);
        EXPECT_EQ(started.args.at(1), run.env.appFolder + L"\\model.zqm");
        EXPECT_EQ(std::vector<std::wstring>(started.args.begin() + 4, started.args.end()), c.received);
    }
}

TEST_F(ApplicationStartTest, MinimalCommandLine) {
    EmbeddedRuntime runtime(run.env, run.info);
    const StandInRecord started = startAndWait(runtime, {});
    // Without a locale, a plug-in archive, a mouse configuration or arguments of the caller, none
    // of their options appears, not even with an empty value.
    EXPECT_EQ(started.parameters, L"-run \"" + run.env.appFolder + L"\\model.zqm\" -Dtx.runtimeexec=\"" +
                                      thisProgramPath() + L"\" -Dtx.runtimemode=on");
}

TEST_F(ApplicationStartTest, TheObjectsOwnRootIsStarted) {
    // The installer-driven runtimes replace the root after their installer ran.
    const std::wstring installed = run.temp / L"installed root";
    copyProgramBesideTests(L"tamrixapplication.exe", installed + L"\\bin\\win64\\tamrixapplication.exe");
    // Removes the program from the root in run.info, so a start from there would fail instead of
    // passing unnoticed. The object's root is changed after its construction, so startProgram must
    // read it at the time of the call.
    DeleteFileW((run.info.runtimeRoot + L"\\bin\\win64\\tamrixapplication.exe").c_str());
    EmbeddedInstallerRuntime runtime(run.env, run.info);
    runtime.runtimeRoot = installed;
    const StandInRecord started = startAndWait(runtime, {});
    EXPECT_NE(started.commandLine.find(installed + L"\\bin\\win64\\tamrixapplication.exe"), std::wstring::npos);
}

TEST_F(ApplicationStartTest, ApplicationThatCannotStartIsReported) {
    DeleteFileW((run.info.runtimeRoot + L"\\bin\\win64\\tamrixapplication.exe").c_str());
    EmbeddedRuntime runtime(run.env, run.info);
    try {
        runtime.startProgram({});
        ADD_FAILURE() << "no report";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"Failed to start tamrixapplication.exe.");
        // The details are only checked to be there, as their text comes from the system and
        // depends on its language.
        EXPECT_FALSE(e.details.empty());
    }
    EXPECT_FALSE(run.logHas("Started subprocess tamrixapplication.exe."));
}

TEST_F(ApplicationStartTest, MouseConfigurationIsCopiedAndAnnounced) {
    installMouseDriver();
    // A file already in the driver's folder is replaced, not kept.
    writeBytes(mouseTarget(), "an older configuration");
    run.info.locale = L"fr";
    EmbeddedRuntime runtime(run.env, run.info);
    runtime.install3dMouseConfig();
    EXPECT_TRUE(runtime.threeDMouseConfigured);
    EXPECT_EQ(readBytes(mouseTarget()), "<config/>");

    const auto tokens = splitAtBlanks(startAndWait(runtime, {L"-x"}).parameters);
    // The eight tokens are -run, the model, runtimeexec, runtimemode, the locale, -3dmouse, on and
    // -x. The mouse option thus stands before the caller's arguments. Splitting at blanks ignores
    // quotes, so the count also needs paths without blanks.
    ASSERT_EQ(tokens.size(), 8u);
    EXPECT_EQ(tokens[4], L"-Dtx.runtimelocale=fr");
    EXPECT_EQ(tokens[5], L"-3dmouse");
    EXPECT_EQ(tokens[6], L"on");
    EXPECT_EQ(tokens[7], L"-x");
}

TEST_F(ApplicationStartTest, MouseOptionOnlyWhenNobodyChoseOne) {
    installMouseDriver();
    EmbeddedRuntime runtime(run.env, run.info);
    runtime.install3dMouseConfig();
    ASSERT_TRUE(runtime.threeDMouseConfigured);
    EXPECT_TRUE(runtime.shouldPass3dMouseOption({}));
    // Only the name of the option counts, not its value: a caller who passes "off" has chosen as
    // well, and a second option must not be added.
    EXPECT_FALSE(runtime.shouldPass3dMouseOption({L"-a", L"-3dmouse", L"off"}));
    EXPECT_TRUE(runtime.shouldPass3dMouseOption({L"-3DMOUSE"})) << "the name is compared exactly";

    makeFolders(run.info.prefsFolder);
    // The same runtime object is asked again after the file appears, so the preferences must be
    // read at each question and not once at construction. The comment line and the CRLF endings
    // show that the setting is found within an ordinary text file.
    writeBytes(run.info.prefsFolder + L"\\tamrix.prefs", "# comment\r\ngraphics.mouse.3dmouse=off\r\n");
    EXPECT_FALSE(runtime.shouldPass3dMouseOption({}));
}

TEST_F(ApplicationStartTest, NoMouseConfigurationWithoutDriverOrForInstalledRuntimes) {
    // Only the runtime's half is set up here; the driver's folder is missing, and its absence is
    // what stops the copy.
    makeFolders(run.info.runtimeRoot + L"\\data\\3dx");
    writeBytes(run.info.runtimeRoot + L"\\data\\3dx\\TAMRIX.xml", "<config/>");
    {
        EmbeddedRuntime runtime(run.env, run.info);
        runtime.install3dMouseConfig();
        EXPECT_FALSE(runtime.threeDMouseConfigured) << "no driver folder is made";
        EXPECT_FALSE(exists(programData + L"\\3Dconnexion"));
        EXPECT_FALSE(runtime.shouldPass3dMouseOption({}));
    }
    // From here on both ends exist, so each of the two blocks below has a single reason left for
    // doing nothing.
    installMouseDriver();
    {
        // A null value removes the variable for this block only. It is set again at the closing
        // brace, so in the last block nothing but the kind of runtime prevents the copy.
        ScopedEnvironmentVariable unset(L"ProgramData", nullptr);
        EmbeddedRuntime runtime(run.env, run.info);
        runtime.install3dMouseConfig();
        EXPECT_FALSE(runtime.threeDMouseConfigured);
    }
    {
        EmbeddedInstallerRuntime runtime(run.env, run.info);
        runtime.install3dMouseConfig();
        EXPECT_FALSE(runtime.threeDMouseConfigured);
        EXPECT_FALSE(exists(mouseTarget()));
    }
}

}  // namespace
