// Decodes the first xz stream of one open file into another, 512 bytes at a time.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "core/unique_handles.h"
#include "payload/xz_thread_budget.h"

// Returns 0 when the whole first stream was decoded and written, 1 otherwise. Takes over out (a
// file opened for writing) and closes it on every return; the caller closes in. When a write of
// out fails, writeError (when given) gets the system's text for it. A stream of several blocks
// is decoded by threads within budget (the machine's when not given). Uses program-wide
// buffers: never run two at once.
int decompressXzFile(std::FILE* in, tamrix::UniqueFile out, std::wstring* writeError = nullptr,
                     std::optional<XzThreadBudget> budget = std::nullopt);
