// One run of the launcher: setup folder and log, the first files from the payload, the
// information reader, the worker thread with the main thread's message loop, the start of
// the application and the clean-up.
#include "core/launch_driver.h"

#include <new>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/logger.h"
#include "core/setup_env.h"
#include "core/text_conversion.h"
#include "core/win_handles.h"
#include "core/window_holder.h"
#include "payload/payload_handler.h"
#include "runtime/folder_lock.h"
#include "runtime/info_file.h"
#include "runtime/runtime_family.h"
#include "ui/ask_path_dialog.h"
#include "ui/license_agreement.h"
#include "ui/progress_window.h"

// Carries one run on two threads. createRuntime makes the setup folder, the log and the error
// handler, runWithErrorHandler adds the progress window and the environment, and runProtectedPhase
// extracts the first files, reads the information and starts the worker. The worker installs while
// the main thread pumps messages; it leaves any exception in workerException and posts a message
// to progressWindowHandle. After the join the main thread rethrows that exception or starts the
// application. Steps give up by throwing an int, which createRuntime returns as the exit code.
std::exception_ptr workerException;
// Set before the worker starts, so the worker reads it without a lock. It keeps its value after
// the window is destroyed, so non-null does not mean that the window still exists.
HWND progressWindowHandle = nullptr;

namespace {

// One list for both ends of the run: runProtectedPhase extracts these names and cleanUp deletes
// them, so a name added here is covered by both.
const wchar_t* const firstFileNames[] = {tamrix::versionInfoName, tamrix::licenseTextName,
                                         tamrix::prerequisitesInstallerName};

// The file name without folder and extension: the progress window's heading.
std::wstring programName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // The dot is sought in the name alone, so one in a folder name does not count, and only the
    // last extension goes: "C:\v1.2\Viewer.setup.exe" gives "Viewer.setup".
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    return name;
}

// "-exactversion" and "-runtimepath" stay in the list: the application sees them too.
void scanRuntimeOptions(const TokenList& arguments, bool& exactVersion, std::wstring& runtimePath) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == L"-exactversion") exactVersion = true;
        // Taking the value with ++i keeps a path that reads like an option from being scanned as
        // one. Standing last, the option is ignored; given twice, the last value wins.
        if (arguments[i] == L"-runtimepath" && i + 1 < arguments.size()) runtimePath = arguments[++i];
    }
}

// Pumps until the progress window is destroyed on the worker's final message.
void pumpUntilWorkerDone() {
    MSG message;
    for (;;) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == 0) return;
        if (result == -1) continue;
        // Destroyed here because only the thread that made a window may destroy it; the worker can
        // merely post the request. The loop itself ends on WM_QUIT.
        if (message.message == tamrix::workerDoneMessage) DestroyWindow(progressWindowHandle);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

struct RunOptions {
    bool ask = false;
    bool exactVersion = false;
    std::wstring runtimePath;
    std::wstring launcherPath;
};

// Steps that end early by a thrown exit code; the caller turns that into the result.
void runProtectedPhase(SetupEnv& env, KwErrorProvider& errors, const TokenList& arguments, const RunOptions& options) {
    if (progressWindowHandle == nullptr) errors.reportError(L"Could not create the progress window.", lastErrorText());

    std::wstring payloadPath = launcherPath();
    PayloadHandler payload(payloadPath, errors);
    env.logger->log([&](std::ostream& out) {
        out << "Extracting data payload from " << toUtf8(options.launcherPath) << " to " << toUtf8(env.setupTempDir);
    });
    payload.extractFiles(env.setupTempDir, {std::begin(firstFileNames), std::end(firstFileNames)});

    const std::wstring infoPath = env.setupTempDir + L"\\" + tamrix::versionInfoName;
    if (GetFileAttributesW(infoPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        errors.reportError(std::wstring(tamrix::versionInfoName) + L" could not be found in payload.", L"");
    }
    std::shared_ptr<BaseRuntime> runtime =
        parseInfoPayload(env, infoPath, env.setupTempDir + L"\\" + tamrix::licenseTextName, options.ask,
                         licenseAgreement, askPathDialog, options.exactVersion, options.runtimePath);

    // The worker gets pointers into this frame, to this struct and to payload, so the function
    // must not be left while the thread runs.
    WorkerArguments worker{runtime, &payload, env.guiEnabled};
    const tamrix::UniqueHandle thread(CreateThread(nullptr, 0, workerThreadProc, &worker, 0, nullptr));
    // Without a worker no final message would ever end the loop.
    if (!thread) errors.reportError(L"Could not start the worker thread.", lastErrorText());
    pumpUntilWorkerDone();
    // The message is posted before the thread has returned, so its arrival does not prove that the
    // worker is done with this frame. The wait also orders the worker's write to workerException
    // before the read below.
    WaitForSingleObject(thread.get(), INFINITE);
    // The exchange empties the global before the rethrow; an int thrown by the worker then reaches
    // createRuntime as if thrown on this thread.
    if (workerException) std::rethrow_exception(std::exchange(workerException, nullptr));

    runtime->install3dMouseConfig();
    runtime->startProgram(arguments);
    if (openLockFiles.count(runtime->env.runtimeRoot) != 0) {
        releaseLockFile(runtime->env.runtimeRoot);
        runtime->env.progress->hide();
    }
}

void cleanUp(const SetupEnv& env, TXLogger::Logger& log) {
    // The log is open without delete sharing, so it must be closed before DeleteFileW below can
    // succeed. The copy, which replaces an older one, is taken before that.
    log.close();
    CopyFileW(log.path.c_str(), (env.appFolder + L"\\runtimelog.log").c_str(), FALSE);
    for (const wchar_t* name : firstFileNames) DeleteFileW((env.setupTempDir + L"\\" + name).c_str());
    std::vector<std::wstring> left;
    listFiles(env.setupTempDir + L"\\*", left);
    if (left.empty()) RemoveDirectoryW(env.setupTempDir.c_str());
    DeleteFileW(log.path.c_str());
}

}  // namespace

