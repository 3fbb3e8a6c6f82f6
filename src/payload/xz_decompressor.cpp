// The xz decoding loop over liblzma: the first stream only, LZMA2 with or without the ARM filter,
// checks none, CRC32 and CRC64, dictionaries up to 128 MiB; several blocks decoded by threads.
#include "payload/xz_decompressor.h"

#include <fcntl.h>
#include <io.h>
#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/system_error_text.h"
#include "payload/file_writer.h"
#include "payload/xz_block_probe.h"

namespace {

constexpr std::size_t bufferSize = 512;
// The decoder counts its own state on top of the dictionary: this passes a 128 MiB dictionary
// and refuses the next size an LZMA2 header can name (192 MiB).
constexpr std::uint64_t decoderMemoryLimit = (128ull << 20) + (1ull << 20);

// The ".tar" is written in larger pieces: fewer system calls where the data comes in 512 bytes.
constexpr std::size_t writeBufferSize = 1 << 20;

unsigned char inputBuffer[bufferSize];
unsigned char outputBuffer[bufferSize];

// The decoder's allocations, freed by lzma_end; the stream itself lives on the caller's stack.
using UniqueDecoder = tamrix::UniqueResource<tamrix::ClosedBy<lzma_stream*, lzma_end>>;

// Without TELL_UNSUPPORTED_CHECK the decoder would skip a check it cannot verify (SHA-256).
lzma_ret startSingleThreaded(lzma_stream& stream) {
    return lzma_stream_decoder(&stream, decoderMemoryLimit, LZMA_TELL_UNSUPPORTED_CHECK);
}

// The threaded decoder caps its threads' budget at memlimit_stop when it starts, and later
// compares only memlimit_stop with each block's filter chain before that block is allocated:
// lowering memlimit_stop once it runs keeps the threads' budget and refuses every block that the
// single-threaded decoder refuses, the same way.
lzma_ret startThreaded(lzma_stream& stream, const XzThreadBudget& budget) {
    lzma_mt options{};
    options.flags = LZMA_TELL_UNSUPPORTED_CHECK;
    options.threads = std::max<std::uint32_t>(budget.threads, 1);
    options.memlimit_threading = budget.memoryBytes;
    options.memlimit_stop = std::max(budget.memoryBytes, decoderMemoryLimit);
    const lzma_ret started = lzma_stream_decoder_mt(&stream, &options);
    return started == LZMA_OK ? lzma_memlimit_set(&stream, decoderMemoryLimit) : started;
}

}  // namespace

int decompressXzFile(std::FILE* in, tamrix::UniqueFile out, std::wstring* writeError,
                     std::optional<XzThreadBudget> budget) {
    _setmode(_fileno(in), _O_BINARY);
    const std::unique_ptr<char[]> writeBuffer(new char[writeBufferSize]);
    FileWriter tar(std::move(out), writeBuffer.get(), writeBufferSize);
    // Told right away: the system's error of the write, not what closing makes of it.
    const auto writeFailed = [&] {
        if (writeError) *writeError = systemErrorText(tar.error());
        tar.finish();
        return 1;
    };

    lzma_stream stream = LZMA_STREAM_INIT;
    const UniqueDecoder decoder(&stream);
    // One block is decoded as it comes, without the threads' buffers.
    const lzma_ret started = xzStreamHasSeveralBlocks(in)
                                 ? startThreaded(stream, budget ? *budget : machineXzThreadBudget())
                                 : startSingleThreaded(stream);
    if (started != LZMA_OK) return 1;

    stream.next_in = inputBuffer;
    stream.avail_in = 0;
    stream.next_out = outputBuffer;
    stream.avail_out = bufferSize;
    lzma_ret result;
    for (;;) {
        if (stream.avail_in == 0) {
            stream.next_in = inputBuffer;
            stream.avail_in = std::fread(inputBuffer, 1, bufferSize, in);
        }
        // Input that ends before the stream does makes no progress; the second such run gives
        // LZMA_BUF_ERROR and ends the loop.
        result = lzma_code(&stream, LZMA_RUN);
        if (stream.avail_out == 0) {
            if (!tar.write(outputBuffer, bufferSize)) return writeFailed();
            stream.next_out = outputBuffer;
            stream.avail_out = bufferSize;
        }
        if (result != LZMA_OK) break;
    }

    if (!tar.write(outputBuffer, bufferSize - stream.avail_out) || !tar.finish()) return writeFailed();
    return result == LZMA_STREAM_END ? 0 : 1;
}
