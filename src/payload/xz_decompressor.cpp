// The xz decoding loop over liblzma: the first stream only, LZMA2 with or without the ARM filter,
// checks none, CRC32 and CRC64, dictionaries up to 128 MiB.
#include "payload/xz_decompressor.h"

#include <fcntl.h>
#include <io.h>
#include <lzma.h>

#include <cstdint>
#include <memory>

#include "core/system_error_text.h"
#include "payload/file_writer.h"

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

}  // namespace

int decompressXzFile(std::FILE* in, tamrix::UniqueFile out, std::wstring* writeError) {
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
    // Without TELL_UNSUPPORTED_CHECK the decoder would skip a check it cannot verify (SHA-256).
    if (lzma_stream_decoder(&stream, decoderMemoryLimit, LZMA_TELL_UNSUPPORTED_CHECK) != LZMA_OK) return 1;
    const UniqueDecoder decoder(&stream);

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
