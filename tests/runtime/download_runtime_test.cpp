// DownloadRuntime::copyFilesTo as the install step calls it: the base URL from the registry,
// once per run, "size" from the payload once per process, one probe, one progress step per
// archive; and the log entry of a failed curl run.
#include <windows.h>

#include <gtest/gtest.h>


#include "payload/payload_handler.h"
#include "runtime/download/download_base_url.h"
#include "runtime/runtime_family.h"
#include "support/download_test_server.h"
#include "support/file_io.h"
#include "support/get_bound.h"
#include "support/registry_fixture.h"
#include "support/runtime_test_env.h"
#include "support/sha256_oracle.h"
#include "support/stand_in_records.h"

using namespace testing_support;

namespace {

// The using-declarations make copyFilesTo and parseCurlExitCodeAndThrow callable from the tests.
// Nothing is overridden, so the tests run the base class's own code.
class TestableDownloadRuntime : public DownloadRuntime {
public:
    using DownloadRuntime::copyFilesTo;
    using DownloadRuntime::DownloadRuntime;
    using DownloadRuntime::parseCurlExitCodeAndThrow;
};

// The two static flags of DownloadRuntime and the machine-wide registry value outlive a test, so
// SetUp and TearDown reset them by hand; the rest of the state belongs to the fixture object and
// goes with it.
class DownloadRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both flags are static, so a value left by an earlier test in the same process would make
        // copyFilesTo skip the size list or the probe here.
        DownloadRuntime::sizeFileLoaded = false;
        DownloadRuntime::serverChecked = false;
        setBaseUrl(server.baseUrl());
        // The server's files and its request log are both looked up by version, so this must be
        // set before serveArchives or requestsOf is called.
        t.info.version = uniqueVersion(L"9.2.");
        t.info.mode = L"download";
    }
    void TearDown() override { deleteMachineTree(RegistryView::native, download::baseUrlKey); }
    static void setBaseUrl(const std::wstring& url) {
        ASSERT_TRUE(setMachineString(RegistryView::native, download::baseUrlKey, download::baseUrlValue, url));
    }
    // Serves the archives and returns a payload whose "size" lists them.
    void serveArchives(const std::vector<std::pair<std::wstring, std::string>>& archives) {
        std::string size = "v1\n";
        // The server also offers a "size", with other text than the payload's. A runtime that
        // fetched it would be caught by the request counts and by the sizes.
        server.serve(t.info.version, L"size", "served size\n");
        for (const auto& [name, bytes] : archives) {
            server.serve(t.info.version, name, bytes);
            // Drops the last four characters, so a name must be at least that long: "a.isa" gives
            // "a" and "a-b_c~d..isa" gives "a-b_c~d.". The copy narrows each wchar_t, which keeps
            // ASCII names intact.
            const std::string set(name.begin(), name.end() - 4);
            // For a.isa holding "abc" the line is "a 1 2 3 " and then the digest: the fourth field
            // is the byte count, the fifth the SHA-256 in hex. The keys of runtime.sizes carry the
            // ".isa" again.
            size += set + " 1 2 " + std::to_string(bytes.size()) + " " + sha256Hex(bytes) + "\n";
        }
        writeLauncherWithEntries(launcherPath, {{"size", size}, {"other.txt", "x"}});
    }
    size_t requestsOf(const std::string& method) const {
        size_t n = 0;
        // The comparison adds 0 or 1. Requests under another version do not count, so changing
        // t.info.version drops the earlier ones from the sum.
        for (const ServedRequest& r : server.requests(t.info.version)) n += r.method == method;
        return n;
    }

    // Members are built in this order: caBundle asks the server for its path and launcherPath
    // needs t.temp, so neither may move above what it reads.
    DownloadTestServer server;
    // curl takes its trusted certificates from CURL_CA_BUNDLE, which lets it accept the test
    // server's certificate over https.
    ScopedEnvironmentVariable caBundle{L"CURL_CA_BUNDLE", server.caBundle().c_str()};
    RuntimeTestEnv t;
    std::wstring launcherPath = t.temp / L"launcher.exe";
};

