// How many threads, and how much memory for them, the xz decoder may take on this machine.
#pragma once

#include <cstdint>

struct XzThreadBudget {
    std::uint32_t threads;
    std::uint64_t memoryBytes;  // the threads' buffers and dictionaries together
};

// One thread per active core, at most 16; a quarter of the physical memory, at most 512 MiB.
XzThreadBudget machineXzThreadBudget();
