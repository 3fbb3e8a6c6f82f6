// The payload reader on launcher files built byte by byte: marker search, the ".dat" switch,
// selection and repeated extraction.
#include "payload/payload_handler.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/unique_handles.h"
#include "payload/payload_locator.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/reported_error.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/tree_listing.h"

using namespace testing_support;
using Tree = std::map<std::wstring, std::string>;

namespace {

const std::string image = "MZ" + std::string(4000, 'i');
const std::string payloadTar = tarFolder("docs/") + tarFile("docs/help.hpt", "help") + tarFile("version.info", "v1") +
                               tarFile("size", "sizes") + tarEnd();

std::wstring reportOf(std::wstring& path, const std::wstring& dest = {}, std::vector<const wchar_t*> names = {}) {
    // The report's clean-up runs before the stack unwinds: the payload must be closed by then.
    ThrowingErrorProvider errors;
    bool open = false;
    errors.atReport = [&] { open = isOpenSomewhere(path); };
    try {
        PayloadHandler reader(path, errors);
        if (!dest.empty()) reader.extractFiles(dest, names);
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.details, L"");
        EXPECT_FALSE(open) << "the payload was still open at the report: " << narrow(e.message);
        return e.message;
    }
    return L"no report";
}

PayloadLocation locate(const std::string& bytes) {
    TempDir dir;
    writeBytes(dir / L"file", bytes);
    const tamrix::UniqueStdioFile file(_wfopen((dir / L"file").c_str(), L"rb"));
    return findPayload(file.get());
}

}  // namespace

TEST(PayloadHandler, ExtractsSelectedOrAllEntriesBehindTheMarker) {
    TempDir dir;
    std::wstring path = dir / L"app.exe";
    writeBytes(path, launcherWithPayload(image, 0, payloadTar));
    ThrowingErrorProvider errors;
    PayloadHandler reader(path, errors);
    EXPECT_EQ(payloadOffset, image.size() + 24);
    EXPECT_FALSE(reader.separateFile);

    CreateDirectoryW((dir / L"some").c_str(), nullptr);
    reader.extractFiles(dir / L"some", {L"version.info", L"help.hpt"});
    EXPECT_EQ(listTree(dir / L"some"), (Tree{{L"docs\\", ""}, {L"docs\\help.hpt", "help"}, {L"version.info", "v1"}}));

    // Each extraction starts again at the first header.
    CreateDirectoryW((dir / L"all").c_str(), nullptr);
    reader.extractFiles(dir / L"all", {});
    reader.extractFiles(dir / L"all", {});
    EXPECT_EQ(listTree(dir / L"all"),
              (Tree{{L"docs\\", ""}, {L"docs\\help.hpt", "help"}, {L"version.info", "v1"}, {L"size", "sizes"}}));
    EXPECT_EQ(path, dir / L"app.exe");
}

TEST(PayloadHandler, DestinationHoldingANameSelectsEveryEntry) {
    TempDir dir;
    std::wstring path = dir / L"app.exe";
    writeBytes(path, launcherWithPayload(image, 0, payloadTar));
    ThrowingErrorProvider errors;
    PayloadHandler reader(path, errors);
    CreateDirectoryW((dir / L"size").c_str(), nullptr);
    reader.extractFiles(dir / L"size", {L"size"});
    EXPECT_EQ(listTree(dir / L"size").size(), 4u);
}

TEST(PayloadHandler, SwitchWordMovesTheStreamIntoTheDatFile) {
    TempDir dir;
    std::wstring path = dir / L"app.exe";
    // The launcher's own file ends after the word: nothing behind it is read.
    writeBytes(path, launcherWithPayload(image, separatePayloadWord, ""));
    writeBytes(dir / L"app.dat", payloadTar);
    ThrowingErrorProvider errors;
    {
        PayloadHandler reader(path, errors);
        EXPECT_TRUE(reader.separateFile);
        EXPECT_EQ(path, dir / L"app.dat");
        CreateDirectoryW((dir / L"out").c_str(), nullptr);
        reader.extractFiles(dir / L"out", {L"version.info"});
        EXPECT_EQ(listTree(dir / L"out"), (Tree{{L"docs\\", ""}, {L"version.info", "v1"}}));
    }

    // A broken stream in the ".dat" names that file.
    writeBytes(dir / L"app.dat", tarFile("version.info", "v1"));
    path = dir / L"app.exe";
    EXPECT_EQ(reportOf(path, dir / L"out", {L"version.info"}),
              L"Failed to extract from file " + dir / L"app.dat" + L" to " + dir / L"out" + L".");
}

