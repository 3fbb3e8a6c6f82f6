// Whether an xz stream is made of several blocks that a threaded decoder can share out.
#pragma once

#include <cstdio>

// Reads the stream header and the first block's header at in's position and the byte after
// that block, then puts the position back. True only when that first block's header gives its
// size and another block follows it; false for one block, a block of unknown size, and anything
// that cannot be read.
bool xzStreamHasSeveralBlocks(std::FILE* in);
