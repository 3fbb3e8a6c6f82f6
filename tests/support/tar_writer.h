// Writing ustar streams in a test, for payloads whose content the test decides at run time
// (for example a launcher's sibling ".dat" file).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct TarEntry {
    std::string name;  // the path inside the stream, "/"-separated; a trailing "/" makes a folder
    std::string data;
};

// The entries in order, each padded to 512-byte blocks, then two zero blocks.
std::string makeTarStream(const std::vector<TarEntry>& entries);

}  // namespace testing_support