TEST_F(DownloadRuntimeTest, TwoCallsShareOneSizeListAndOneProbe) {
    serveArchives({{L"a.isa", std::string(70000, 'a')}, {L"b.isa", std::string(1234, 'b')}});
    PayloadHandler payload(launcherPath, t.errors);
    TestableDownloadRuntime runtime(t.env, t.info);
    makeFolders(t.temp / L"first");
    makeFolders(t.temp / L"second");

    runtime.copyFilesTo(payload, {L"a.isa"}, t.temp / L"first");
    runtime.copyFilesTo(payload, {L"b.isa"}, t.temp / L"second");
    runtime.copyFilesTo(payload, {}, t.temp / L"second");

    EXPECT_EQ(readBytes(t.temp / L"first\\a.isa"), std::string(70000, 'a'));
    EXPECT_EQ(readBytes(t.temp / L"second\\b.isa"), std::string(1234, 'b'));
    // The first two calls asked for one archive each, yet one list holds both entries: it is
    // parsed as a whole, not per call.
    EXPECT_EQ(runtime.sizes, (std::map<std::wstring, std::int64_t>{{L"a.isa", 70000}, {L"b.isa", 1234}}));
    const std::string digest = sha256Hex(std::string(1234, 'b'));
    EXPECT_EQ(runtime.checksums.at(L"b.isa"), std::wstring(digest.begin(), digest.end()));
    // "size" was extracted into the application folder, read and deleted again.
    EXPECT_FALSE(exists(t.env.appFolder + L"\\size"));
    // HEAD is the probe, made once for all three calls. The two GETs are the two archives; a third
    // would mean that "size" was fetched from the server.
    EXPECT_EQ(requestsOf("HEAD"), 1u);
    EXPECT_EQ(requestsOf("GET"), 2u);
    EXPECT_EQ(t.progress.position, 2);
    size_t starts = 0, probes = 0;
    for (const std::string& line : t.logMessages()) {
        starts += line == "Starting downloading files.";
        probes += line == "Trying to connect to download server";
    }
    EXPECT_EQ(starts, 3u);
    EXPECT_EQ(probes, 1u);
}

TEST_F(DownloadRuntimeTest, DevelopmentHeaderOfTheEnvironmentReachesTheServer) {
    serveArchives({{L"a.isa", "abc"}});
    t.env.developmentHeader = L"feature-x";
    PayloadHandler payload(launcherPath, t.errors);
    TestableDownloadRuntime runtime(t.env, t.info);
    runtime.copyFilesTo(payload, {L"a.isa"}, t.temp.path());
    for (const ServedRequest& r : server.requests(t.info.version)) EXPECT_EQ(r.header("X-Development"), "feature-x");
}

TEST_F(DownloadRuntimeTest, RefusedBaseUrlEndsTheRunBeforeAnyDownload) {
    serveArchives({{L"a.isa", "abc"}});
    // The path has the required ending, so it is the http scheme that makes this URL refused.
    const std::wstring refused = L"http://localhost:" + std::to_wstring(server.port()) + L"/netinstall/download/";
    setBaseUrl(refused);
    PayloadHandler payload(launcherPath, t.errors);
    TestableDownloadRuntime runtime(t.env, t.info);
    try {
        runtime.copyFilesTo(payload, {L"a.isa"}, t.temp.path());
        FAIL() << "a refused URL must end the run";
    } catch (const ReportedError& e) {
        EXPECT_NE(e.message.find(L"\"" + refused + L"\""), std::wstring::npos);
        EXPECT_NE(e.message.find(L"is not an https URL whose path ends in /netinstall/download/"), std::wstring::npos);
    }
    EXPECT_TRUE(server.requests(t.info.version).empty());
    // Still false: the URL is checked before the size list is extracted, so a refused URL leaves
    // the list unread.
    EXPECT_FALSE(DownloadRuntime::sizeFileLoaded);
    EXPECT_FALSE(exists(t.temp / L"a.isa"));
}

