// A real Windows program packed by tools/pack-launcher finds and extracts its payload, behind
// its image and in its ".dat" file; unpacked, its image holds no marker the search would find.
#include <gtest/gtest.h>

#include <string>

#include "support/file_io.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tree_listing.h"

using namespace testing_support;
using Tree = std::map<std::wstring, std::string>;

namespace {

unsigned long runProbe(const std::wstring& program, const std::wstring& dest, const std::wstring& names) {
    return runProcess(L"\"" + programBesideTests(program) + L"\" \"" + dest + L"\" " + names).exitCode;
}

}  // namespace

TEST(PackedLauncher, ExtractsFromBehindItsImageAndFromItsDatFile) {
    for (const wchar_t* program : {L"packed_probe.exe", L"packed_probe_dat.exe"}) {
        TempDir dir;
        EXPECT_EQ(runProbe(program, dir.path(), L"version.info help.hpt"), 0u);
        EXPECT_EQ(listTree(dir.path()), (Tree{{L"docs\\", ""}, {L"docs\\help.hpt", "help text\n"}, {L"version.info", "12\n"}}))
            << program;
        TempDir all;
        EXPECT_EQ(runProbe(program, all.path(), L""), 0u);
        EXPECT_EQ(listTree(all.path()).size(), 4u);
    }
}

TEST(PackedLauncher, ProgramWithoutPayloadFindsNoMarkerInItsImage) {
    TempDir dir;
    EXPECT_EQ(runProbe(L"payload_probe.exe", dir.path(), L""), 3u);
    EXPECT_EQ(readBytes(dir / L"report.txt"), "Cannot find payload signature marker.");
}
