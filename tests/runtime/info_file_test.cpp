// The information file's text form, its count lines, version line and two lists, and the factory's choice.
#include <gtest/gtest.h>

#include <windows.h>

#include <typeinfo>

#include "core/setup_env.h"
#include "runtime/info_file.h"
#include "runtime/runtime_family.h"
#include "support/file_io.h"
#include "support/runtime_test_env.h"
#include "support/temp_dir.h"

namespace {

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
    EXPECT_EQ(linesOf("1.0\r\nname\r\nmode\r\n", 4), linesOf("1.0\nname\nmode\n", 4));
    EXPECT_EQ(linesOf("a\rb\nc", 3), (std::vector<std::wstring>{L"a\rb", L"c", L""}));
    EXPECT_EQ(linesOf("\xEF\xBB\xBF" "1.0\n", 1)[0], L"\xFEFF" L"1.0");
    EXPECT_EQ(linesOf("1.0\n\x1A" "after\n", 2), (std::vector<std::wstring>{L"1.0", L""}));
    EXPECT_EQ(linesOf("gr\xC3\xBC\xC3\x9F" "e\n", 1)[0], L"gr\u00FC\u00DFe");
}

TEST(InfoFile, CountLineTakesTheLeadingNumberOnly) {
    struct Case {
        const wchar_t* line;
        bool ok;
        int count;
    };
    const Case cases[] = {
        {L"3", true, 3},          {L"  +2 products", true, 2}, {L"-1", true, -1},
        {L"0", true, 0},          {L"many", false, 0},         {L"", false, 0},
        {L"99999999999", false, 0}, {L"- 3", false, 0},
    };
    for (const Case& c : cases) {
        int count = 1234;
        EXPECT_EQ(parseCountLine(c.line, count), c.ok) << testing::PrintToString(std::wstring(c.line));
        if (c.ok) {
            EXPECT_EQ(count, c.count);
        }
    }
}

TEST(InfoFile, VersionMustNameOneFolder) {
    for (const wchar_t* good : {L"1.2.3.40", L"7.1-beta", L"\xFEFF" L"1.0", L"version with blanks"}) {
        EXPECT_TRUE(isUsableVersionFolderName(good)) << testing::PrintToString(std::wstring(good));
    }
    for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"../x", L"c:", L"a*", L"a?", L"a|b", L"a<b", L"a\"b",
                               L"tab\there"}) {
        EXPECT_FALSE(isUsableVersionFolderName(bad)) << testing::PrintToString(std::wstring(bad));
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
        const std::wstring records = t.info.runtimeRoot + L"\\uninstall\\isl";
        testing_support::makeFolders(records);
        if (!c.bwDat.empty()) testing_support::writeBytes(records + L"\\bw.dat", c.bwDat);
        if (!c.islDat.empty()) testing_support::writeBytes(records + L"\\isl.dat", c.islDat);
        testing_support::writeBytes(t.temp / L"lists.info", c.lists);
        InfoFile file(t.temp / L"lists.info");

        readBridgewayProductsToInfo(file, t.info, t.logger, t.errors);
        readInstallSetToInfo(file, t.info, t.logger, t.errors);

        EXPECT_EQ(t.info.bridgewayToRegister, c.products);
        EXPECT_EQ(t.info.archivesToInstall, c.archives);
        EXPECT_EQ(t.logMessages(), c.logged);
        EXPECT_EQ(file.readLine(), c.next);
    }
}

TEST(RuntimeFactory, ModeThenCadFlagSelectTheVariant) {
    struct Case {
        const wchar_t* mode;
        const wchar_t* cad;
        const std::type_info& type;
    };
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
        const BaseRuntime& object = *runtime;
        EXPECT_EQ(typeid(object), c.type) << testing::PrintToString(std::wstring(c.mode));
        EXPECT_EQ(runtime->runtimeRoot, L"C:\\root");
        EXPECT_FALSE(runtime->threeDMouseConfigured);
        EXPECT_EQ(runtime.use_count(), 1);
    }
}
