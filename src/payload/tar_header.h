// What one ustar header block says about its entry: its path, its kind and its size. Pure
// decoding, no file system, so that the format's rules read in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t tarBlockSize = 512;
using TarBlock = unsigned char[tarBlockSize];

// The longest entry path a header can hold: a full prefix field, the "/" after it and a full
// name field, at most one character per byte.
constexpr std::size_t maxTarEntryPathLength = 155 + 1 + 100;

enum class TarEntryType {
    file,     // every type flag that the others do not name, the regular file's among them
    folder,   // '5'
    special,  // hard and symbolic links, devices and FIFOs ('1', '2', '3', '4', '6')
};

struct TarEntry {
    // The prefix field, "/" when the prefix is not empty, and the name field, each decoded on
    // its own: as the header writes it, with any "./", "//" or trailing "/".
    std::wstring path;
    TarEntryType type = TarEntryType::file;
    // The size field, octal or base-256, whatever the type.
    std::uint64_t size = 0;

    // Reserved once, so that reading a stream into one entry allocates nothing per header.
    TarEntry() { path.reserve(maxTarEntryPathLength); }

    // The bytes of data that follow the header: a folder has none whatever its size field says,
    // so the next block is read as a header.
    std::uint64_t dataSize() const { return type == TarEntryType::folder ? 0 : size; }
};

enum class TarHeaderStatus {
    entry,        // the block is the header of the entry now read
    end,          // an all-zero block: the stream ends
    badChecksum,  // not a header the stream's writer made
};

class TarHeaderReader {
public:
    TarHeaderReader();

    // Reads the block into entry when it is a header; entry is left as it was otherwise.
    TarHeaderStatus read(const TarBlock block, TarEntry& entry);

private:
    // A field's bytes and their decoded form, kept from header to header so that decoding
    // allocates nothing per entry.
    std::string bytes_;
    std::wstring text_;
};
