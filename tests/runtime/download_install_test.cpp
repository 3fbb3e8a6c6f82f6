// Download mode end to end: DownloadRuntime::unpackdata fetches the installer's base archives
// and the other pending archives from the HTTPS test server through the real curl.exe, and
// the "setup.exe" stand-in from the base archive runs on them.
#include <windows.h>

#include <gtest/gtest.h>

#include "payload/payload_handler.h"
#include "runtime/download/download_base_url.h"
#include "runtime/runtime_family.h"
#include "support/download_test_server.h"
#include "support/file_io.h"
#include "support/registry_fixture.h"
#include "support/runtime_test_env.h"
#include "support/setup_stand_in_protocol.h"
#include "support/sha256_oracle.h"
#include "support/stand_in_records.h"
#include "support/tree_listing.h"

using namespace testing_support;
namespace protocol = testing_support::stand_in;

namespace {

// Names the folder on the server, the registry key below and the requests counted at the end, so
// deleting the key or counting requests touches this version only.
const std::wstring version = uniqueVersion(L"9.3.0.");
const std::wstring runtimeKey = L"SOFTWARE\\TAMRIX\\TAMRIXRuntime" + version;

// Served name, fixture archive made by tests/runtime/CMakeLists.txt.
const std::vector<std::pair<std::wstring, std::wstring>> archives = {
    {L"runtime_installer_base.isa", L"installer_base.isa"},
    {L"runtime_ext_win64.isa", L"ext_win64.isa"},
    {L"runtime_ext_cad_win64.isa", L"ext_cad_win64.isa"},
    {L"set_a.isa", L"set_a.isa"},
};

TEST(DownloadInstall, ArchivesFromTheServerReachTheRuntimesInstaller) {
    // Both flags are static and outlive a runtime object. With serverChecked still true from an
    // earlier test in the process, the probe would be skipped and the HEAD count at the end would
    // be 0.
    DownloadRuntime::sizeFileLoaded = false;
    DownloadRuntime::serverChecked = false;
    DownloadTestServer server;
    RuntimeTestEnv run;
    // curl inherits this variable; without it the server's certificate does not verify and curl
    // ends with code 60.
    ScopedEnvironmentVariable caBundle(L"CURL_CA_BUNDLE", server.caBundle().c_str());
    const std::wstring record = run.temp / L"setup.record";
    const std::wstring registeredRoot = run.temp / L"registered root";
    ScopedEnvironmentVariable recordVariable(protocol::setupRecordVariable, record.c_str());
    ScopedEnvironmentVariable exitVariable(protocol::setupExitVariable, nullptr);
    ScopedEnvironmentVariable registerVariable(protocol::setupRegisterVersionVariable, version.c_str());
    ScopedEnvironmentVariable rootVariable(protocol::setupRegisterRootVariable, registeredRoot.c_str());
    ASSERT_TRUE(deleteMachineTree(RegistryView::native, runtimeKey));
    // The runtime finds the test server through this registry value, so it is set before the
    // runtime is created.
    ASSERT_TRUE(setMachineString(RegistryView::native, download::baseUrlKey, download::baseUrlValue, server.baseUrl()));
    // A destructor does the clean-up so that it also runs when an ASSERT returns early or
    // unpackdata throws.
    struct Cleanup {
        ~Cleanup() {
            deleteMachineTree(RegistryView::native, runtimeKey);
            deleteMachineTree(RegistryView::native, download::baseUrlKey);
        }
    } cleanup;

    std::map<std::wstring, std::string> served;
    std::string size = "v1\n";
    // Differs on purpose from the list in the payload: the probe only needs the file to exist, and
    // the check of archives\size below tells which of the two was used.
    server.serve(version, L"size", "served size\n");
    for (const auto& [name, fixture] : archives) {
        served[name] = installFixtureArchive(fixture);
        server.serve(version, name, served[name]);
        // The record holds the name without its four-character ".isa", which the reader appends
        // again: "set_a.isa" becomes "set_a 1 2 <size> <digest>". Only the third number is kept as
        // the size; 1 and 2 just fill their fields.
        size += std::string(name.begin(), name.end() - 4) + " 1 2 " + std::to_string(served[name].size()) + " " +
                sha256Hex(served[name]) + "\n";
    }
    std::wstring payloadPath = run.temp / L"launcher.exe";
    // The payload carries no archive, so each one the installer sees must have come from the
    // server.
    writeLauncherWithEntries(payloadPath, {{"size", size}, {"runtime_installer_base.isl", "install sets\n"}});

    run.info.version = version;
    run.info.mode = L"download";
    run.info.appName = L"Sample App";
    run.info.bridgewayToRegister = {L"P1"};
    for (const auto& archive : archives) run.info.archivesToInstall.push_back(archive.first);
    const std::wstring installerFolder = run.env.setupTempDir + L"\\installer";
    std::map<std::wstring, std::string> atStart;
    // The folder is listed when the progress display is hidden, because it no longer exists once
    // unpackdata returns.
    run.progress.onHide = [&] { atStart = listTree(installerFolder); };

    PayloadHandler payload(payloadPath, run.errors);
    DownloadRuntime runtime(run.env, run.info);
    runtime.unpackdata(payload);

    // Every archive downloaded whole, the base archives unpacked and moved, the payload's two files beside them.
    for (const auto& [name, bytes] : served) EXPECT_EQ(atStart[L"archives\\" + name], bytes) << std::string(name.begin(), name.end());
    // operator[] gives an empty string for a file that is not listed, so a missing file fails the
    // comparison.
    EXPECT_EQ(atStart[L"archives\\size"], size);
    EXPECT_EQ(atStart[L"archives\\runtime_installer_base.isl"], "install sets\n");
    EXPECT_TRUE(atStart.count(L"setup.exe"));
    EXPECT_EQ(atStart[L"ext\\win64.txt"], "ext win64\n");
    EXPECT_EQ(atStart[L"ext\\cad.txt"], "ext cad\n");
    EXPECT_FALSE(atStart.count(L"runtime_installer_base.isa"));

    const std::vector<StandInRecord> records = readStandInRecords(record);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].folder, installerFolder);
    ASSERT_GE(records[0].args.size(), 2u);
    EXPECT_EQ(records[0].args[0], L"-flroot");
    EXPECT_EQ(records[0].args[1], installerFolder);
    EXPECT_EQ(runtime.runtimeRoot, registeredRoot);
    EXPECT_FALSE(exists(installerFolder));

    // One probe, one request per archive, one progress step per downloaded archive.
    size_t heads = 0, gets = 0;
    for (const ServedRequest& r : server.requests(version)) {
        heads += r.method == "HEAD";
        gets += r.method == "GET";
    }
    EXPECT_EQ(heads, 1u);
    // Four GETs for four archives also mean that nothing was resumed or fetched twice, and that
    // the served size file was never downloaded.
    EXPECT_EQ(gets, archives.size());
    EXPECT_EQ(run.progress.rangeMax, 4);
    EXPECT_EQ(run.progress.position, 4);
}

}  // namespace
