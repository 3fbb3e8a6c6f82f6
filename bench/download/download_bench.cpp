// Download benchmark program: one archive through the launcher's own loop (probe, curl.exe from
// the system folder, SHA-256 check), timed inside the process. bench/download/run_bench.py runs it.
//
//   download_bench BASE_URL VERSION NAME DEST_FOLDER SIZE DIGEST
//   download_bench sha FILE         (the checksum step alone)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "core/logger.h"
#include "core/setup_env.h"
#include "runtime/download/file_sha256.h"
#include "runtime/runtime_family.h"

namespace {

class ExitingErrors : public KwErrorProvider {
public:
    [[noreturn]] void reportError(const std::wstring& message, const std::wstring&) override {
        std::fwprintf(stderr, L"error: %ls\n", message.c_str());
        std::exit(1);
    }
};

// The probe and the loop for one archive, with the server given on the command line.
class BenchRuntime : public DownloadRuntime {
public:
    BenchRuntime(const SetupEnv& env, const std::wstring& serverUrl) : DownloadRuntime(env, RuntimeInfo{}) {
        baseUrlSetting = serverUrl;
    }
    using DownloadRuntime::downloadArchive;
    using DownloadRuntime::isServerAlive;
};

double elapsedMs(const LARGE_INTEGER& start) {
    LARGE_INTEGER frequency, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&end);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    LARGE_INTEGER start;
    if (argc == 3 && std::wstring(argv[1]) == L"sha") {
        QueryPerformanceCounter(&start);
        const std::wstring digest = fileSha256(argv[2]);
        std::printf("ms=%.1f digest=%ls\n", elapsedMs(start), digest.c_str());
        return digest.empty() ? 1 : 0;
    }
    if (argc != 7) {
        std::fwprintf(stderr, L"usage: download_bench BASE_URL VERSION NAME DEST_FOLDER SIZE DIGEST\n");
        return 2;
    }
    const std::wstring baseUrl = argv[1], version = argv[2], name = argv[3], destination = argv[4];
    const std::int64_t size = _wtoi64(argv[5]);
    ExitingErrors errors;
    TXLogger::Logger logger(destination + L"\\download_bench.log");
    SetupEnv env;
    env.appFolder = destination;
    env.logger = &logger;
    env.errors = &errors;
    BenchRuntime runtime(env, baseUrl);
    runtime.sizes[name] = size;
    runtime.checksums[name] = argv[6];

    QueryPerformanceCounter(&start);
    const std::wstring versionUrl = baseUrl + version + L"/";
    runtime.isServerAlive(versionUrl);
    runtime.downloadArchive(versionUrl, name, destination);
    std::printf("ms=%.1f\n", elapsedMs(start));
    return 0;
}
