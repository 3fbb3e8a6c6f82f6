// The worker thread's order of install steps, and how whatever it throws reaches the main thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/launch_driver.h"
#include "payload/payload_handler.h"
#include "runtime/runtime_family.h"
#include "support/file_io.h"
#include "support/reported_error.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"

namespace {

// Records each step and throws where the test asks.
class ScriptedRuntime : public BaseRuntime {
public:
    // The failure is held as an exception_ptr, so a test can have a step throw a value of any
    // type, such as an int or a std::bad_alloc.
    ScriptedRuntime(bool nothing, std::string failAt, std::exception_ptr failure)
        : BaseRuntime(SetupEnv{}, RuntimeInfo{}), nothing(nothing), failAt(std::move(failAt)), failure(failure) {}

    void unpackdata(PayloadHandler&) override { step("unpackdata"); }
    void checkRestartRequired() override { step("checkRestartRequired"); }
    void installPrerequisites() override { step("installPrerequisites"); }
    bool nothingToInstall() override {
        step("nothingToInstall");
        return nothing;
    }
    // Not recorded as a step, so calls to it never show up in the orders that the tests compare.
    bool noBridgewayProductsRequested() override { return true; }

    std::vector<std::string> steps;

private:
    // The name is stored before the throw, so a failing step is still the last entry in steps.
    void step(const std::string& name) {
        steps.push_back(name);
        if (name == failAt) std::rethrow_exception(failure);
    }
    bool nothing;
    std::string failAt;
    std::exception_ptr failure;
};

// Runs the worker against a window of this thread and returns whether its final message came.
// The steps take the payload by reference, so the worker gets a real one (an empty stream).
bool runWorker(const std::shared_ptr<BaseRuntime>& runtime) {
    // Declared before the payload, so the folder is destroyed after the handler that was given a
    // file in it.
    testing_support::TempDir dir;
    std::wstring path = dir / L"launcher.exe";
    testing_support::writeBytes(path, testing_support::launcherWithPayload("MZ", 0, testing_support::tarEnd()));
    testing_support::ThrowingErrorProvider errors;
    PayloadHandler payload(path, errors);
    // Created without WS_VISIBLE, so it is never shown. It belongs to this thread, so what the
    // worker posts to it waits in this thread's queue.
    HWND window = CreateWindowExW(0, L"STATIC", L"worker test", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    progressWindowHandle = window;
    // The worker gets a pointer to this local; the endless wait below keeps it alive until the
    // thread has ended.
    WorkerArguments arguments{runtime, &payload, true};
    HANDLE thread = CreateThread(nullptr, 0, workerThreadProc, &arguments, 0, nullptr);
    // This thread handles no messages while it waits, so the worker has to post its final one: a
    // SendMessage to this window would leave both threads waiting for each other.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    MSG message;
    // The same minimum and maximum let only the final message through, and PeekMessageW returns at
    // once when there is none.
    const bool posted = PeekMessageW(&message, window, tamrix::workerDoneMessage, tamrix::workerDoneMessage, PM_REMOVE);
    DestroyWindow(window);
    return posted;
}

}  // namespace

TEST(WorkerThread, RunsTheStepsInOrderAndKeepsAThrownExitCode) {
    auto runtime = std::make_shared<ScriptedRuntime>(false, "checkRestartRequired", std::make_exception_ptr(0));
    // The pointer is global and may still hold the failure of an earlier test.
    workerException = nullptr;
    EXPECT_TRUE(runWorker(runtime));
    EXPECT_EQ(runtime->steps,
              (std::vector<std::string>{"nothingToInstall", "unpackdata", "installPrerequisites", "checkRestartRequired"}));
    // A thrown 0 still gives a non-null pointer, which tells it apart from a run in which nothing
    // was thrown.
    ASSERT_TRUE(workerException);
    try {
        std::rethrow_exception(workerException);
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }
}

TEST(WorkerThread, SkipsTheUnpackWhenNothingIsToInstall) {
    auto runtime = std::make_shared<ScriptedRuntime>(true, "installPrerequisites", std::make_exception_ptr(4));
    workerException = nullptr;
    EXPECT_TRUE(runWorker(runtime));
    // The throw in installPrerequisites ends the run, which is why checkRestartRequired is missing
    // here.
    EXPECT_EQ(runtime->steps, (std::vector<std::string>{"nothingToInstall", "installPrerequisites"}));
}

TEST(WorkerThread, AnExceptionThatIsNoExitCodeIsKeptAndNamedForTheReport) {
    auto runtime =
        std::make_shared<ScriptedRuntime>(false, "unpackdata", std::make_exception_ptr(std::bad_alloc()));
    workerException = nullptr;
    EXPECT_TRUE(runWorker(runtime)) << "the final message is posted after a failure too";
    ASSERT_TRUE(workerException);
    EXPECT_EQ(describeException(workerException), L"Out of memory.");
    EXPECT_EQ(describeException(std::make_exception_ptr(std::runtime_error("disk on fire"))), L"disk on fire");
    // A double is neither a std::exception nor an exit code, so it gets the fixed text.
    EXPECT_EQ(describeException(std::make_exception_ptr(3.5)), L"Unknown exception.");
}
