// The run's worker thread: the install steps in their order, whatever they throw kept for the
// main thread, and the final message that ends the main thread's message loop.
#include "core/launch/worker_thread.h"

#include "core/constants.h"
#include "payload/payload_handler.h"
#include "runtime/runtime_family.h"

std::exception_ptr workerException;
HWND progressWindowHandle = nullptr;

WorkerThread::WorkerThread(WorkerArguments& arguments)
    : thread_(CreateThread(nullptr, 0, workerThreadProc, &arguments, 0, nullptr)) {}

WorkerThread::~WorkerThread() {
    if (!thread_) return;
    // Only sent messages are answered here (the worker's progress updates); posted ones are
    // left for a message loop.
    const HANDLE thread = thread_.get();
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

DWORD WINAPI workerThreadProc(LPVOID workerArguments) {
    WorkerArguments& arguments = *static_cast<WorkerArguments*>(workerArguments);
    try {
        BaseRuntime& runtime = *arguments.runtime;
        if (!runtime.nothingToInstall()) runtime.unpackdata(*arguments.payload);
        if (!arguments.guiEnabled && dynamic_cast<CadEmbeddedRuntime*>(&runtime) != nullptr) {
            runtime.updateIniFile();
        } else {
            runtime.installPrerequisites();
        }
        runtime.checkRestartRequired();
        runtime.unpackApplicationFiles(*arguments.payload);
    } catch (...) {
        workerException = std::current_exception();
    }
    PostMessageW(progressWindowHandle, tamrix::workerDoneMessage, 0, 0);
    return 0;
}
