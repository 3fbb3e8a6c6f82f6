/*
 * Turns a list of entries into one ustar stream held in memory. For each entry makeTarStream
 * appends the block from header, then a file's data filled up with zeros to a block boundary, and
 * 1024 zero bytes at the end. A name over 100 bytes throws, so the caller gets no partial stream.
 */
#include "support/tar_writer.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {

constexpr std::size_t blockSize = 512;

// snprintf puts the closing NUL into the field's last byte, so the value must fit in width - 1
// octal digits.
void putOctal(char* field, std::size_t width, unsigned long long value) {
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1), value);
}

std::string header(const TarEntry& entry) {
    if (entry.name.size() > 100) throw std::runtime_error("tar entry name longer than 100 bytes: " + entry.name);
    const bool folder = !entry.name.empty() && entry.name.back() == '/';
    std::string block(blockSize, '\0');
    char* h = block.data();
    std::memcpy(h, entry.name.data(), entry.name.size());
    putOctal(h + 100, 8, folder ? 0755 : 0644);
    putOctal(h + 108, 8, 0);
    putOctal(h + 116, 8, 0);
    // A folder's data is not written to the stream, so its size must be 0; otherwise a reader
    // would skip over the following headers.
    putOctal(h + 124, 12, folder ? 0 : entry.data.size());
    putOctal(h + 136, 12, 0);
    h[156] = folder ? '5' : '0';
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    std::memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (const char c : block) sum += static_cast<unsigned char>(c);
    std::snprintf(h + 148, 7, "%06o", sum);
    // The sum's six digits and NUL end at byte 154; the field closes with a blank.
    h[155] = ' ';
    return block;
}

}  // namespace

std::string makeTarStream(const std::vector<TarEntry>& entries) {
    std::string stream;
    for (const TarEntry& entry : entries) {
        stream += header(entry);
        if (entry.name.empty() || entry.name.back() == '/') continue;
        stream += entry.data;
        stream.append((blockSize - entry.data.size() % blockSize) % blockSize, '\0');
    }
    stream.append(2 * blockSize, '\0');
    return stream;
}

}  // namespace testing_support
