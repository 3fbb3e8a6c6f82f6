// The Windows side of the payload benchmark. One measurement per run, one line of results:
//   payload_bench unpack SRC_DIR NAME DEST   isahandler::unpack of SRC_DIR\NAME into DEST
//   payload_bench extract PAYLOAD DEST NAME... PayloadHandler extraction of the named entries
//   payload_bench idle                       the same program doing nothing (memory baseline)
// Prints "ms=<elapsed> peak_ws_kib=<peak working set>".
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/logger.h"
#include "payload/archive_unpacker.h"
#include "payload/payload_handler.h"

namespace {

class FailOnReport : public KwErrorProvider {
public:
    [[noreturn]] void reportError(const std::wstring& message, const std::wstring&) override {
        std::fwprintf(stderr, L"report: %ls\n", message.c_str());
        ExitProcess(3);
    }
};

void printResult(double ms) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    std::printf("ms=%.1f peak_ws_kib=%llu\n", ms, static_cast<unsigned long long>(counters.PeakWorkingSetSize / 1024));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 1;
    const std::wstring mode = argv[1];
    FailOnReport errors;
    const auto start = std::chrono::steady_clock::now();
    if (mode == L"unpack" && argc == 5) {
        TXLogger::Logger logger;
        isahandler::unpack(argv[3], argv[2], argv[4], logger, errors);
    } else if (mode == L"extract" && argc >= 4) {
        std::wstring path = argv[2];
        PayloadHandler reader(path, errors);
        reader.extractFiles(argv[3], std::vector<const wchar_t*>(argv + 4, argv + argc));
    } else if (mode != L"idle") {
        return 1;
    }
    printResult(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
