// The run's worker thread: the install steps off the main thread, so that the windows keep
// answering, and the hand-back of whatever the steps threw.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>

#include "core/unique_handles.h"

class BaseRuntime;
class PayloadHandler;

// What the driver hands to the worker; it lives on the driver's frame for the worker phase.
struct WorkerArguments {
    std::shared_ptr<BaseRuntime> runtime;
    PayloadHandler* payload = nullptr;
    bool guiEnabled = true;
};

// The run's worker thread on workerThreadProc. Leaving its scope on any path waits for the
// worker, whose arguments live on the caller's frame; meanwhile the worker's calls to the
// windows of this thread are answered, so that the wait cannot block them.
class WorkerThread {
public:
    explicit WorkerThread(WorkerArguments& arguments);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False, with the system's error as the last error, when the thread could not be made.
    bool started() const { return thread_.valid(); }

private:
    tamrix::UniqueHandle thread_;
};

// Whatever the worker threw; read by the main thread only after the join.
extern std::exception_ptr workerException;
// The progress window, to which the worker posts its final message.
extern HWND progressWindowHandle;

// Runs the install steps; always ends by posting the worker-done message. Returns 0.
DWORD WINAPI workerThreadProc(LPVOID workerArguments);
