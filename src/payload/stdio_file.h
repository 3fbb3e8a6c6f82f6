// Owner for a C file stream, so that no early return or thrown exit code leaks one.
#pragma once

#include <cstdio>
#include <memory>

namespace tamrix {

struct StdioFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueStdioFile = std::unique_ptr<std::FILE, StdioFileCloser>;

}  // namespace tamrix
