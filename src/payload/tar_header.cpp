// Decodes a ustar header block: the layout's offsets, the octal and base-256 numbers, the
// checksum and the two name fields.
#include "payload/tar_header.h"

#include "core/text_conversion.h"

namespace {

constexpr std::size_t nameOffset = 0;
constexpr std::size_t nameWidth = 100;
constexpr std::size_t sizeOffset = 124;
constexpr std::size_t sizeWidth = 12;
constexpr std::size_t checksumOffset = 148;
constexpr std::size_t checksumWidth = 8;
constexpr std::size_t typeFlagOffset = 156;
constexpr std::size_t prefixOffset = 345;
constexpr std::size_t prefixWidth = 155;

static_assert(maxTarEntryPathLength == prefixWidth + 1 + nameWidth);

std::uint64_t parseOctal(const unsigned char* field, std::size_t width) {
    std::size_t i = 0;
    while (i < width && (field[i] < '0' || field[i] > '7')) ++i;
    std::uint64_t value = 0;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) value = value * 8 + (field[i] - '0');
    return value;
}

bool isZeroBlock(const TarBlock block) {
    for (std::size_t i = 0; i < tarBlockSize; ++i)
        if (block[i] != 0) return false;
    return true;
}

bool checksumMatches(const TarBlock header) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < tarBlockSize; ++i) {
        const bool inChecksumField = i >= checksumOffset && i < checksumOffset + checksumWidth;
        sum += inChecksumField ? 0x20u : header[i];
    }
    return sum == static_cast<std::uint32_t>(parseOctal(header + checksumOffset, checksumWidth));
}

std::uint64_t entrySize(const TarBlock header) {
    if (header[sizeOffset] == 0x80) {
        std::uint64_t size = 0;
        for (std::size_t i = 128; i < 136; ++i) size = (size << 8) | header[i];
        return size;
    }
    return parseOctal(header + sizeOffset, sizeWidth);
}

TarEntryType entryType(unsigned char flag) {
    switch (flag) {
        case '5':
            return TarEntryType::folder;
        case '1':
        case '2':
        case '3':
        case '4':
        case '6':
            return TarEntryType::special;
        default:
            return TarEntryType::file;
    }
}

// Appends a header field's bytes up to its first zero: decoded when they are well-formed UTF-8
// (as the packer writes names), otherwise one character per byte (0x80-0xFF as U+0080-U+00FF),
// so that a name that another tar program wrote in a single-byte code page still names a file,
// a Latin-1 one exactly. Returns the byte count.
std::size_t appendField(std::wstring& path, const unsigned char* field, std::size_t width, std::string& bytes,
                        std::wstring& text) {
    std::size_t count = 0;
    while (count < width && field[count] != 0) ++count;
    bytes.assign(reinterpret_cast<const char*>(field), count);
    if (fromUtf8Strict(bytes, text)) {
        path += text;
    } else {
        for (std::size_t i = 0; i < count; ++i) path.push_back(static_cast<wchar_t>(field[i]));
    }
    return count;
}

}  // namespace

TarHeaderReader::TarHeaderReader() {
    bytes_.reserve(prefixWidth);
    text_.reserve(prefixWidth);
}

TarHeaderStatus TarHeaderReader::read(const TarBlock block, TarEntry& entry) {
    if (isZeroBlock(block)) return TarHeaderStatus::end;
    if (!checksumMatches(block)) return TarHeaderStatus::badChecksum;
    entry.path.clear();
    if (appendField(entry.path, block + prefixOffset, prefixWidth, bytes_, text_) > 0) entry.path += L'/';
    appendField(entry.path, block + nameOffset, nameWidth, bytes_, text_);
    entry.type = entryType(block[typeFlagOffset]);
    entry.size = entrySize(block);
    return TarHeaderStatus::entry;
}
