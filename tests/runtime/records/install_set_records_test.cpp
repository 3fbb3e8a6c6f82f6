// "isl.dat" and "bw.dat" of a runtime root, on real files, byte for byte.
#include "runtime/records/install_set_records.h"

#include <gtest/gtest.h>

#include "support/file_io.h"
#include "support/runtime_test_env.h"

using testing_support::isFolder;
using testing_support::makeFolders;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

using Names = std::set<std::wstring>;

class InstallSetRecordsTest : public ::testing::Test {
protected:
    // Only composes the path. The fixture creates no folder there, so a test starts without
    // records unless it calls writeRecords.
    InstallSetRecordsTest() : root(env.temp / L"root") {}
    std::wstring recordFolder() const { return root + L"\\uninstall\\isl"; }
    std::wstring islDat() const { return recordFolder() + L"\\isl.dat"; }
    std::wstring bwDat() const { return recordFolder() + L"\\bw.dat"; }
    // Bytes go out exactly as given, with no line end added, so a test can leave the last line
    // open or mix line ends.
    void writeRecords(const std::string& isl, const std::string& bw) const {
        makeFolders(recordFolder());
        writeBytes(islDat(), isl);
        writeBytes(bwDat(), bw);
    }

    // Must stay declared before root, whose initializer already uses env.temp; members are
    // initialized in declaration order.
    testing_support::RuntimeTestEnv env;
    std::wstring root;
};

TEST_F(InstallSetRecordsTest, WithoutRecordsNothingIsInstalledAndTheFirstUpdateCreatesThem) {
    EXPECT_EQ(readAlreadyInstalledSets(root), Names());
    EXPECT_EQ(readInstalledBridgewayProducts(root), Names());

    // The names carry the .isa extension, and the record keeps them without it.
    updateAlreadyInstalledSets(root, {L"runtime_core.isa", L"runtime_extras.isa"}, env.logger);
    EXPECT_TRUE(isFolder(recordFolder()));
    EXPECT_EQ(readBytes(islDat()), "runtime_core\r\nruntime_extras\r\n");
    EXPECT_EQ(readAlreadyInstalledSets(root), (Names{L"runtime_core", L"runtime_extras"}));
    EXPECT_TRUE(env.logMessages().empty());
}

TEST_F(InstallSetRecordsTest, RuntimeLinesEmptyLinesAndRepeatsNameNoFurtherSet) {
    // Lines may end in CR LF, in LF alone, or in nothing at the end of the file. In isl.dat the
    // exact ending .runtime drops a line, while .Runtime does not; case and trailing blanks count
    // as part of a name. Byte E9 is read as Latin-1.
    writeRecords("core\r\nwin64.runtime\r\n\r\n.runtime\ncore\nCore\nextras \nwin64.Runtime\n\xE9t\xE9",
                 "prodA\r\n\r\nprodB.runtime\nprodA\nprodC");
    EXPECT_EQ(readAlreadyInstalledSets(root),
              (Names{L"core", L"Core", L"extras ", L"win64.Runtime", L"\u00E9t\u00E9"}));
    // The .runtime filter applies to sets only, so prodB.runtime remains a product.
    EXPECT_EQ(readInstalledBridgewayProducts(root), (Names{L"prodA", L"prodB.runtime", L"prodC"}));
}

TEST_F(InstallSetRecordsTest, UpdatesAppendBehindEarlierLinesInListOrder) {
    writeRecords("core\n", "");
    updateAlreadyInstalledSets(root, {L"zeta.isa", L"alpha.isa", L"ab", L".isa", L"\u00E9.isa"}, env.logger);
    // Shorter than the extension: written whole; exactly the extension: an empty line.
    EXPECT_EQ(readBytes(islDat()), "core\nzeta\r\nalpha\r\nab\r\n\r\n\xE9\r\n");
    // The empty line left by .isa is skipped on reading, so five names give four new sets beside
    // core.
    EXPECT_EQ(readAlreadyInstalledSets(root), (Names{L"ab", L"alpha", L"core", L"zeta", L"\u00E9"}));
}

TEST_F(InstallSetRecordsTest, AnUpdateAfterALastLineWithoutItsLineEndStartsANewLine) {
    writeRecords("core\r\nextras", "");
    updateAlreadyInstalledSets(root, {L"zeta.isa"}, env.logger);
    // A line end is written first because the file ended inside a line; otherwise extras and zeta
    // would merge into extraszeta. The test above, whose file ends in LF, gets no such extra line
    // end.
    EXPECT_EQ(readBytes(islDat()), "core\r\nextras\r\nzeta\r\n");
    EXPECT_EQ(readAlreadyInstalledSets(root), (Names{L"core", L"extras", L"zeta"}));
}

TEST_F(InstallSetRecordsTest, ANameBeyondLatinOneIsLeftOutAndLogged) {
    updateAlreadyInstalledSets(root, {L"one.isa", L"\u4E2D.isa", L"two.isa"}, env.logger);
    // U+4E2D has no Latin-1 byte. Only that name is dropped, and the ones before and after it are
    // still written.
    EXPECT_EQ(readBytes(islDat()), "one\r\ntwo\r\n");
    ASSERT_EQ(env.logMessages().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message.
    EXPECT_EQ(env.logMessages()[0].rfind("Did not record install set ", 0), 0u);
}

TEST_F(InstallSetRecordsTest, ARecordFolderThatCannotBeMadeIsLogged) {
    // A file at the root path makes it impossible to create the record folder below it. The update
    // must come back with a log entry, and reading must give an empty set.
    writeBytes(root, "a file in the root's place");
    updateAlreadyInstalledSets(root, {L"core.isa"}, env.logger);
    EXPECT_TRUE(env.logHas("Could not create folder"));
    EXPECT_EQ(readAlreadyInstalledSets(root), Names());
}

}  // namespace
