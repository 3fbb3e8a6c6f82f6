// A whole download-mode launch: the packed launcher as its own process fetches the runtime's
// archives from the HTTPS test server through the system's real curl.exe, runs the "setup.exe"
// stand-in from the downloaded base archive, finds the root it registered and starts the
// application from there.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "runtime/download/download_base_url.h"
#include "support/download_test_server.h"
#include "support/file_io.h"
#include "support/launch_fixture.h"
#include "support/message_box_watcher.h"
#include "support/registry_fixture.h"
#include "support/runtime_test_env.h"
#include "support/setup_stand_in_protocol.h"
#include "support/sha256_oracle.h"
#include "support/stand_in_records.h"

using namespace launch_test;
using testing_support::RegistryView;
using testing_support::ScopedEnvironmentVariable;
namespace protocol = testing_support::stand_in;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Set name (the archive without ".isa") and the fixture archive served under it.
const std::vector<std::pair<std::string, std::wstring>> servedSets = {
    {"runtime_installer_base", L"installer_base.isa"},
    {"runtime_ext_win64", L"ext_win64.isa"},
    {"runtime_ext_cad_win64", L"ext_cad_win64.isa"},
    {"set_a", L"set_a.isa"},
};

}  // namespace

TEST(LaunchDownload, ArchivesFromTheServerReachTheInstallerAndTheApplicationStartsFromTheRootItRegistered) {
    // A version prefix of its own, so that no other build of it is in the registry.
    const std::string version = "7.7." + std::to_string(GetCurrentProcessId()) + ".1";
    const std::wstring runtimeKey = L"SOFTWARE\\TAMRIX\\TAMRIXRuntime" + wide(version);
    testing_support::DownloadTestServer server;
    ASSERT_TRUE(testing_support::deleteMachineTree(RegistryView::native, runtimeKey));
    ASSERT_TRUE(testing_support::setMachineString(RegistryView::native, download::baseUrlKey, download::baseUrlValue,
                                                  server.baseUrl()));
    struct Cleanup {
        std::wstring runtimeKey;
        ~Cleanup() {
            testing_support::deleteMachineTree(RegistryView::native, runtimeKey);
            testing_support::deleteMachineTree(RegistryView::native, download::baseUrlKey);
        }
    } cleanup{runtimeKey};

    Launcher launcher(version);
    launcher.info.mode = "download";
    launcher.info.products = {"P1"};
    launcher.info.sets.clear();
    std::string size = "v1\n";
    std::map<std::string, std::string> served;
    for (const auto& [set, fixture] : servedSets) {
        launcher.info.sets.push_back(set);
        served[set] = testing_support::installFixtureArchive(fixture);
        server.serve(wide(version), wide(set) + L".isa", served[set]);
        size += set + " 1 2 " + std::to_string(served[set].size()) + " " + sha256Hex(served[set]) + "\n";
    }
    server.serve(wide(version), L"size", "served size\n");
    std::vector<testing_support::TarEntry> payload;
    for (const testing_support::TarEntry& entry : launcher.standardPayload()) {
        if (entry.name != "core.isa" && entry.name != "extras.isa") payload.push_back(entry);
    }
    payload.push_back({"size", size});
    payload.push_back({"runtime_installer_base.isl", "install sets\n"});
    launcher.writePayload(payload);

    // The installed runtime that the installer stand-in registers.
    const std::wstring installed = launcher.dir / L"installed";
    testing_support::copyProgramBesideTests(L"tamrixapplication.exe",
                                            installed + L"\\bin\\win64\\tamrixapplication.exe");
    const std::wstring setupRecord = launcher.dir / L"setup.record";
    const std::wstring listing = launcher.dir / L"setup.listing";
    const ScopedEnvironmentVariable caBundle(L"CURL_CA_BUNDLE", server.caBundle().c_str());
    const ScopedEnvironmentVariable record(protocol::setupRecordVariable, setupRecord.c_str());
    const ScopedEnvironmentVariable listed(protocol::setupListingVariable, listing.c_str());
    const ScopedEnvironmentVariable exit(protocol::setupExitVariable, nullptr);
    const ScopedEnvironmentVariable registers(protocol::setupRegisterVersionVariable, wide(version).c_str());
    const ScopedEnvironmentVariable root(protocol::setupRegisterRootVariable, installed.c_str());

    // Windows on, as a user starts it: no question is asked in this mode, and no error box may come.
    const LaunchResult started = launcher.start({});
    ASSERT_TRUE(started.started);
    testing_support::MessageBoxWatcher boxes(started.processId);
    const LaunchResult result = launcher.wait();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(boxes.boxes().empty()) << narrow(boxes.boxes().empty() ? L"" : boxes.boxes()[0].text);

    // One probe, then every archive once, each with the runtime header.
    size_t heads = 0, gets = 0;
    for (const testing_support::ServedRequest& request : server.requests(wide(version))) {
        heads += request.method == "HEAD";
        gets += request.method == "GET";
        EXPECT_EQ(request.header("X-Runtime"), "true");
    }
    EXPECT_EQ(heads, 1u);
    EXPECT_EQ(gets, servedSets.size());

    // The installer ran once in its folder of the setup folder, on the downloaded archives.
    const std::wstring app = launcher.apps + L"\\applicationfolder_" + std::to_wstring(result.processId);
    const std::wstring setup = setupFolderNamedIn(app + L"\\runtimelog.log");
    ASSERT_FALSE(setup.empty());
    const auto setupRuns = testing_support::readStandInRecords(setupRecord);
    ASSERT_EQ(setupRuns.size(), 1u);
    // The setup folder's text holds two backslashes where the temporary folder ends in one; the
    // installer sees the folder as the system names it.
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW((setup + L"\\installer").c_str(), MAX_PATH, full, nullptr);
    EXPECT_EQ(setupRuns[0].folder, full);
    EXPECT_NE(setupRuns[0].parameters.find(L"-Dtx.runtimeinstallerruntimetype=\"download\""), std::wstring::npos);
    EXPECT_NE(setupRuns[0].parameters.find(L"-Dtx.runtimeinstallerbw=\"P1\""), std::wstring::npos);
    const std::string files = readText(listing);
    for (const auto& [set, bytes] : served) {
        EXPECT_TRUE(contains(files, std::to_string(bytes.size()) + " archives\\" + set + ".isa\r\n")) << set << files;
    }
    EXPECT_TRUE(contains(files, " archives\\size\r\n")) << files;

    // The application from the root that the registry named after the installer.
    const auto apps = testing_support::waitForStandInRecords(launcher.appRecord, 1);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_NE(apps[0].commandLine.find(installed + L"\\bin\\win64\\tamrixapplication.exe"), std::wstring::npos)
        << narrow(apps[0].commandLine);
    ASSERT_GE(apps[0].args.size(), 2u);
    EXPECT_EQ(apps[0].args[1], app + L"\\sample.zqm");

    const std::string log = readText(app + L"\\runtimelog.log");
    for (const char* line : {"Started in download mode.", "Connection could be established.",
                             "Download of file set_a.isa was successful", "Started installer.",
                             "Started subprocess tamrixapplication.exe."}) {
        EXPECT_TRUE(contains(log, line)) << line;
    }
    EXPECT_FALSE(testing_support::exists(setup)) << "nothing is left in the setup folder";
    EXPECT_FALSE(testing_support::exists(launcher.logFile(result.processId)));
}
