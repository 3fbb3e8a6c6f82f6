// Builds ustar streams and launcher files with a payload byte by byte, for the tests that feed
// the payload reader, the launch and the install paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// One 512-byte header block with a correct checksum. base256Size writes 0x80, then the size
// big-endian in bytes 128..135.
std::string tarHeader(const std::string& name, std::uint64_t size, char type = '0', const std::string& prefix = "",
                      bool base256Size = false);
// A regular-file entry: header and data padded to whole blocks.
std::string tarFile(const std::string& name, const std::string& data);
std::string tarFolder(const std::string& name);
// The end of a stream: one zero block.
std::string tarEnd();

struct TarEntry {
    std::string name;  // the path inside the stream, "/"-separated; a trailing "/" makes a folder
    std::string data;
};

// A whole stream: the entries in order, then two zero blocks. Throws on a name longer than
// 100 bytes, which a plain header cannot hold.
std::string makeTarStream(const std::vector<TarEntry>& entries);

// The payload marker in clear, computed at run time so that no test image holds it.
std::string clearPayloadMarker();
// image, the marker, the switch word (little-endian) and the rest.
std::string launcherWithPayload(const std::string& image, std::uint64_t word, const std::string& tail);

}  // namespace testing_support
