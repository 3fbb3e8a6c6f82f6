// One run of the launcher: setup folder and log, the first files from the payload, the
// information reader, the worker thread (worker_thread.cpp) with the main thread's message
// loop, the start of the application and the clean-up.
#include "core/launch/driver.h"

#include <new>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/launch/worker_thread.h"
#include "core/logger.h"
#include "core/setup_env.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "core/window_holder.h"
#include "payload/payload_handler.h"
#include "runtime/info_file.h"
#include "runtime/records/folder_lock.h"
#include "runtime/runtime_family.h"
#include "ui/ask_path_dialog.h"
#include "ui/license_agreement.h"
#include "ui/message_loop.h"
#include "ui/progress_window.h"

namespace {

const wchar_t* const firstFileNames[] = {tamrix::versionInfoName, tamrix::licenseTextName,
                                         tamrix::prerequisitesInstallerName};

// The file name without folder and extension: the progress window's heading.
std::wstring programName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    return name;
}

// Everything a run takes from its options and its start, filled once by createRuntime.
struct LaunchRun {
    HINSTANCE instance = nullptr;
    const TokenList& arguments;
    std::wstring tmpdir;
    std::wstring prefsdir;
    std::wstring sValue;
    bool guiEnabled = true;
    bool autoModify = false;
    bool ask = false;
    bool exactVersion = false;
    std::wstring runtimePath;
    std::wstring processId;
    // Read once for the progress window's heading and the log.
    std::wstring launcherPath;
};

// "-exactversion" and "-runtimepath" stay in the list: the application sees them too.
void scanRuntimeOptions(LaunchRun& run) {
    const TokenList& arguments = run.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == L"-exactversion") run.exactVersion = true;
        if (arguments[i] == L"-runtimepath" && i + 1 < arguments.size()) run.runtimePath = arguments[++i];
    }
}

// The worker's final message closes the progress window, whose destruction ends the loop.
void destroyProgressWindowWhenWorkerDone(const MSG& message) {
    if (message.message == tamrix::workerDoneMessage) DestroyWindow(progressWindowHandle);
}

// Steps that end early by a thrown exit code; the caller turns that into the result.
void runProtectedPhase(SetupEnv& env, KwErrorProvider& errors, const LaunchRun& run) {
    // The system's error of the failed creation is overwritten by the calls that followed it
    // while the window was built: no details rather than wrong ones.
    if (progressWindowHandle == nullptr) errors.reportError(L"Could not create the progress window.", L"");

    // Read again: the payload reader may turn it into the sibling ".dat" file's path.
    std::wstring payloadPath = launcherPath();
    PayloadHandler payload(payloadPath, errors, env.logger);
    env.logger->log([&](std::ostream& out) {
        out << "Extracting data payload from " << toUtf8(run.launcherPath) << " to " << toUtf8(env.setupTempDir);
    });
    payload.extractFiles(env.setupTempDir, {std::begin(firstFileNames), std::end(firstFileNames)});

    const std::wstring infoPath = env.setupTempDir + L"\\" + tamrix::versionInfoName;
    if (GetFileAttributesW(infoPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        payload.file.reset();
        errors.reportError(std::wstring(tamrix::versionInfoName) + L" could not be found in payload.", L"");
    }
    std::shared_ptr<BaseRuntime> runtime =
        parseInfoPayload(env, infoPath, env.setupTempDir + L"\\" + tamrix::licenseTextName, run.ask, licenseAgreement,
                         askPathDialog, run.exactVersion, run.runtimePath);

    WorkerArguments worker{runtime, &payload, env.guiEnabled};
    {
        const WorkerThread thread(worker);
        // Without a worker no final message would ever end the loop.
        if (!thread.started()) {
            const std::wstring reason = lastErrorText();
            payload.file.reset();
            errors.reportError(L"Could not start the worker thread.", reason);
        }
        runMessageLoop(destroyProgressWindowWhenWorkerDone);
    }
    if (workerException) std::rethrow_exception(std::exchange(workerException, nullptr));

    runtime->install3dMouseConfig();
    runtime->startProgram(run.arguments);
    if (openLockFiles.count(runtime->env.runtimeRoot) != 0) {
        releaseLockFile(runtime->env.runtimeRoot);
        runtime->env.progress->hide();
    }
}

void cleanUp(const SetupEnv& env, TXLogger::Logger& log) {
    log.close();
    CopyFileW(log.path.c_str(), (env.appFolder + L"\\runtimelog.log").c_str(), FALSE);
    for (const wchar_t* name : firstFileNames) DeleteFileW((env.setupTempDir + L"\\" + name).c_str());
    std::vector<std::wstring> left;
    listFiles(env.setupTempDir + L"\\*", left);
    if (left.empty()) RemoveDirectoryW(env.setupTempDir.c_str());
    DeleteFileW(log.path.c_str());
}

}  // namespace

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

