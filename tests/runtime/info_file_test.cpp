// The information file's text form, its count lines, version line and two lists, the factory's
// choice, and the reader's refusal of names that are no plain names.
#include <gtest/gtest.h>

#include <windows.h>

#include <typeinfo>

#include "core/setup_env.h"
#include "core/text_conversion.h"
#include "runtime/info_file.h"
#include "runtime/info_payload.h"
#include "runtime/records/folder_lock.h"
#include "runtime/runtime_family.h"
#include "support/file_io.h"
#include "support/runtime_test_env.h"
#include "support/temp_dir.h"
#include "ui/ask_path_dialog.h"
#include "ui/license_agreement.h"

namespace {

// Writes the bytes unchanged and reads back the asked number of lines; reading past the end yields
// empty strings. The folder is declared before the file and so is destroyed after it.
std::vector<std::wstring> linesOf(const std::string& bytes, int count) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir / L"version.info", bytes);
    InfoFile file(dir / L"version.info");
    EXPECT_TRUE(file.isOpen());
    std::vector<std::wstring> lines;
    for (int i = 0; i < count; ++i) lines.push_back(file.readLine());
    return lines;
}

}  // namespace

TEST(InfoFile, ReadsCrLfLikeLfKeepsALoneCrAndTheByteOrderMarkAndStopsAtCtrlZ) {
    // Four lines are read from a three-line file, so the comparison includes what comes after the
    // end.
    EXPECT_EQ(linesOf("1.0\r\nname\r\nmode\r\n", 4), linesOf("1.0\nname\nmode\n", 4));
    EXPECT_EQ(linesOf("a\rb\nc", 3), (std::vector<std::wstring>{L"a\rb", L"c", L""}));
    // The mark is decoded to U+FEFF and stays in front of the first line. The literal is split
    // because a hex escape takes every hex digit that follows: unsplit, the "1" would join \xBF.
    // The Ctrl-Z and umlaut lines are split for the same reason.
    EXPECT_EQ(linesOf("\xEF\xBB\xBF" "1.0\n", 1)[0], L"\xFEFF" L"1.0");
    // Ctrl-Z ends the text, so "after" is not seen and the second line is empty as at the end of a
    // file.
    EXPECT_EQ(linesOf("1.0\n\x1A" "after\n", 2), (std::vector<std::wstring>{L"1.0", L""}));
    EXPECT_EQ(linesOf("gr\xC3\xBC\xC3\x9F" "e\n", 1)[0], L"gr\u00FC\u00DFe");
}

TEST(InfoFile, CountLineTakesTheLeadingNumberOnly) {
    struct Case {
        const wchar_t* line;
        bool ok;
        int count;
    };
    // Leading blanks and a sign are taken and text after the digits is ignored, so "  +2 products"
    // gives 2. "- 3" fails because the sign must touch the digit, and 99999999999 fails because it
    // exceeds the largest 32-bit int, 2147483647. Negative counts are valid here; the list readers
    // treat them as no names.
    const Case cases[] = {
        {L"3", true, 3},          {L"  +2 products", true, 2}, {L"-1", true, -1},
        {L"0", true, 0},          {L"many", false, 0},         {L"", false, 0},
        {L"99999999999", false, 0}, {L"- 3", false, 0},
    };
    for (const Case& c : cases) {
        // Starts from a value that no case expects, so a count of 0 passes only if the parser
        // really stored it.
        int count = 1234;
        EXPECT_EQ(parseCountLine(c.line, count), c.ok) << testing::PrintToString(std::wstring(c.line));
        if (c.ok) {
            EXPECT_EQ(count, c.count);
        }
    }
}

TEST(InfoFile, VersionMustNameOneFolder) {
    // Near misses that must stay usable. Only COM and LPT with a single digit are devices, so
    // "COM10" and "LPT" pass; "CONSOLE.1" and "auxiliary" merely begin like one. The part before
    // the first dot decides, so "1.NUL" passes while "NUL.1.2" does not. A leading byte order mark
    // is accepted as well.
    for (const wchar_t* good : {L"1.2.3.40", L"7.1-beta", L"\xFEFF" L"1.0", L"version with blanks", L"COM10",
                                L"CONSOLE.1", L"LPT", L"1.NUL", L"auxiliary", L" .1"}) {
        EXPECT_TRUE(isUsableVersionFolderName(good)) << testing::PrintToString(std::wstring(good));
    }
    for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"../x", L"c:", L"a*", L"a?", L"a|b", L"a<b", L"a\"b",
                               L"tab\there",
                               // Windows drops trailing dots and blanks from the name.
                               L"1.0.", L"1.0 ", L"1.0. ",
                               // Device names, in any case, with or without an extension.
                               L"CON", L"prn", L"Aux", L"NUL.1.2", L"nul .7", L"COM1", L"com9.5", L"LPT1",
                               L"lpt9.2.0", L"COM\u00B9", L"lpt\u00B3.1", L"CONIN$", L"conout$.2",
                               // compactPath.ini splits its lines at the first "=".
                               L"8.0.0.1-demo=x"}) {
        EXPECT_FALSE(isUsableVersionFolderName(bad)) << testing::PrintToString(std::wstring(bad));
    }
}

