// DownloadRuntime's probe and per-archive download loop, run with the system's real curl.exe
// against the HTTPS test server (some answers misbehave on purpose, as planned per file).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/unique_handles.h"
#include "runtime/download/curl_process.h"
#include "runtime/runtime_family.h"
#include "support/download_test_server.h"
#include "support/file_io.h"
#include "support/get_bound.h"
#include "support/process.h"
#include "support/reported_error.h"
#include "support/runtime_test_env.h"
#include "support/sha256_oracle.h"
#include "support/stand_in_records.h"
#include "support/text.h"

using namespace testing_support;

namespace {

std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::wstring upper(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The names in a folder, "." and ".." left out.
std::vector<std::wstring> folderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    tamrix::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find.get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

// The last write of a file or folder as the file system stamped it, in 100 ns; 0 when unknown.
ULONGLONG lastWriteStamp(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Measures, while a download runs, each pause after a wrong checksum: from the log's line
// about it to the deletion of the archive, as the file system stamped the log's last write
// and the archive folder's last change. A watcher that looks late therefore measures no
// shorter a pause; the next line or the next download comes only after the deletion.
class ChecksumPauseWatch {
public:
    ChecksumPauseWatch(std::wstring log, std::wstring archiveFolder)
        : log_(std::move(log)), folder_(std::move(archiveFolder)), thread_([this] { watch(); }) {}
    ~ChecksumPauseWatch() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The pauses measured so far, in milliseconds; read once the download has ended.
    std::vector<double> pausesMs() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return pauses_;
    }

private:
    static constexpr char line[] = "Checksum was not correct. Retrying to download file a.isa\r\n";

    void watch() {
        size_t measured = count(readBytes(log_), line);
        ULONGLONG logged = 0;
        while (!stop_) {
            const std::string text = readBytes(log_);
            if (logged == 0 && count(text, line) > measured && text.ends_with(line)) {
                // The stamp of the line's own write: the log did not change around the look at it.
                const ULONGLONG logStamp = lastWriteStamp(log_);
                if (readBytes(log_) == text) logged = logStamp;
            }
            if (logged != 0) {
                if (const ULONGLONG folderStamp = lastWriteStamp(folder_); folderStamp > logged) {
                    pauses_.push_back(static_cast<double>(folderStamp - logged) / 10000.0);
                    measured = count(text, line);
                    logged = 0;
                }
            }
            Sleep(1);
        }
    }

    std::wstring log_;
    std::wstring folder_;
    std::atomic<bool> stop_{false};
    std::vector<double> pauses_;
    std::thread thread_;
};

// The probe and the loop reached directly, talking to the test server instead of the server
// that the registry setting names.
class LoopRuntime : public DownloadRuntime {
public:
    LoopRuntime(const SetupEnv& env, const std::wstring& serverUrl) : DownloadRuntime(env, RuntimeInfo{}) {
        baseUrlSetting = serverUrl;
    }
    using DownloadRuntime::isServerAlive;
    void fetch(const std::wstring& versionUrl, const std::wstring& name, const std::wstring& destination,
               std::int64_t size, const std::wstring& digest) {
        sizes[name] = size;
        checksums[name] = digest;
        downloadArchive(versionUrl, name, destination);
    }
};

class DownloadLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        DownloadRuntime::serverChecked = false;
        CreateDirectoryW(destination.c_str(), nullptr);
    }

    // curl runs in the run's application folder.
    std::unique_ptr<LoopRuntime> runtime(const std::wstring& developmentHeader = {}, std::wstring serverUrl = {}) {
        SetupEnv env = run.env;
        env.developmentHeader = developmentHeader;
        return std::make_unique<LoopRuntime>(env, serverUrl.empty() ? server.baseUrl() : serverUrl);
    }
    std::wstring versionUrl() const { return server.baseUrl() + version + L"/"; }
    std::string logText() { return readBytes(run.logPath); }