// The run once its log and error handler exist: the progress window, the run's environment,
// the protected phase and, when that ends normally, the clean-up.
int runWithErrorHandler(const LaunchRun& run, TXLogger::Logger& log, KwErrorHandler& errors) {
    ProgressWindow progress(programName(run.launcherPath));
    errors.progress = &progress;
    progressWindowHandle = progress.window;
    // The handler must not reach the window object once this frame is gone.
    const tamrix::ScopeExit detach([&errors] { errors.progress = nullptr; });

    SetupEnv env;
    env.instance = run.instance;
    env.processId = run.processId;
    env.setupTempDir = *errors.tempFolder;
    env.prefsDir = run.prefsdir;
    env.guiEnabled = run.guiEnabled;
    env.sValue = run.sValue;
    env.autoModify = run.autoModify;
    env.logger = &log;
    env.errors = &errors;
    env.progress = &progress;
    if (!run.tmpdir.empty()) env.appFolder = env.setupTempDir;

    runProtectedPhase(env, errors, run);
    cleanUp(env, log);
    return tamrix::exitcode::success;
}

}  // namespace

int createRuntime(HINSTANCE instance, const TokenList& arguments, const std::wstring& tmpdir,
                  const std::wstring& prefsdir, const std::wstring& sValue, bool guiEnabled, bool autoModify,
                  bool ask) {
    licenseAgreement.enabled = guiEnabled;
    WindowHolder holder(instance);
    LaunchRun run{.instance = instance,
                  .arguments = arguments,
                  .tmpdir = tmpdir,
                  .prefsdir = prefsdir,
                  .sValue = sValue,
                  .guiEnabled = guiEnabled,
                  .autoModify = autoModify,
                  .ask = ask,
                  .exactVersion = false,
                  .runtimePath = {},
                  .processId = std::to_wstring(GetCurrentProcessId()),
                  .launcherPath = launcherPath()};
    scanRuntimeOptions(run);
    const std::wstring& processId = run.processId;
    std::wstring tmpParent = tmpdir;
    try {
        if (tmpParent.empty()) tmpParent = safeTempPath();
    } catch (const TempFolderRefused& refused) {
        holder.destroyWindow();
        TXLogger::Logger noFile;
        return kwSetupError(refused.message, refused.details, L"", noFile, guiEnabled);
    }

    std::wstring setupFolder;
    try {
        // Another user must not change what is read or started elevated from it.
        setupFolder = createUniqueDirectory(tmpParent, L"runtimesetup_" + processId, Access::ownerOnly);
    } catch (int) {
        holder.destroyWindow();
        TXLogger::Logger noFile;
        return kwSetupError(L"Unable to create temporary install directory.", L"", L"", noFile, guiEnabled);
    }

    // Beside the setup folder, in a folder that other users may write to when the user's
    // temporary folder cannot be used.
    TXLogger::Logger log(tmpParent + L"\\runtimesetup_" + processId + L".log", Access::ownerOnly);
    KwErrorHandler errors(&setupFolder, &log, &holder, guiEnabled);
    try {
        return runWithErrorHandler(run, log, errors);
    } catch (int code) {
        return code;
    } catch (...) {
        // Anything else (out of memory, a library failure) ends the run like a reported error.
        const std::exception_ptr failure = std::current_exception();
        if (progressWindowHandle != nullptr && IsWindow(progressWindowHandle)) {
            ShowWindow(progressWindowHandle, SW_HIDE);
        }
        try {
            errors.reportError(L"Unexpected failure: " + describeException(failure), L"");
        } catch (int code) {
            return code;
        } catch (...) {
        }
        return tamrix::exitcode::failure;
    }
}