TEST(InfoFile, CountedListsReadTheNamesThatFollowAndRefuseACountPastTheEnd) {
    struct Case {
        std::string lists;
        std::vector<std::wstring> products;
        std::vector<std::wstring> archives;
        std::wstring error;
    };
    // Followed in the expected text by the whole count line in quotes and by how many names were
    // found, so "2000000000 sets" is quoted with its trailing word.
    const std::wstring invalid = L"Invalid count line in version.info: ";
    // The reader stops at the end of the file instead of relying on the count: with 2000000000
    // announced and one name there, it reports 1 of 2000000000. A final line without a line feed
    // counts as a name, but the empty rest after a last line feed does not.
    const Case cases[] = {
        {"2\nA\nB\n1\ns\n", {L"A", L"B"}, {L"s.isa"}, L""},
        {"0\n-3\n", {}, {}, L""},
        // A last line without its line feed is a line.
        {"0\n2\ns\nt", {}, {L"s.isa", L"t.isa"}, L""},
        // An empty line that is there is a name, which names no archive.
        {"0\n2\ns\n\nafter the list", {}, {},
         L"An install set name in version.info is not a valid file name: \"\""},
        {"3\nA\n", {}, {}, invalid + L"\"3\" (the file ends after 1 of 3 names)"},
        {"1\nA\n2000000000 sets\ns\n", {L"A"}, {},
         invalid + L"\"2000000000 sets\" (the file ends after 1 of 2000000000 names)"},
        {"0\n1\n", {}, {}, invalid + L"\"1\" (the file ends after 0 of 1 names)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lists);
        testing_support::RuntimeTestEnv t;
        testing_support::writeBytes(t.temp / L"version.info", c.lists);
        InfoFile file(t.temp / L"version.info");
        try {
            // The product list comes first in the file and both calls share one read position, so
            // the order of the two calls is fixed.
            readBridgewayProductsToInfo(file, t.info, t.logger, t.errors);
            readInstallSetToInfo(file, t.info, t.logger, t.errors);
            // Reached only when neither reader reported, so a case that expects an error fails
            // here instead of passing unnoticed.
            EXPECT_EQ(c.error, L"") << "no report";
        } catch (const testing_support::ReportedError& e) {
            EXPECT_EQ(e.message, c.error);
        }
        // Also checked after a report. A list that breaks off leaves nothing behind: "3\nA\n"
        // gives no products, although A was read. A complete product list stays when the sets
        // after it fail.
        EXPECT_EQ(t.info.bridgewayToRegister, c.products);
        EXPECT_EQ(t.info.archivesToInstall, c.archives);
    }
}

TEST(InfoFileLists, PendingNamesAreTheUnrecordedOnesInFileOrderEachLogged) {
    struct Case {
        const char* what;
        std::string lists;
        std::string bwDat;
        std::string islDat;
        std::vector<std::wstring> products;
        std::vector<std::wstring> archives;
        std::vector<std::string> logged;
        // The line after the two lists: what the readers left unread.
        std::wstring next;
    };
    // In the first case "core" is found in the records, so only "extras" is pending, yet both
    // lines are consumed and the next read gives "after". Names listed twice are neither merged
    // nor logged once; a negative count consumes its own line and nothing more.
    const Case cases[] = {
        {"one set recorded, one pending", "0\n2\ncore\nextras\nafter\n", "", "core\r\n", {}, {L"extras.isa"},
         {"extras"}, L"after"},
        {"one product registered, two waiting", "3\nB1\nB2\nB3\n0\nafter\n", "B2\r\n", "", {L"B1", L"B3"}, {},
         {"Should register Bridgeway: B1", "Should register Bridgeway: B3"}, L"after"},
        {"names listed twice", "2\nP\nP\n2\nx\nx\nafter\n", "", "", {L"P", L"P"}, {L"x.isa", L"x.isa"},
         {"Should register Bridgeway: P", "Should register Bridgeway: P", "x", "x"}, L"after"},
        {"negative counts read no names", "-2\n-1\nafter\n", "", "", {}, {}, {}, L"after"},
        {"a negative product count is followed by the set count", "-1\n1\ncore\nafter\n", "", "", {},
         {L"core.isa"}, {"core"}, L"after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::RuntimeTestEnv t;
        // The records lie below the runtime root: bw.dat names the registered products and isl.dat
        // the installed sets, one name to a line.
        const std::wstring records = t.info.runtimeRoot + L"\\uninstall\\isl";
        testing_support::makeFolders(records);
        // An empty text means that the file is not written at all, so these cases also cover a
        // root without that record.
        if (!c.bwDat.empty()) testing_support::writeBytes(records + L"\\bw.dat", c.bwDat);
        if (!c.islDat.empty()) testing_support::writeBytes(records + L"\\isl.dat", c.islDat);
        testing_support::writeBytes(t.temp / L"lists.info", c.lists);
        InfoFile file(t.temp / L"lists.info");

        readBridgewayProductsToInfo(file, t.info, t.logger, t.errors);
        readInstallSetToInfo(file, t.info, t.logger, t.errors);

        EXPECT_EQ(t.info.bridgewayToRegister, c.products);
        EXPECT_EQ(t.info.archivesToInstall, c.archives);
        // Products are logged with a sentence in front, sets by their bare name without the ".isa"
        // that the list carries.
        EXPECT_EQ(t.logMessages(), c.logged);
        // Shows that each reader stopped exactly behind its last name; one line too many or too
        // few would shift everything read afterwards.
        EXPECT_EQ(file.readLine(), c.next);
    }
}

TEST(RuntimeFactory, ModeThenCadFlagSelectTheVariant) {
    struct Case {
        const wchar_t* mode;
        const wchar_t* cad;
        // A reference, because std::type_info cannot be copied; the objects that typeid refers to
        // live until the program ends.
        const std::type_info& type;
    };
    // The mode is looked at first, so "embeddedinstaller" and "download" win even with the flag
    // set. Any other mode leaves the choice to the flag. Both are compared exactly: "Download",
    // "download " and "CAD" fall through to EmbeddedRuntime.
    const Case cases[] = {
        {L"embeddedinstaller", L"cad", typeid(EmbeddedInstallerRuntime)},
        {L"download", L"cad", typeid(DownloadRuntime)},
        {L"compact", L"cad", typeid(CadEmbeddedRuntime)},
        {L"compact", L"", typeid(EmbeddedRuntime)},
        {L"Download", L"", typeid(EmbeddedRuntime)},
        {L"download ", L"", typeid(EmbeddedRuntime)},
        {L"", L"CAD", typeid(EmbeddedRuntime)},
        {L"", L"cad ", typeid(EmbeddedRuntime)},
        {L"", L"", typeid(EmbeddedRuntime)},
    };
    for (const Case& c : cases) {
        RuntimeInfo info;
        info.mode = c.mode;
        info.cadFlag = c.cad;
        info.runtimeRoot = L"C:\\root";
        const std::shared_ptr<BaseRuntime> runtime = makeRuntime(SetupEnv{}, info);
        // typeid needs the object itself to give its dynamic type; applied to the shared_ptr it
        // would name the pointer class for every variant.
        const BaseRuntime& object = *runtime;
        EXPECT_EQ(typeid(object), c.type) << testing::PrintToString(std::wstring(c.mode));
        EXPECT_EQ(runtime->runtimeRoot, L"C:\\root");
        EXPECT_FALSE(runtime->threeDMouseConfigured);
        // The caller is the sole owner, so the factory has kept no reference of its own.
        EXPECT_EQ(runtime.use_count(), 1);
    }
}

namespace {

// Every value of the file that becomes one component of a path must be one plain name, and is
// refused before anything is asked or written. Without the check each refused value below
// reached beyond the folder it names.
class PathNames : public ::testing::Test {
protected:
    // Only the runtime parent is created. The preferences folder is left missing on purpose, so
    // that finding it later proves that the reader wrote something.
    PathNames() {
        run.env.prefsDir = prefsDir;
        testing_support::makeFolders(parent);
        // No thread answers a licence window in these tests, so it is switched off. The object is
        // shared with other tests, which is why the destructor switches it on again.
        licenseAgreement.enabled = false;
    }
    ~PathNames() override { licenseAgreement.enabled = true; }

    // The fixed lines in file order, then the two lists.
    std::vector<std::string> lines = {"7.3.0.2-names", "NameTests", "", "App", "model.zqm", "", "", "", "", "",
                                      "", ""};
    std::string lists = "0\n1\ncore\n";

    // The report that ended the reader; empty when it returned.
    std::wstring reportOfReading() {
        lines[11] = toUtf8(parent);
        std::string text;
        // The lines are joined as std::string, which keeps an embedded NUL and everything after
        // it; a C string would end there.
        for (const std::string& line : lines) text += line + "\n";
        testing_support::writeBytes(infoPath, text + lists);
        try {
            parseInfoPayload(run.env, infoPath, run.temp / L"licence.txt", false, licenseAgreement, askPathDialog,
                             false, L"");
        } catch (const testing_support::ReportedError& e) {
            return e.message;
        }
        releaseLockFile(run.env.runtimeRoot);
        return L"";
    }

    testing_support::RuntimeTestEnv run;
    std::wstring prefsDir = run.temp / L"user prefs";
    std::wstring parent = run.temp / L"runtimes";
    std::wstring infoPath = run.temp / L"version.info";
};

TEST_F(PathNames, AnyValueThatIsNoPlainNameIsRefusedBeforeAnythingIsWritten) {
    using namespace std::string_literals;
    enum Line { prefsName = 1, model = 4, plugins = 8, sets = -1 };
    struct Case {
        Line line;
        std::string value;
        const wchar_t* subject;
        const wchar_t* kind = L"file";
    };
    const wchar_t* modelName = L"The model file name";
    const wchar_t* pluginName = L"The user plug-in archive name";
    const wchar_t* setName = L"An install set name";
    const wchar_t* prefsFolderName = L"The preferences folder name";
    const Case cases[] = {
        {model, "..\\..\\stage\\moved.exe", modelName},
        {model, "", modelName},
        {model, "model.zqm\0\\..\\x"s, modelName},
        {model, "aux.zqm", modelName},
        {plugins, "\\", pluginName},
        {plugins, "..", pluginName},
        {plugins, "plugins.zip ", pluginName},
        // Taken whole, also after a NUL: a name cut there would be a plain one.
        {sets, "..\\..\\stage\\evil.exe\0"s, setName},
        {sets, "core\0"s, setName},
        {sets, "a:b", setName},
        {sets, "CON", setName},
        {sets, "x.", setName},
        {sets, "a?b", setName},
        // A plain name still, but with ".isa" or ".tar" longer than one folder entry holds.
        {sets, std::string(252, 's'), setName},
        {sets, std::string(255, 's'), setName},
        {prefsName, "..\\..\\stage", prefsFolderName, L"folder"},
        {prefsName, "", prefsFolderName, L"folder"},
    };
    const std::vector<std::string> plainLines = lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        lines = plainLines;
        lists = "0\n2\ncore\n" + (c.line == sets ? c.value : "extras") + "\n";
        if (c.line != sets) lines[c.line] = c.value;
        // The preferences name counts only without "-prefsdir".
        run.env.prefsDir = c.line == prefsName ? L"" : prefsDir;

        EXPECT_EQ(reportOfReading(), std::wstring(c.subject) + L" in version.info is not a valid " + c.kind +
                                         L" name: \"" + fromUtf8(c.value) + L"\"");
        EXPECT_FALSE(testing_support::exists(prefsDir)) << "no licence, no remembered folder";
        EXPECT_FALSE(testing_support::exists(parent + L"\\7.3.0.2-names")) << "no runtime root";
    }
}

TEST_F(PathNames, AnEmptyPluginNameAndAPreferencesNameThatIsNotUsedAreAccepted) {
    // "-prefsdir" is set, so line 2 names no folder.
    lines[1] = "..";
    EXPECT_EQ(reportOfReading(), L"");
    EXPECT_EQ(run.env.runtimeRoot, parent + L"\\7.3.0.2-names");

    lines[4] = "Model 2.zqm";
    lines[8] = "plugins.zip";
    lists = "0\n2\ncore\nextras\n";
    EXPECT_EQ(reportOfReading(), L"");

    // The longest set name whose archive and ".tar" names still fit one folder entry.
    lists = "0\n1\n" + std::string(251, 's') + "\n";
    EXPECT_EQ(reportOfReading(), L"");
}

}  // namespace