    // Serves "size" for the probe and the archive; returns the archive's bytes.
    std::string serveArchive(size_t size, const std::string& plan = {}) {
        server.serve(version, L"size", "placeholder\n");
        std::string bytes = randomBytes(size, static_cast<unsigned>(size));
        server.serve(version, L"a.isa", bytes, plan);
        return bytes;
    }
    void download(const std::string& bytes, const std::wstring& digest, const std::wstring& header = {}) {
        const std::unique_ptr<LoopRuntime> loop = runtime(header);
        loop->isServerAlive(versionUrl());
        loop->fetch(versionUrl(), L"a.isa", destination, static_cast<std::int64_t>(bytes.size()), digest);
    }
    // The loop may fetch the current version's archive at most this many times while it lives.
    [[nodiscard]] std::unique_ptr<GetBound> allowGets(size_t most) const {
        return std::make_unique<GetBound>(server, version, most);
    }
    std::vector<ServedRequest> gets() const {
        std::vector<ServedRequest> result;
        for (const ServedRequest& r : server.requests(version))
            if (r.method == "GET") result.push_back(r);
        return result;
    }

    DownloadTestServer server;
    ScopedEnvironmentVariable caBundle{L"CURL_CA_BUNDLE", server.caBundle().c_str()};
    RuntimeTestEnv run;
    std::wstring destination = run.env.appFolder + L"\\archives";
    std::wstring version = uniqueVersion(L"9.1.");
};

TEST_F(DownloadLoopTest, CompleteDownloadProbesOnceAndSendsOnlyTheRuntimeHeader) {
    const auto bound = allowGets(1);
    const std::string bytes = serveArchive(300001);
    download(bytes, wide(sha256Hex(bytes)));
    runtime()->isServerAlive(versionUrl());

    EXPECT_EQ(readBytes(destination + L"\\a.isa"), bytes);
    EXPECT_TRUE(DownloadRuntime::serverChecked);
    const std::string log = logText();
    EXPECT_EQ(count(log, "Trying to connect to download server\r\n"), 1u);
    EXPECT_NE(log.find("Connection could be established.\r\n"), std::string::npos);
    EXPECT_NE(log.find("Download of file a.isa was successful\r\n"), std::string::npos);
    EXPECT_EQ(log.find("Partial file download"), std::string::npos);

    const std::vector<ServedRequest> requests = server.requests(version);
    ASSERT_EQ(requests.size(), 2u);
    const std::string folder = "/netinstall/download/" + narrow(version) + "/";
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[0].path, folder + "size");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, folder + "a.isa");
    for (const ServedRequest& r : requests) {
        EXPECT_EQ(r.header("X-Runtime"), "true");
        EXPECT_FALSE(r.hasHeader("X-Development"));
        EXPECT_FALSE(r.hasHeader("Range"));
    }
}

TEST_F(DownloadLoopTest, DevelopmentHeaderGoesWithEveryRequestWhenSet) {
    const auto bound = allowGets(1);
    const std::string bytes = serveArchive(5000);
    download(bytes, wide(sha256Hex(bytes)), L"branch-7");

    const std::vector<ServedRequest> requests = server.requests(version);
    ASSERT_EQ(requests.size(), 2u);
    for (const ServedRequest& r : requests) {
        EXPECT_EQ(r.header("X-Development"), "branch-7");
        EXPECT_EQ(r.header("X-Runtime"), "true");
    }
}

TEST_F(DownloadLoopTest, ResumesAfterTheServerDropsTheConnection) {
    const auto bound = allowGets(2);
    const std::string bytes = serveArchive(400000, "drop 100000\n");
    download(bytes, wide(sha256Hex(bytes)));

    EXPECT_EQ(readBytes(destination + L"\\a.isa"), bytes);
    const std::vector<ServedRequest> requests = gets();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hasHeader("Range"));
    EXPECT_EQ(requests[1].header("Range"), "bytes=100000-");
    const std::string log = logText();
    EXPECT_NE(log.find("Partial file download current size 100000 of total size 400000\r\n"), std::string::npos);
    // A dropped line ends curl with an error of its own; the loop only needs it to be one.
    const size_t exitLine = log.find("Download exit code was ");
    ASSERT_NE(exitLine, std::string::npos);
    EXPECT_NE(log.substr(exitLine + 23, 3), "0\r\n");
    EXPECT_NE(log.find("Downloaded parts of a.isa\r\n"), std::string::npos);
    EXPECT_NE(log.find("Download of file a.isa was successful\r\n"), std::string::npos);
}

