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
    std::vector<unsigned char> window(n, 0);
    std::fread(window.data(), 1, n, file);

    const auto marker = clearMarker();
    const auto match = std::search(window.begin(), window.end(),
                                   std::boyer_moore_horspool_searcher(marker.begin(), marker.end()));
    if (match == window.end() || match == window.begin()) return {};
    const std::uint64_t position = static_cast<std::uint64_t>(match - window.begin());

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
