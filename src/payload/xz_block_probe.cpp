// Reads the head of an xz stream: its header, its first block's header, the byte after the block.
#include "payload/xz_block_probe.h"

#include <lzma.h>

#include <cstdint>

#include "core/unique_handles.h"

namespace {

bool readExactly(std::FILE* in, std::uint8_t* to, std::size_t size) { return std::fread(to, 1, size, in) == size; }

}  // namespace

bool xzStreamHasSeveralBlocks(std::FILE* in) {
    const std::int64_t start = _ftelli64(in);
    if (start < 0) return false;
    const tamrix::ScopeExit rewind([&] { _fseeki64(in, start, SEEK_SET); });

    std::uint8_t streamHeader[LZMA_STREAM_HEADER_SIZE];
    lzma_stream_flags flags;
    if (!readExactly(in, streamHeader, sizeof streamHeader) ||
        lzma_stream_header_decode(&flags, streamHeader) != LZMA_OK)
        return false;

    std::uint8_t blockHeader[LZMA_BLOCK_HEADER_SIZE_MAX];
    // A zero where a block header would start is the index: the stream holds no block at all.
    if (!readExactly(in, blockHeader, 1) || blockHeader[0] == 0) return false;
    lzma_filter filters[LZMA_FILTERS_MAX + 1];
    lzma_block block{};
    block.check = flags.check;
    block.filters = filters;
    block.header_size = lzma_block_header_size_decode(blockHeader[0]);
    if (!readExactly(in, blockHeader + 1, block.header_size - 1) ||
        lzma_block_header_decode(&block, nullptr, blockHeader) != LZMA_OK)
        return false;
    lzma_filters_free(filters, nullptr);

    // Header, data, padding and check; unknown when the header leaves the size out.
    const lzma_vli blockSize = lzma_block_total_size(&block);
    if (blockSize == 0 || blockSize == LZMA_VLI_UNKNOWN ||
        blockSize > static_cast<lzma_vli>(INT64_MAX - LZMA_STREAM_HEADER_SIZE - start))
        return false;
    if (_fseeki64(in, start + LZMA_STREAM_HEADER_SIZE + static_cast<std::int64_t>(blockSize), SEEK_SET) != 0)
        return false;
    const int next = std::fgetc(in);
    return next != EOF && next != 0;
}