TEST_F(DownloadLoopTest, OneStallIsRetriedAndASecondInARowEndsTheRun) {
    struct Case {
        const char* plan;
        bool completes;
        size_t gets;
        // Log entries for the case: stalls, runs that ended at 1000 and at 2000 bytes, curl's 18s.
        size_t stalls, at1000, at2000, code18;
    };
    const Case cases[] = {
        {"drop 1000\nstall\nok\n", true, 3, 1, 2, 0, 1},
        {"drop 1000\nstall\nstall\nok\n", false, 3, 1, 3, 0, 2},
        // Progress between two stalls: they are not in a row.
        {"drop 1000\nstall\ndrop 1000\nstall\nok\n", true, 5, 2, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        version = uniqueVersion(L"9.1.");
        DeleteFileW((destination + L"\\a.isa").c_str());
        const size_t logBefore = logText().size();
        const std::string bytes = serveArchive(200000, c.plan);
        try {
            const auto bound = allowGets(c.gets);
            download(bytes, wide(sha256Hex(bytes)));
            EXPECT_TRUE(c.completes) << "the second stall must end the run";
        } catch (const ReportedError& e) {
            EXPECT_FALSE(c.completes) << "the run ended: " << narrow(e.message);
            EXPECT_EQ(e.message, L"Download failed with exit code 18.");
        }
        const std::string kept = readBytes(destination + L"\\a.isa");
        EXPECT_TRUE(kept == (c.completes ? bytes : bytes.substr(0, 1000))) << "kept " << kept.size() << " bytes";
        EXPECT_EQ(gets().size(), c.gets);
        const std::string log = logText().substr(logBefore);
        EXPECT_EQ(count(log, "Download of a.isa did not progress, retrying once\r\n"), c.stalls);
        EXPECT_EQ(count(log, "Partial file download current size 1000 of total size 200000\r\n"), c.at1000);
        EXPECT_EQ(count(log, "Partial file download current size 2000 of total size 200000\r\n"), c.at2000);
        // The stalls are the server's answers: a run that never reached it ends with a code of its own.
        EXPECT_EQ(count(log, "Download exit code was 18\r\n"), c.code18);
    }
}

TEST_F(DownloadLoopTest, MissingArchiveEndsWithCode22AfterTheStallRule) {
    const auto bound = allowGets(3);
    serveArchive(100);
    const std::unique_ptr<LoopRuntime> loop = runtime();
    loop->isServerAlive(versionUrl());
    try {
        loop->fetch(versionUrl(), L"missing.isa", destination, 4096, L"00");
        FAIL() << "a 404 must end the run";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"Download failed with exit code 22.");
        EXPECT_EQ(e.details, L"");
    }
    EXPECT_EQ(gets().size(), 3u);
    const std::string log = logText();
    const size_t partial = log.find("Partial file download current size -1 of total size 4096\r\n");
    const size_t exit22 = log.find("Download exit code was 22\r\n", partial);
    const size_t parts = log.find("Downloaded parts of missing.isa\r\n", exit22);
    const size_t stall = log.find("Download of missing.isa did not progress, retrying once\r\n", parts);
    const size_t failed = log.find(
        "Download failed with exitcode 22.\r\n         HTTP page not retrieved.\r\n"
        "         Tried to connect to download server at " +
            narrow(server.baseUrl()) + ".\r\n",
        stall);
    EXPECT_NE(partial, std::string::npos);
    EXPECT_NE(exit22, std::string::npos);
    EXPECT_NE(parts, std::string::npos);
    EXPECT_NE(stall, std::string::npos);
    ASSERT_NE(failed, std::string::npos);
    // The entry (behind its 9-character time stamp) follows an empty log line: a time stamp alone.
    ASSERT_GE(failed, 21u);
    EXPECT_EQ(log[failed - 21], '\n');
    EXPECT_EQ(log.substr(failed - 12, 3), " \r\n");
    EXPECT_FALSE(exists(destination + L"\\missing.isa"));
}

