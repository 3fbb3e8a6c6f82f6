// The launch driver: one run from the parsed options to the started application, with the
// install steps on a worker thread while the main thread pumps window messages.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>

#include "core/argument_parser.h"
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

// One run of the launcher; the result is the process exit code.
int createRuntime(HINSTANCE instance, const TokenList& arguments, const std::wstring& tmpdir,
                  const std::wstring& prefsdir, const std::wstring& sValue, bool guiEnabled, bool autoModify,
                  bool ask);

// The text that names a failure that is not an exit code, for the log and the error box.
std::wstring describeException(const std::exception_ptr& failure);
