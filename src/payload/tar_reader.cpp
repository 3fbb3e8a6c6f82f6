// The ustar reader: one 512-byte block buffer for headers and data, unselected entries passed
// over with a relative seek.
#include "payload/tar_reader.h"

#include <cstdint>

#include "payload/tar_entry_writer.h"
#include "payload/tar_header.h"

namespace {

bool readBlock(std::FILE* archive, TarBlock block) {
    return std::fread(block, 1, tarBlockSize, archive) == tarBlockSize;
}

// Passes size bytes of entry data to the file that the writer created, and closes it. False on
// a short read or a failed write.
bool copyData(std::FILE* archive, TarEntryWriter& writer, std::uint64_t size, TarBlock block) {
    bool dataComplete = true;
    while (size > 0) {
        if (!readBlock(archive, block)) {
            dataComplete = false;
            break;
        }
        const std::size_t count = size < tarBlockSize ? static_cast<std::size_t>(size) : tarBlockSize;
        if (!writer.writeData(block, count)) break;
        size -= count;
    }
    return writer.finishFile(dataComplete);
}

bool skipData(std::FILE* archive, std::uint64_t size) {
    if (size == 0) return true;
    const std::uint64_t padded = (size + tarBlockSize - 1) / tarBlockSize * tarBlockSize;
    return _fseeki64(archive, static_cast<std::int64_t>(padded), SEEK_CUR) == 0;
}

}  // namespace

int untar(std::FILE* archive, const wchar_t* destDir, const wchar_t* const* names, int nameCount,
          TXLogger::Logger* logger) {
    TarEntryWriter writer(destDir, names, nameCount, logger);
    if (!writer.destinationLeavesRoom()) return 1;
    TarHeaderReader headers;
    TarEntry entry;
    TarBlock block;
    for (;;) {
        if (!readBlock(archive, block)) return 1;
        const TarHeaderStatus status = headers.read(block, entry);
        if (status == TarHeaderStatus::end) return 0;
        if (status == TarHeaderStatus::badChecksum) return 1;
        if (!writer.staysInDestination(entry)) return 1;
        // The data must fit a seek: a larger size cannot come from a real stream.
        if (entry.size > static_cast<std::uint64_t>(INT64_MAX) - tarBlockSize) return 1;

        const TarEntryOutcome outcome = writer.make(entry);
        if (outcome == TarEntryOutcome::failed) return 1;
        if (outcome == TarEntryOutcome::fileCreated) {
            if (!copyData(archive, writer, entry.size, block)) return 1;
        } else if (!skipData(archive, entry.dataSize())) {
            return 1;
        }
    }
}