TEST_F(DownloadLoopTest, ServerThatIsDownFailsTheProbe) {
    const std::wstring downUrl = server.downBaseUrl();
    try {
        runtime({}, downUrl)->isServerAlive(downUrl + version + L"/");
        FAIL() << "the probe must end the run";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"Could not connect to download server.");
    }
    EXPECT_FALSE(DownloadRuntime::serverChecked);
    const std::string log = logText();
    EXPECT_NE(log.find("Download failed with exitcode 7.\r\n         Failed to connect to host.\r\n"
                       "         Tried to connect to download server at " +
                       narrow(downUrl) + ".\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find("Connection could be established."), std::string::npos);
}

TEST_F(DownloadLoopTest, ChecksumThatNeverMatchesEndsTheRunAfterThreeDownloads) {
    // A digest in upper case is as wrong as any other.
    for (const bool upperCase : {false, true}) {
        SCOPED_TRACE(upperCase ? "upper-case digest" : "wrong digest");
        version = uniqueVersion(L"9.1.");
        DeleteFileW((destination + L"\\a.isa").c_str());
        DownloadRuntime::serverChecked = false;
        const auto bound = allowGets(3);
        const std::string bytes = serveArchive(70000);
        const std::wstring expected = upperCase ? upper(wide(sha256Hex(bytes))) : std::wstring(64, L'0');
        ChecksumPauseWatch watch(run.logPath, destination);
        try {
            download(bytes, expected);
            FAIL() << "the third wrong checksum must end the run";
        } catch (const ReportedError& e) {
            EXPECT_EQ(e.message, L"Download failed with exit code 0.");
        }
        // Two pauses of five seconds between the three downloads; the two stamps come from a
        // coarse clock, one tick (at most 10 ms) apart at worst.
        const std::vector<double> pauses = watch.pausesMs();
        ASSERT_EQ(pauses.size(), 2u);
        for (const double ms : pauses) EXPECT_GE(ms, 5000.0 - 10.0);
        const std::vector<ServedRequest> requests = gets();
        ASSERT_EQ(requests.size(), 3u);
        // The file was deleted before each new download: nothing is resumed.
        for (const ServedRequest& r : requests) EXPECT_FALSE(r.hasHeader("Range"));
    }
    const std::string log = logText();
    EXPECT_EQ(count(log, "Checksum was not correct. Retrying to download file a.isa\r\n"), 4u);
    EXPECT_EQ(count(log, "Download failed with exitcode 0.\r\n         Unhandled exit status.\r\n"), 2u);
}

TEST_F(DownloadLoopTest, FileAtItsSizeWithACurlErrorCountsWhenTheChecksumMatches) {
    const auto bound = allowGets(1);
    // The server promises more bytes than the file has: curl ends with 18 after the whole file.
    const std::string bytes = serveArchive(120000, "overlong 5\n");
    download(bytes, wide(sha256Hex(bytes)));

    EXPECT_EQ(readBytes(destination + L"\\a.isa"), bytes);
    EXPECT_EQ(gets().size(), 1u);
    const std::string log = logText();
    EXPECT_NE(log.find("Exit code from curl was 18 but checksum is correct.\r\n"), std::string::npos);
    EXPECT_NE(log.find("Download of file a.isa was successful\r\n"), std::string::npos);
}

TEST_F(DownloadLoopTest, EmptyFileEveryTimeCountsAStallAtTheFirstRunAndEndsTheRunAtTheSecond) {
    const auto bound = allowGets(2);
    // The recorded size starts at 0, so the first empty file already did not progress.
    server.serve(version, L"size", "placeholder\n");
    server.serve(version, L"a.isa", "");
    try {
        download(std::string(5000, 'e'), wide(sha256Hex(std::string(5000, 'e'))));
        FAIL() << "the second empty file must end the run";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"Download failed with exit code 0.");
    }
    EXPECT_EQ(gets().size(), 2u);
    EXPECT_TRUE(exists(destination + L"\\a.isa"));
    EXPECT_EQ(readBytes(destination + L"\\a.isa"), "");
    const std::string log = logText();
    EXPECT_EQ(count(log, "Partial file download current size 0 of total size 5000\r\n"), 2u);
    const size_t stall = log.find("Download of a.isa did not progress, retrying once\r\n");
    EXPECT_NE(stall, std::string::npos);
    EXPECT_NE(log.find("Download failed with exitcode 0.\r\n         Unhandled exit status.\r\n", stall),
              std::string::npos);
    EXPECT_EQ(log.find("Downloaded parts of a.isa"), std::string::npos);
}

