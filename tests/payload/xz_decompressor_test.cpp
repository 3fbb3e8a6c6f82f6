// The xz decoder on archives of one block and of several: which ones are shared out among
// threads, and the same bytes whatever the number of threads.
#include "payload/xz_decompressor.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/unique_handles.h"
#include "payload/xz_block_probe.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/text.h"

using namespace testing_support;

namespace {

std::wstring fixture(const std::wstring& name) { return programBesideTests(L"payload_fixtures") + L"\\" + name; }

tamrix::UniqueStdioFile openArchive(const std::wstring& name) {
    return tamrix::UniqueStdioFile(_wfopen(fixture(name).c_str(), L"rb"));
}

tamrix::UniqueFile openForWriting(const std::wstring& path) {
    return tamrix::UniqueFile(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

TEST(XzDecompressor, OnlyAStreamWhoseFirstBlockIsFollowedByAnotherCountsAsSeveralBlocks) {
    const struct {
        const wchar_t* archive;
        bool several;
    } cases[] = {
        {L"default.isa", false},         // one block, its header without sizes
        {L"sized_single.isa", false},    // one block whose header gives its size: the index follows
        {L"cut.isa", false},             // the file ends inside the only block
        {L"blocks_default.isa", true},
        {L"blocks_concat.isa", true},    // the first stream's blocks
        {L"blocks_dict256.isa", true},   // only the first block's header is read
        {L"blocks_cut-block.isa", true},
        {L"tree.tar", false},            // not an xz stream
    };
    for (const auto& c : cases) {
        const tamrix::UniqueStdioFile in = openArchive(c.archive);
        ASSERT_TRUE(in.valid()) << narrow(c.archive);
        ASSERT_EQ(std::fseek(in.get(), 0, SEEK_SET), 0);
        EXPECT_EQ(xzStreamHasSeveralBlocks(in.get()), c.several) << narrow(c.archive);
        EXPECT_EQ(std::ftell(in.get()), 0) << narrow(c.archive) << ": the position was not put back";
    }
}

TEST(XzDecompressor, SeveralBlocksGiveTheSameBytesWhateverTheThreads) {
    // The host's xz decodes the archives of one block and of several to these bytes.
    const std::string expected = readBytes(fixture(L"blocks_default.tar"));
    const struct {
        const wchar_t* archive;
        XzThreadBudget budget;
    } cases[] = {
        {L"blocks_default.isa", {1, 512ull << 20}},
        {L"blocks_default.isa", {4, 512ull << 20}},
        {L"blocks_default.isa", {4, 1}},            // no room for a thread's buffers: one block at a time
        {L"blocks_dict128.isa", {4, 512ull << 20}}, // a 128 MiB dictionary in the last block passes
        {L"blocks_concat.isa", {4, 512ull << 20}},  // the first stream only
    };
    for (const auto& c : cases) {
        const std::string label = narrow(c.archive) + ", " + std::to_string(c.budget.threads) + " threads";
        TempDir dir;
        const std::wstring out = dir / L"out.tar";
        const tamrix::UniqueStdioFile in = openArchive(c.archive);
        ASSERT_TRUE(in.valid()) << label;
        EXPECT_EQ(decompressXzFile(in.get(), openForWriting(out), nullptr, c.budget), 0) << label;
        EXPECT_TRUE(readBytes(out) == expected) << label;
    }
}