TEST(PayloadHandler, SwitchWordWithoutReadableDatFileIsReported) {
    TempDir dir;
    std::wstring path = dir / L"app.exe";
    writeBytes(path, launcherWithPayload(image, separatePayloadWord, payloadTar));
    EXPECT_EQ(reportOf(path), L"Cannot open payload file " + dir / L"app.dat");
    EXPECT_EQ(path, dir / L"app.dat");

    // Something of that name that is no file: it exists but does not open.
    CreateDirectoryW((dir / L"app.dat").c_str(), nullptr);
    path = dir / L"app.exe";
    EXPECT_EQ(reportOf(path), L"Cannot open file " + dir / L"app.dat");
}

TEST(PayloadHandler, StreamWithoutEndBlockFailsAfterWritingTheEntries) {
    TempDir dir;
    std::wstring path = dir / L"app.exe";
    writeBytes(path, launcherWithPayload(image, 0, tarFile("version.info", "v1") + tarFile("other", "o")));
    CreateDirectoryW((dir / L"out").c_str(), nullptr);
    for (int run = 0; run < 2; ++run) {
        std::wstring p = path;
        EXPECT_EQ(reportOf(p, dir / L"out", {L"version.info"}),
                  L"Failed to extract from file " + path + L" to " + dir / L"out" + L".");
    }
    EXPECT_EQ(listTree(dir / L"out"), (Tree{{L"version.info", "v1"}}));
}

TEST(PayloadHandler, MissingFileAndMissingMarkerAreReported) {
    TempDir dir;
    std::wstring missing = dir / L"missing.exe";
    EXPECT_EQ(reportOf(missing), L"Cannot open file " + dir / L"missing.exe");

    // A marker beyond the first 10 MiB is not looked for.
    std::wstring path = dir / L"big.exe";
    writeBytes(path, launcherWithPayload(std::string(0xA00000, 'i'), 0, payloadTar));
    EXPECT_EQ(reportOf(path), L"Cannot find payload signature marker.");
}

TEST(PayloadLocator, MarkerPositionsAndShortFiles) {
    const std::string marker = clearPayloadMarker();
    const std::string word(8, '\0');
    EXPECT_EQ(locate(launcherWithPayload("x", 0x1122334455667788ull, "")).dataOffset, 25u);
    EXPECT_EQ(locate(launcherWithPayload("x", 0x1122334455667788ull, "")).word, 0x1122334455667788ull);
    // The marker may end exactly at the end of the window; its word lies behind the window.
    const std::string atWindowEnd = std::string(0xA00000 - 16, 'i') + marker + word;
    EXPECT_EQ(locate(atWindowEnd).dataOffset, 0xA00000u + 8);
    EXPECT_EQ(locate(std::string(0xA00000 - 15, 'i') + marker + word).dataOffset, 0u);
    // Across the boundary of the search's 256 KiB blocks, and wholly in the second block.
    EXPECT_EQ(locate(std::string(0x40000 - 7, 'i') + marker + word).dataOffset, 0x40000u - 7 + 24);
    EXPECT_EQ(locate(std::string(0x40000 + 3, 'i') + marker + word).dataOffset, 0x40000u + 3 + 24);
    // The first marker counts.
    EXPECT_EQ(locate("ab" + marker + word + marker + word).dataOffset, 2u + 24);

    EXPECT_EQ(locate(marker + word + "rest").dataOffset, 0u);  // at offset 0: no marker
    EXPECT_EQ(locate(marker).dataOffset, 0u);
    EXPECT_EQ(locate(marker.substr(0, 10)).dataOffset, 0u);
    EXPECT_EQ(locate("").dataOffset, 0u);
    EXPECT_EQ(locate("x" + marker + "1234567").dataOffset, 0u);  // the word is cut off
    EXPECT_EQ(locate("x" + marker + "1234567").word, 0u);
}

TEST(PayloadLocator, SiblingDatPathCutsAtTheLastDotAnywhere) {
    EXPECT_EQ(siblingDatPath(L"C:\\apps\\app.exe"), L"C:\\apps\\app.dat");
    EXPECT_EQ(siblingDatPath(L"C:\\apps\\build.2\\launcher"), L"C:\\apps\\build.dat");
    EXPECT_EQ(siblingDatPath(L"C:\\apps\\launcher"), L"C:\\apps\\launcher.dat");
    EXPECT_EQ(siblingDatPath(L"a.b.exe"), L"a.b.dat");
}

TEST(PayloadLocator, TestProgramImageHoldsNoClearMarker) {
    // The stored marker is masked; a compiler that folded the unmasking would put the clear
    // marker into every image and the search would find it there.
    const tamrix::UniqueStdioFile file(_wfopen(thisProgramPath().c_str(), L"rb"));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(findPayload(file.get()).dataOffset, 0u);
}
