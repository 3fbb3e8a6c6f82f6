// The build's checks stop a faulty program at once, and the test prefix ends it without a
// debugger: a crash fails its test quickly, with Wine's one line, instead of hanging in winedbg
// until the test's time-out.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/unique_handles.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/temp_dir.h"

using namespace testing_support;

namespace {

struct ChildRun {
    ProcessResult result;
    std::string output;  // the child's stdout and stderr, and whatever Wine printed for it
};

// Runs the fault child with its output in a file; the child gets the file as stdout and stderr.
ChildRun runFaultChild(const std::wstring& arguments) {
    TempDir dir;
    const std::wstring outputPath = dir / L"output.txt";
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    tamrix::UniqueFile output(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(output.valid());
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = output.get();
    si.hStdError = output.get();
    std::wstring commandLine = L"\"" + programBesideTests(L"hardening_fault_child.exe") + L"\" " + arguments;
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    PROCESS_INFORMATION pi{};
    ChildRun run;
    if (CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        // Far below the tests' time-out; a debugger that waits would keep it for good.
        run.result = waitForProcess(ownStartedProcess(pi), 20000);
    }
    output.reset();
    run.output = readBytes(outputPath);
    return run;
}

struct FaultCase {
    const wchar_t* arguments;
    unsigned long exitCode;
    const char* printed;  // what the child's output must hold; Wine's line for a trap goes to
                          // the test's own output
};

}  // namespace

TEST(HardenedBuild, EachCheckedFaultStopsTheProgramAtOnceWithoutADebugger) {
    const FaultCase cases[] = {
        // The stack protector's and the undefined-behaviour checks' trap.
        {L"stack 64", STATUS_ILLEGAL_INSTRUCTION, ""},
        // The container assertion prints its condition and aborts.
        {L"vector 4", 3, "Assertion '__n < this->size()' failed"},
        {L"overflow 1", STATUS_ILLEGAL_INSTRUCTION, ""},
    };
    for (const FaultCase& fault : cases) {
        SCOPED_TRACE(testing::Message() << "fault child " << std::string(fault.arguments, fault.arguments + wcslen(fault.arguments)));
        const ChildRun run = runFaultChild(fault.arguments);
        ASSERT_TRUE(run.result.started);
        EXPECT_FALSE(run.result.timedOut);
        EXPECT_EQ(run.result.exitCode, fault.exitCode) << run.output;
        EXPECT_NE(run.output.find(fault.printed), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("survived"), std::string::npos) << run.output;
    }
}

TEST(HardenedBuild, TheChildWithoutAFaultRunsToItsEnd) {
    const ChildRun run = runFaultChild(L"none 0");
    ASSERT_TRUE(run.result.started);
    EXPECT_EQ(run.result.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("survived 0"), std::string::npos) << run.output;
}