TEST_F(DownloadRuntimeTest, ValuesThatCurlWouldMisreadEndTheRunBeforeAnyRequest) {
    const std::wstring rule =
        L"\" cannot be used in a download request: only letters, digits and \"-._~\" are allowed, and not \".\" or "
        L"\"..\".";
    // In an output name curl replaces "#1" by the text its first URL pattern matched, so a file
    // under dl#1 could land elsewhere. The accepted case uses dl#a.
    const std::wstring hashFolder = t.temp / L"dl#1";
    // An empty version stands for a fresh unique one and an empty message for an accepted case;
    // pending becomes info.archivesToInstall.
    struct Case {
        std::wstring version;
        std::vector<std::wstring> pending;
        std::wstring name;
        std::wstring destination;
        std::wstring message;
    };
    const Case cases[] = {
        // Accepted: every character allowed, and a "#" that no digit follows.
        {L"", {}, L"a-b_c~d..isa", t.temp / L"dl#a", L""},
        {L"7.1 beta", {}, L"a.isa", t.temp.path(), L"The runtime version \"7.1 beta" + rule},
        {L"9.{1,2}", {}, L"a.isa", t.temp.path(), L"The runtime version \"9.{1,2}" + rule},
        {L"..", {}, L"a.isa", t.temp.path(), L"The runtime version \".." + rule},
        {L"", {}, L"a,b.isa", t.temp.path(), L"The archive name \"a,b.isa" + rule},
        {L"", {}, L"x y.isa", t.temp.path(), L"The archive name \"x y.isa" + rule},
        {L"", {}, L"[1-3].isa", t.temp.path(), L"The archive name \"[1-3].isa" + rule},
        {L"", {}, L"gr\u00FCn.isa", t.temp.path(), L"The archive name \"gr\u00FCn.isa" + rule},
        // A pending archive of a later call is refused before the first call fetches anything.
        {L"", {L"a.isa", L"later{x}.isa"}, L"a.isa", t.temp.path(), L"The archive name \"later{x}.isa" + rule},
        {L"", {}, L"a.isa", hashFolder,
         L"The download folder \"" + hashFolder +
             L"\" cannot be used: curl would read \"#\" followed by a digit in it as a placeholder."},
    };
    writeLauncherWithEntries(launcherPath, {{"size", "v1\n"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message.begin(), c.message.end()));
        // SetUp runs once for the whole table, so the flags are cleared again per case. Without
        // this the checks on sizeFileLoaded would see the true left by the accepted case.
        DownloadRuntime::sizeFileLoaded = false;
        DownloadRuntime::serverChecked = false;
        t.info.version = c.version.empty() ? uniqueVersion(L"9.2.") : c.version;
        t.info.archivesToInstall = c.pending;
        if (c.message.empty()) serveArchives({{c.name, "abc"}});
        makeFolders(c.destination);
        const size_t logged = t.logMessages().size();
        PayloadHandler payload(launcherPath, t.errors);
        TestableDownloadRuntime runtime(t.env, t.info);
        try {
            runtime.copyFilesTo(payload, {c.name}, c.destination);
            EXPECT_EQ(c.message, L"") << "accepted";
            EXPECT_EQ(readBytes(c.destination + L"\\" + c.name), "abc");
        } catch (const ReportedError& e) {
            EXPECT_EQ(e.message, c.message);
            // Refused before "size" was read and before the probe, the first curl run.
            EXPECT_FALSE(DownloadRuntime::sizeFileLoaded);
            EXPECT_EQ(t.logMessages().size(), logged);
        }
    }
}

