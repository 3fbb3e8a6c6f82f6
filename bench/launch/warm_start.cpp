// Warm start: from the start of the launcher's process to the start of the application when
// nothing is to be installed, against a minimal program that only starts the same application.
// Prints both in milliseconds per round, their medians and the ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/launch_fixture.h"
#include "support/process.h"
#include "support/registry_fixture.h"
#include "support/stand_in_records.h"

namespace {

constexpr int rounds = 10;
const wchar_t dotNetKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";

unsigned long long now() {
    FILETIME t;
    GetSystemTimePreciseAsFileTime(&t);
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from just before the process start to the application's own recorded start.
double timeStart(const std::wstring& appRecord, size_t& records, const std::function<void()>& start) {
    const unsigned long long before = now();
    start();
    const auto all = testing_support::waitForStandInRecords(appRecord, ++records, 60000);
    if (all.size() < records) {
        std::fprintf(stderr, "the application did not start\n");
        ExitProcess(1);
    }
    return static_cast<double>(all.back().started - before) / 10000.0;
}

}  // namespace

int main() {
    // A Windows session always has its desktop. Under Wine the desktop process starts with the
    // first window and ends with the last one, so a hidden window of this process keeps it up,
    // as it is on a real machine, instead of every launch paying for a new desktop.
    HWND desktopKeeper = CreateWindowExW(0, L"STATIC", L"warm start bench", 0, 0, 0, 1, 1, nullptr, nullptr,
                                         nullptr, nullptr);
    // Prerequisites present, so that a warm start has nothing at all to install.
    DWORD oldRelease = 0;
    DWORD size = sizeof oldRelease;
    const bool hadRelease = RegGetValueW(HKEY_LOCAL_MACHINE, dotNetKey, L"Release", RRF_RT_REG_DWORD, nullptr,
                                         &oldRelease, &size) == ERROR_SUCCESS;
    testing_support::setMachineDword(testing_support::RegistryView::native, dotNetKey, L"Release", 528040);

    launch_test::Launcher launcher("8.9.0.1-bench");
    launcher.writePayload(launcher.standardPayload());
    const std::vector<std::wstring> arguments = {L"-terrorGui", L"off"};
    if (launcher.run(arguments).exitCode != 0) {
        std::fprintf(stderr, "the first (installing) launch failed\n");
        return 1;
    }
    size_t records = 1;
    testing_support::waitForStandInRecords(launcher.appRecord, records);

    const std::wstring app = launcher.runtimeRoot() + L"\\bin\\win64\\tamrixapplication.exe";
    const std::wstring minimal = testing_support::programBesideTests(L"bench_minimal_start.exe");
    std::vector<double> launcherMs, minimalMs, windowMs;
    for (int round = 0; round < rounds; ++round) {
        launcherMs.push_back(timeStart(launcher.appRecord, records, [&] { launcher.start(arguments); }));
        launcher.wait();
        minimalMs.push_back(timeStart(launcher.appRecord, records, [&] {
            testing_support::runProcess(L"\"" + minimal + L"\" \"" + app + L"\"");
        }));
        windowMs.push_back(timeStart(launcher.appRecord, records, [&] {
            testing_support::runProcess(L"\"" + minimal + L"\" --window \"" + app + L"\"");
        }));
        std::printf("round %2d: launcher %8.1f ms   minimal %8.1f ms   minimal with the window %8.1f ms\n", round + 1,
                    launcherMs.back(), minimalMs.back(), windowMs.back());
    }
    const double a = median(launcherMs), b = median(minimalMs);
    std::printf("median: launcher %.1f ms, minimal %.1f ms, ratio %.2f (goal: at most 1.50)\n", a, b, a / b);
    std::printf("median: minimal with the launcher's window class and progress window %.1f ms (ratio %.2f to minimal)\n", median(windowMs),
                median(windowMs) / b);

    if (hadRelease) {
        testing_support::setMachineDword(testing_support::RegistryView::native, dotNetKey, L"Release", oldRelease);
    } else {
        testing_support::deleteMachineTree(testing_support::RegistryView::native, dotNetKey);
    }
    DestroyWindow(desktopKeeper);
    return 0;
}
