// The worker thread's order of install steps, and how whatever it throws reaches the main thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/launch/driver.h"
#include "core/launch/worker_thread.h"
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
    // The failure comes as an exception_ptr, so one class can throw an int or a std::exception
    // alike. It is thrown only when a step's name equals failAt.
    ScriptedRuntime(bool nothing, std::string failAt, std::exception_ptr failure)
        : BaseRuntime(SetupEnv{}, RuntimeInfo{}), nothing(nothing), failAt(std::move(failAt)), failure(failure) {}

    void unpackdata(PayloadHandler&) override { step("unpackdata"); }
    void checkRestartRequired() override { step("checkRestartRequired"); }
    void installPrerequisites() override { step("installPrerequisites"); }
    bool nothingToInstall() override {
        step("nothingToInstall");
        return nothing;
    }
    bool noBridgewayProductsRequested() override { return true; }

    std::vector<std::string> steps;

private:
    // Records the name before it throws, so a failing step is the last entry: with failAt
    // "unpackdata" the list ends in "unpackdata".
    void step(const std::string& name) {
        steps.push_back(name);
        if (name == failAt) std::rethrow_exception(failure);
    }
    bool nothing;
    std::string failAt;
    std::exception_ptr failure;
};

// Calls a window of the main thread from its unpack step, as the progress updates do, and
// ends the run with a thrown 0 before the steps that need a payload.
class WindowCallingRuntime : public BaseRuntime {
public:
    explicit WindowCallingRuntime(HWND window) : BaseRuntime(SetupEnv{}, RuntimeInfo{}), window(window) {}

    void unpackdata(PayloadHandler&) override {
        // Gives the main thread time to leave the scope of its WorkerThread, so that the call
        // below meets it while it waits for this worker.
        Sleep(300);
        DWORD_PTR result = 0;
        // A message sent to another thread's window is answered only when that thread handles sent
        // messages. The 5000 ms limit turns a main thread that blocks into answered == false
        // instead of a deadlock.
        answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
        finished = true;
    }
    void checkRestartRequired() override { throw 0; }
    void installPrerequisites() override {}
    bool nothingToInstall() override { return false; }
    bool noBridgewayProductsRequested() override { return true; }

    HWND window;
    std::atomic<bool> answered{false};
    std::atomic<bool> finished{false};
};

// The steps take the payload by reference, so the worker gets a real reader (of an empty stream).
class EmptyPayload {
public:
    EmptyPayload() {
        testing_support::writeBytes(path, testing_support::launcherWithPayload("MZ", 0, testing_support::tarEnd()));
        reader = std::make_unique<PayloadHandler>(path, errors);
    }

    // The order of these members matters: path needs dir, and reader is destroyed first, before
    // the errors object it was given and the folder of its file.
    testing_support::TempDir dir;
    std::wstring path = dir / L"launcher.exe";
    testing_support::ThrowingErrorProvider errors;
    std::unique_ptr<PayloadHandler> reader;
};

// Runs the worker against a window of this thread and returns whether its final message came.
bool runWorker(const std::shared_ptr<BaseRuntime>& runtime) {
    EmptyPayload payload;
    // STATIC is a class the system registers itself, so the window needs no registration here. It
    // belongs to this thread, whose queue gets what is posted to it.
    HWND window = CreateWindowExW(0, L"STATIC", L"worker test", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    progressWindowHandle = window;
    WorkerArguments arguments{runtime, payload.reader.get(), true};
    { const WorkerThread thread(arguments); }
    MSG message;
    // PeekMessageW does not wait for a message, so the final one must be in the queue once the
    // thread object's scope has ended. Both filter bounds are the same, so no other message of the
    // window counts.
    const bool posted = PeekMessageW(&message, window, tamrix::workerDoneMessage, tamrix::workerDoneMessage, PM_REMOVE);
    DestroyWindow(window);
    return posted;
}

}  // namespace

TEST(WorkerThread, RunsTheStepsInOrderAndKeepsAThrownExitCode) {
    auto runtime = std::make_shared<ScriptedRuntime>(false, "checkRestartRequired", std::make_exception_ptr(0));
    // The variable outlives a test, so an exception left by an earlier one would pass for this
    // run's.
    workerException = nullptr;
    EXPECT_TRUE(runWorker(runtime));
    EXPECT_EQ(runtime->steps,
              (std::vector<std::string>{"nothingToInstall", "unpackdata", "installPrerequisites", "checkRestartRequired"}));
    ASSERT_TRUE(workerException);
    try {
        std::rethrow_exception(workerException);
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }
}

TEST(WorkerThread, SkipsTheUnpackWhenNothingIsToInstall) {
    // The 4 thrown from installPrerequisites ends the run there, so the two recorded steps show
    // that unpackdata was passed over.
    auto runtime = std::make_shared<ScriptedRuntime>(true, "installPrerequisites", std::make_exception_ptr(4));
    workerException = nullptr;
    EXPECT_TRUE(runWorker(runtime));
    EXPECT_EQ(runtime->steps, (std::vector<std::string>{"nothingToInstall", "installPrerequisites"}));
}

TEST(WorkerThread, AnExceptionThatIsNoExitCodeIsKeptAndNamedForTheReport) {
    auto runtime =
        std::make_shared<ScriptedRuntime>(false, "unpackdata", std::make_exception_ptr(std::bad_alloc()));
    workerException = nullptr;
    EXPECT_TRUE(runWorker(runtime)) << "the final message is posted after a failure too";
    ASSERT_TRUE(workerException);
    // Three kinds of exception: bad_alloc gets a fixed text, another std::exception gives its
    // what(), and a thrown double, which has no text, gets the general words.
    EXPECT_EQ(describeException(workerException), L"Out of memory.");
    EXPECT_EQ(describeException(std::make_exception_ptr(std::runtime_error("disk on fire"))), L"disk on fire");
    EXPECT_EQ(describeException(std::make_exception_ptr(3.5)), L"Unknown exception.");
}

TEST(WorkerThread, LeavingItsScopeEarlyWaitsForTheWorkerAndAnswersItsWindowCalls) {
    HWND window = CreateWindowExW(0, L"STATIC", L"worker test", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    progressWindowHandle = window;
    workerException = nullptr;
    auto runtime = std::make_shared<WindowCallingRuntime>(window);
    EmptyPayload payload;
    WorkerArguments arguments{runtime, payload.reader.get(), true};
    try {
        const WorkerThread thread(arguments);
        ASSERT_TRUE(thread.started());
        // The frame is left before any message loop ran.
        throw 4;
    } catch (int) {
    }
    // The worker sets finished only after its window call has returned, at least about 300 ms
    // after it began, so true here shows that leaving the scope waited.
    EXPECT_TRUE(runtime->finished) << "the worker outlived the scope of its arguments";
    EXPECT_TRUE(runtime->answered) << "the wait blocked the worker's call to the window";
    DestroyWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}
