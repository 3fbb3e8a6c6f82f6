// The marker search over the first 10 MiB of the launcher's file.
#include "payload/payload_locator.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "payload/payload_marker.h"

namespace {

constexpr std::size_t markerSize = payloadMarker.size();
constexpr std::size_t wordSize = 8;
constexpr std::size_t searchBlockSize = 0x40000;

// Reading the stored bytes through volatile keeps the compiler from folding the clear marker
// into the image, where the search would find it.
std::array<unsigned char, markerSize> clearMarker() {
    std::array<unsigned char, markerSize> marker;
    const volatile unsigned char* stored = payloadMarker.data();
    for (std::size_t i = 0; i < markerSize; ++i) marker[i] = stored[i] ^ payloadMarkerMask;
    return marker;
}

}  // namespace

PayloadLocation findPayload(std::FILE* file) {
    if (_fseeki64(file, 0, SEEK_END) != 0) return {};
    const std::int64_t fileSize = _ftelli64(file);
    if (fileSize < 0 || _fseeki64(file, 0, SEEK_SET) != 0) return {};

    const std::size_t n = static_cast<std::size_t>(std::min(fileSize, payloadSearchWindow));
    if (n <= markerSize) return {};

    // Block by block, each block starting with the last bytes of the one before, so that a
    // marker across a block boundary is found; a few megabytes of fresh memory cost more
    // than the search itself.
    const auto marker = clearMarker();
    const std::boyer_moore_horspool_searcher searcher(marker.begin(), marker.end());
    std::vector<unsigned char> block(searchBlockSize);
    std::uint64_t blockStart = 0;
    std::size_t kept = 0;
    std::size_t left = n;
    std::uint64_t position = 0;
    bool found = false;
    while (left > 0) {
        const std::size_t wanted = std::min(searchBlockSize - kept, left);
        const std::size_t got = std::fread(block.data() + kept, 1, wanted, file);
        left -= got;
        const std::size_t filled = kept + got;
        const auto end = block.begin() + static_cast<std::ptrdiff_t>(filled);
        const auto match = std::search(block.begin(), end, searcher);
        if (match != end) {
            position = blockStart + static_cast<std::uint64_t>(match - block.begin());
            found = true;
            break;
        }
        if (got < wanted) break;
        kept = std::min(markerSize - 1, filled);
        std::copy(end - static_cast<std::ptrdiff_t>(kept), end, block.begin());
        blockStart += filled - kept;
    }
    if (!found || position == 0) return {};

    unsigned char word[wordSize];
    if (_fseeki64(file, static_cast<std::int64_t>(position + markerSize), SEEK_SET) != 0) return {};
    // A file that ends inside the switch word cannot hold a payload.
    if (std::fread(word, 1, wordSize, file) != wordSize) return {};
    std::uint64_t value = 0;
    for (std::size_t i = wordSize; i-- > 0;) value = (value << 8) | word[i];
    return {position + markerSize + wordSize, value};
}

std::wstring siblingDatPath(const std::wstring& path) {
    const std::size_t dot = path.rfind(L'.');
    return (dot == std::wstring::npos ? path : path.substr(0, dot)) + L".dat";
}
