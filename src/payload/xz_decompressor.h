// Decodes the first xz stream of one open file into another, 512 bytes at a time.
#pragma once

#include <cstdio>
#include <string>

#include "core/unique_handles.h"

// Returns 0 when the whole first stream was decoded and written, 1 otherwise. Takes over out
// and closes it on every return; the caller closes in. When a write, the flush or the close of
// out fails, writeError (when given) gets the system's text (fileStreamErrorText). Uses
// program-wide buffers: never run two at once.
int decompressXzFile(std::FILE* in, tamrix::UniqueStdioFile out, std::wstring* writeError = nullptr);
