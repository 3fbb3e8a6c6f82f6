/*
 * Assembles ustar archives and launcher files in memory, as plain byte strings. makeTarStream
 * passes each entry to tarFolder or tarFile, which both take their header block from tarHeader,
 * and closes the stream with two tarEnd blocks. launcherWithPayload joins an image, the unmasked
 * marker, the switch word and the remaining bytes. No state is kept between calls.
 */
#include "support/tar_builder.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "payload/payload_marker.h"

namespace testing_support {

namespace {

// Writes width - 1 octal digits, padded with zeros, then a NUL: 0644 in width 8 becomes "0000644".
// The value must fit in width - 1 digits, because just that many characters are copied.
void putOctal(std::string& block, std::size_t offset, std::size_t width, std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(value));
    std::memcpy(&block[offset], text, width - 1);
    block[offset + width - 1] = '\0';
}

}  // namespace

std::string tarHeader(const std::string& name, std::uint64_t size, char type, const std::string& prefix,
                      bool base256Size) {
    std::string block(512, '\0');
    std::memcpy(&block[0], name.data(), std::min<std::size_t>(name.size(), 100));
    putOctal(block, 100, 8, 0644);
    putOctal(block, 108, 8, 0);
    putOctal(block, 116, 8, 0);
    if (base256Size) {
        block[124] = static_cast<char>(0x80);
        // The highest byte goes first: i = 0 shifts by 56, i = 7 by 0. Bytes 125..127 keep the
        // zeros of the fresh block.
        for (int i = 0; i < 8; ++i) block[128 + i] = static_cast<char>(size >> (8 * (7 - i)));
    } else {
        putOctal(block, 124, 12, size);
    }
    putOctal(block, 136, 12, 0);
    block[156] = type;
    // Six bytes, so the literal's closing NUL is copied as part of the magic; the version after it
    // has none.
    std::memcpy(&block[257], "ustar", 6);
    std::memcpy(&block[263], "00", 2);
    std::memcpy(&block[345], prefix.data(), std::min<std::size_t>(prefix.size(), 155));
    // The checksum counts its own field as eight blanks, so this must come after the other fields
    // are filled.
    std::memset(&block[148], ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : block) sum += c;
    // Width 7 gives six digits and a NUL, which leaves the blank at byte 155 in place.
    putOctal(block, 148, 7, sum);
    return block;
}

std::string tarFile(const std::string& name, const std::string& data) {
    std::string entry = tarHeader(name, data.size()) + data;
    // The outer modulo keeps full blocks unpadded: 512 bytes add 0, 513 add 511, and empty data
    // adds 0.
    entry.append((512 - data.size() % 512) % 512, '\0');
    return entry;
}

std::string tarFolder(const std::string& name) { return tarHeader(name, 0, '5'); }

std::string tarEnd() { return std::string(512, '\0'); }

std::string makeTarStream(const std::vector<TarEntry>& entries) {
    std::string stream;
    for (const TarEntry& entry : entries) {
        if (entry.name.size() > 100) throw std::runtime_error("tar entry name longer than 100 bytes: " + entry.name);
        const bool folder = !entry.name.empty() && entry.name.back() == '/';
        stream += folder ? tarFolder(entry.name) : tarFile(entry.name, entry.data);
    }
    return stream + tarEnd() + tarEnd();
}

std::string clearPayloadMarker() {
    std::string marker(payloadMarker.size(), '\0');
    // Reading through volatile keeps the compiler from working out the clear bytes in advance and
    // storing them in the program.
    const volatile unsigned char* stored = payloadMarker.data();
    for (std::size_t i = 0; i < marker.size(); ++i) marker[i] = static_cast<char>(stored[i] ^ payloadMarkerMask);
    return marker;
}

std::string launcherWithPayload(const std::string& image, std::uint64_t word, const std::string& tail) {
    std::string file = image + clearPayloadMarker();
    for (int i = 0; i < 8; ++i) file.push_back(static_cast<char>(word >> (8 * i)));
    return file + tail;
}

}  // namespace testing_support