TEST_F(DownloadLoopTest, FileLargerThanExpectedIsCompleteWhenTheDigestOfTheWholeFileMatches) {
    const auto bound = allowGets(1);
    // A loop that waited for the exact size, or cut the file to it, would never match this digest.
    const std::string bytes = serveArchive(9000);
    const std::unique_ptr<LoopRuntime> loop = runtime();
    loop->isServerAlive(versionUrl());
    loop->fetch(versionUrl(), L"a.isa", destination, 6000, wide(sha256Hex(bytes)));

    EXPECT_EQ(readBytes(destination + L"\\a.isa"), bytes);
    EXPECT_EQ(gets().size(), 1u);
    const std::string log = logText();
    EXPECT_EQ(log.find("Partial file download"), std::string::npos);
    EXPECT_EQ(log.find("Checksum was not correct."), std::string::npos);
    EXPECT_NE(log.find("Download of file a.isa was successful\r\n"), std::string::npos);
}

TEST_F(DownloadLoopTest, OptionsReachCurlUnchanged) {
    const auto bound = allowGets(2);
    // -L: both requests are redirected once; -R: the file takes the server's time; "-o NUL":
    // the probe writes no file; "#1": the archive lands under its own name.
    server.serve(version, L"size", "placeholder\n", "redirect\n");
    const std::string bytes = randomBytes(64000, 3);
    server.serve(version, L"a.isa", bytes, "redirect\n");
    const std::wstring served = server.versionFolder(version) + L"\\a.isa";
    FILETIME old{};
    SYSTEMTIME when{2001, 2, 0, 3, 4, 5, 6, 0};
    SystemTimeToFileTime(&when, &old);
    {
        tamrix::UniqueFile file(CreateFileW(served.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &old));
    }

    download(bytes, wide(sha256Hex(bytes)));

    const std::vector<ServedRequest> requests = server.requests(version);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "HEAD");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[3].method, "GET");
    EXPECT_EQ(readBytes(destination + L"\\a.isa"), bytes);
    FILETIME modified{};
    {
        tamrix::UniqueFile file(CreateFileW((destination + L"\\a.isa").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(GetFileTime(file.get(), nullptr, nullptr, &modified));
    }
    EXPECT_EQ(CompareFileTime(&modified, &old), 0);
    // NUL is the null device: the probe left no file in curl's working folder.
    EXPECT_EQ(folderEntries(run.env.appFolder), (std::vector<std::wstring>{L"archives"}));
    EXPECT_EQ(folderEntries(destination), (std::vector<std::wstring>{L"a.isa"}));
}

TEST_F(DownloadLoopTest, PlantedCurlBesideTheProgramNeverRuns) {
    const auto bound = allowGets(1);
    // A curl.exe in the program's folder and in the working folder, where the search path begins.
    const std::wstring planted = programBesideTests(L"download_planted_curl.exe");
    const std::vector<std::wstring> plants = {programBesideTests(L"curl.exe"), run.env.appFolder + L"\\curl.exe"};
    for (const std::wstring& path : plants) ASSERT_TRUE(CopyFileW(planted.c_str(), path.c_str(), FALSE));
    tamrix::ScopeExit unplant([&] {
        for (const std::wstring& path : plants) DeleteFileW(path.c_str());
    });
    ScopedEnvironmentVariable marker(L"TAMRIX_PLANTED_CURL_MARKER", (run.temp / L"planted.ran").c_str());

    const std::string bytes = serveArchive(30000);
    download(bytes, wide(sha256Hex(bytes)));

    EXPECT_EQ(readBytes(destination + L"\\a.isa"), bytes);
    EXPECT_FALSE(exists(run.temp / L"planted.ran"));
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(systemCurlPath(), std::wstring(system, n) + L"\\curl.exe");
}

TEST_F(DownloadLoopTest, CurlThatCannotBeStartedIsReported) {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    for (const std::wstring& program : {std::wstring(system, n) + L"\\no_such_curl.exe", std::wstring()}) {
        try {
            runCurlProgram(program, L"--version", run.env.appFolder, run.errors);
            FAIL() << "a curl that cannot start must end the run";
        } catch (const ReportedError& e) {
            EXPECT_EQ(e.message, L"FAILED starting subprocess curl.");
            EXPECT_EQ(e.details, L"");
        }
    }
}

// curl's own time limits, waited for in real time (30 s to connect, a minute without data): each
// case runs as a CTest entry of its own, so that the waits overlap.
class DownloadTimeLimitTest : public DownloadLoopTest {
protected:
    // Runs step and keeps how long it took in seconds, also when it ends the run.
    template <typename Step>
    void timed(Step step) {
        const ULONGLONG started = GetTickCount64();
        tamrix::ScopeExit measure([&] { seconds = static_cast<double>(GetTickCount64() - started) / 1000.0; });
        step();
    }
    double seconds = 0;
};

TEST_F(DownloadTimeLimitTest, SilentServerFailsTheProbeAfterTheConnectTimeout) {
    const std::wstring silentUrl = server.silentBaseUrl();
    try {
        timed([&] { runtime({}, silentUrl)->isServerAlive(silentUrl + version + L"/"); });
        FAIL() << "the probe must end the run";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"Could not connect to download server.");
    }
    // 30 s, not curl's default connect timeout of 300 s.
    EXPECT_GE(seconds, 29.0);
    EXPECT_LT(seconds, 90.0);
    EXPECT_NE(logText().find("Download failed with exitcode 28.\r\n         Unhandled exit status.\r\n"),
              std::string::npos);
}

