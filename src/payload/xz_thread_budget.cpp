// The decoder's share of the machine: its cores and a part of its memory.
#include "payload/xz_thread_budget.h"

#include <windows.h>

#include <algorithm>

namespace {

// Decoding an archive of the usual block size (24 MiB) needs about 50 MiB a thread, and the
// budget below feeds about ten: more threads would only wait for memory.
constexpr std::uint32_t maxThreads = 16;
// An install runs beside the user's other programs: the decoder takes at most a quarter of the
// physical memory, and no more than 512 MiB, past which more threads gain little.
constexpr std::uint64_t maxMemoryBytes = 512ull << 20;

std::uint32_t activeCores() {
    const DWORD cores = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return cores == 0 ? 1 : cores;
}

// 0 when the system does not say; the decoder then runs one block at a time.
std::uint64_t physicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace

XzThreadBudget machineXzThreadBudget() {
    return {std::min(activeCores(), maxThreads), std::min(physicalMemory() / 4, maxMemoryBytes)};
}
