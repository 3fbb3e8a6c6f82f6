// Decodes the first xz stream of one open file into another, 512 bytes at a time.
#pragma once

#include <cstdio>

#include "core/unique_handles.h"

// Returns 0 when the whole first stream was decoded and written, 1 otherwise. Takes over out
// and closes it; the caller closes in. Uses program-wide buffers: never run two at once.
int decompressXzFile(std::FILE* in, tamrix::UniqueStdioFile out);