TEST_F(DownloadTimeLimitTest, SilentTransferIsResumedWhenTheServerRecovers) {
    const auto bound = allowGets(2);
    // The server keeps the connection open without sending for 150 s, longer than curl's minute.
    const std::string bytes = serveArchive(300000, "hang 100000\nok\n");
    timed([&] { download(bytes, wide(sha256Hex(bytes))); });

    EXPECT_GE(seconds, 60.0);
    EXPECT_LT(seconds, 140.0);
    EXPECT_EQ(readBytes(destination + L"\\a.isa"), bytes);
    const std::vector<ServedRequest> requests = gets();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Range"), "bytes=100000-");
    const std::string log = logText();
    const size_t partial = log.find("Partial file download current size 100000 of total size 300000\r\n");
    const size_t timedOut = log.find("Download exit code was 28\r\n", partial);
    const size_t parts = log.find("Downloaded parts of a.isa\r\n", timedOut);
    EXPECT_NE(partial, std::string::npos);
    EXPECT_NE(timedOut, std::string::npos);
    EXPECT_NE(parts, std::string::npos);
    EXPECT_NE(log.find("Download of file a.isa was successful\r\n", parts), std::string::npos);
}

TEST_F(DownloadTimeLimitTest, SilentTransferEndsTheRunByTheStallRuleWhenTheServerDoesNotRecover) {
    const auto bound = allowGets(3);
    // After the silent minute the server still sends no byte of the file.
    const std::string bytes = serveArchive(300000, "hang 100000\nstall\nstall\n");
    try {
        timed([&] { download(bytes, wide(sha256Hex(bytes))); });
        FAIL() << "the second stall in a row must end the run";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.message, L"Download failed with exit code 18.");
    }

    EXPECT_GE(seconds, 60.0);
    EXPECT_LT(seconds, 140.0);
    EXPECT_EQ(readBytes(destination + L"\\a.isa").size(), 100000u);
    EXPECT_EQ(gets().size(), 3u);
    const std::string log = logText();
    const size_t timedOut = log.find("Download exit code was 28\r\n");
    const size_t parts = log.find("Downloaded parts of a.isa\r\n", timedOut);
    EXPECT_NE(timedOut, std::string::npos);
    EXPECT_NE(parts, std::string::npos);
    EXPECT_NE(log.find("Download of a.isa did not progress, retrying once\r\n", parts), std::string::npos);
}

}  // namespace