TEST_F(DownloadRuntimeTest, SettingIsReadOnceForTheRun) {
    serveArchives({{L"a.isa", "abc"}, {L"b.isa", "defg"}});
    PayloadHandler payload(launcherPath, t.errors);
    TestableDownloadRuntime runtime(t.env, t.info);
    runtime.copyFilesTo(payload, {L"a.isa"}, t.temp.path());
    // Changed, even to a value that would be refused, after the run read it: the run keeps its server.
    setBaseUrl(L"http://elsewhere.example/netinstall/download/");
    runtime.copyFilesTo(payload, {L"b.isa"}, t.temp.path());
    // With false the call logs and returns. It writes the base URL into the log, which shows which
    // setting the run still holds.
    runtime.parseCurlExitCodeAndThrow(7, false);

    EXPECT_EQ(readBytes(t.temp / L"b.isa"), "defg");
    EXPECT_EQ(requestsOf("GET"), 2u);
    const std::wstring first = server.baseUrl();
    EXPECT_NE(readBytes(t.logPath).find("Tried to connect to download server at " +
                                        std::string(first.begin(), first.end()) + ".\r\n"),
              std::string::npos);
}

TEST_F(DownloadRuntimeTest, PayloadWithoutSizeExpectsNothingAndEveryChecksumFails) {
    const std::string bytes(4000, 'z');
    server.serve(t.info.version, L"size", "served size\n");
    server.serve(t.info.version, L"a.isa", bytes);
    // There is no "size" entry, so no checksum is known for a.isa and even a whole download counts
    // as wrong.
    writeLauncherWithEntries(launcherPath, {{"other.txt", "x"}});
    PayloadHandler payload(launcherPath, t.errors);
    TestableDownloadRuntime runtime(t.env, t.info);
    const GetBound bound(server, t.info.version, 3);
    try {
        runtime.copyFilesTo(payload, {L"a.isa"}, t.temp.path());
        FAIL() << "the third failed checksum must end the run";
    } catch (const ReportedError& e) {
        // curl itself succeeded each time, so the reported exit code is 0 although the run fails.
        EXPECT_EQ(e.message, L"Download failed with exit code 0.");
    }
    EXPECT_TRUE(runtime.sizes.empty());
    EXPECT_TRUE(runtime.checksums.empty());
    EXPECT_TRUE(DownloadRuntime::sizeFileLoaded) << "a missing list is read once, as an empty one";
    EXPECT_EQ(requestsOf("GET"), 3u);
    size_t retries = 0;
    // Three downloads give two retry lines: the first two mismatches lead to a retry, the third
    // ends the run.
    for (const std::string& line : t.logMessages()) retries += line == "Checksum was not correct. Retrying to download file a.isa";
    EXPECT_EQ(retries, 2u);
    EXPECT_EQ(readBytes(t.temp / L"a.isa"), bytes) << "each download was whole";
    EXPECT_EQ(t.progress.position, 0);
}

TEST_F(DownloadRuntimeTest, CurlFailureIsLoggedWithTheServerAndEndsTheRunOnlyWhenFatal) {
    setBaseUrl(L"https://h.example/netinstall/download/");
    TestableDownloadRuntime runtime(t.env, t.info);
    runtime.parseCurlExitCodeAndThrow(60, false);
    // The second argument decides whether the failure is fatal. Both calls write their log entry,
    // and the throwing one does so before it throws.
    EXPECT_THROW(runtime.parseCurlExitCodeAndThrow(28, true), ReportedError);

    const std::string log = readBytes(t.logPath);
    EXPECT_NE(log.find("Download failed with exitcode 60.\r\n         Peer certificate cannot be authenticated with "
                       "known CA certificates.\r\n         Tried to connect to download server at "
                       "https://h.example/netinstall/download/.\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Download failed with exitcode 28.\r\n         Unhandled exit status.\r\n"), std::string::npos);
}

}  // namespace