DWORD WINAPI workerThreadProc(LPVOID workerArguments) {
    WorkerArguments& arguments = *static_cast<WorkerArguments*>(workerArguments);
    // An exception leaving a thread procedure would end the process, so it is stored for the main
    // thread instead. A throw skips the remaining steps but not the final message.
    try {
        BaseRuntime& runtime = *arguments.runtime;
        // Only this unpacking is skipped when nothing is to be installed; the steps below run
        // regardless.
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

// Rethrowing is how the type is found out; bad_alloc stands first because its base,
// std::exception, would catch it too. A thrown int ends as "Unknown exception.", and the pointer
// must not be null.
std::wstring describeException(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return L"Out of memory.";
    } catch (const std::exception& e) {
        return toWide(e.what());
    } catch (...) {
    }
    return L"Unknown exception.";
}

namespace {

// Steps 8 to the end of a run once the log and the error handler exist.
int runWithErrorHandler(HINSTANCE instance, const TokenList& arguments, const std::wstring& tmpdir,
                        const std::wstring& prefsdir, const std::wstring& sValue, bool guiEnabled, bool autoModify,
                        const std::wstring& processId, const RunOptions& runOptions, TXLogger::Logger& log,
                        KwErrorHandler& errors) {
    RunOptions options = runOptions;
    options.launcherPath = launcherPath();
    ProgressWindow progress(programName(options.launcherPath));
    errors.progress = &progress;
    progressWindowHandle = progress.window;
    // The handler must not reach the window object once this frame is gone.
    const tamrix::ScopeExit detach([&errors] { errors.progress = nullptr; });

    SetupEnv env;
    env.instance = instance;
    env.processId = processId;
    env.setupTempDir = *errors.tempFolder;
    env.prefsDir = prefsdir;
    env.guiEnabled = guiEnabled;
    env.sValue = sValue;
    env.autoModify = autoModify;
    env.logger = &log;
    env.errors = &errors;
    env.progress = &progress;
    if (!tmpdir.empty()) env.appFolder = env.setupTempDir;

    runProtectedPhase(env, errors, arguments, options);
    cleanUp(env, log);
    return tamrix::exitcode::success;
}

}  // namespace

int createRuntime(HINSTANCE instance, const TokenList& arguments, const std::wstring& tmpdir,
                  const std::wstring& prefsdir, const std::wstring& sValue, bool guiEnabled, bool autoModify,
                  bool ask) {
    licenseAgreement.enabled = guiEnabled;
    WindowHolder holder(instance);
    const std::wstring processId = std::to_wstring(GetCurrentProcessId());
    const std::wstring tmpParent = !tmpdir.empty() ? tmpdir : safeTempPath();
    RunOptions options;
    options.ask = ask;
    scanRuntimeOptions(arguments, options.exactVersion, options.runtimePath);

    std::wstring setupFolder;
    try {
        setupFolder = createUniqueDirectory(tmpParent, L"runtimesetup_" + processId);
    } catch (int) {
        // Neither the run's log nor its error handler exists yet, so the error goes out with a
        // logger that has no file and drops its lines.
        holder.destroyWindow();
        TXLogger::Logger noFile;
        return kwSetupError(L"Unable to create temporary install directory.", L"", L"", noFile, guiEnabled);
    }

    TXLogger::Logger log(tmpParent + L"\\runtimesetup_" + processId + L".log");
    KwErrorHandler errors(&setupFolder, &log, &holder, guiEnabled);
    try {
        return runWithErrorHandler(instance, arguments, tmpdir, prefsdir, sValue, guiEnabled, autoModify, processId,
                                   options, log, errors);
    } catch (int code) {
        return code;
    } catch (...) {
        // Anything else (out of memory, a library failure) ends the run like a reported error.
        const std::exception_ptr failure = std::current_exception();
        if (progressWindowHandle != nullptr && IsWindow(progressWindowHandle)) {
            ShowWindow(progressWindowHandle, SW_HIDE);
        }
        // An int thrown while reporting is the exit code; an exception of another kind is
        // swallowed and gives the general failure code.
        try {
            errors.reportError(L"Unexpected failure: " + describeException(failure), L"");
        } catch (int code) {
            return code;
        } catch (...) {
        }
        return tamrix::exitcode::failure;
    }
}
