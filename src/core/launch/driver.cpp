// One run of the launcher, its steps in their order: the setup folder and the log, the progress
// window, the first files from the payload, the information file, the install steps on the
// worker thread (worker_thread.cpp) while this thread pumps the windows' messages, the start of
// the application and the clean-up. The entry point (entry_point.cpp) hands over to createRuntime.
#include "core/launch/driver.h"

#include <new>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/launch/worker_thread.h"
#include "core/logger.h"
#include "core/setup_env.h"
#include "core/system_error_text.h"
#include "core/temp_folder.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "core/window_holder.h"
#include "payload/payload_handler.h"
#include "runtime/info_payload.h"
#include "runtime/records/folder_lock.h"
#include "runtime/runtime_family.h"
#include "ui/ask_path_dialog.h"
#include "ui/license_agreement.h"
#include "ui/message_loop.h"
#include "ui/progress_window.h"

namespace {

const wchar_t* const firstFileNames[] = {tamrix::versionInfoName, tamrix::licenseTextName,
                                         tamrix::prerequisitesInstallerName};

// The record of one run: the environment that the runtime objects share, completed as the
// setup folder, the log, the error handler and the progress window are made, and beside it
// what only the driver reads.
struct LaunchRun {
    SetupEnv env;
    const TokenList& arguments;
    bool ask = false;
    bool exactVersion = false;
    std::wstring runtimePath;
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

// The file name without folder and extension: the progress window's heading.
std::wstring programName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    return name;
}

// The information file, the licence text and the prerequisites' installer, into the setup folder.
void extractFirstFiles(const LaunchRun& run, PayloadHandler& payload) {
    const SetupEnv& env = run.env;
    env.logger->log([&](std::ostream& out) {
        out << "Extracting data payload from " << toUtf8(run.launcherPath) << " to " << toUtf8(env.setupTempDir);
    });
    payload.extractFiles(env.setupTempDir, {std::begin(firstFileNames), std::end(firstFileNames)});
}

// Asks what must be asked, prepares the runtime folder and makes the runtime object.
std::shared_ptr<BaseRuntime> readInformationFile(LaunchRun& run, PayloadHandler& payload, KwErrorProvider& errors) {
    SetupEnv& env = run.env;
    const std::wstring infoPath = env.setupTempDir + L"\\" + tamrix::versionInfoName;
    if (GetFileAttributesW(infoPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        payload.file.reset();
        errors.reportError(std::wstring(tamrix::versionInfoName) + L" could not be found in payload.", L"");
    }
    return parseInfoPayload(env, infoPath, env.setupTempDir + L"\\" + tamrix::licenseTextName, run.ask,
                            licenseAgreement, askPathDialog, run.exactVersion, run.runtimePath);
}

// The worker's final message closes the progress window, whose destruction ends the loop.
void destroyProgressWindowWhenWorkerDone(const MSG& message) {
    if (message.message == tamrix::workerDoneMessage) DestroyWindow(progressWindowHandle);
}

// The install steps on the worker thread; what it threw is thrown again here, after the join.
void runInstallSteps(const std::shared_ptr<BaseRuntime>& runtime, PayloadHandler& payload, bool guiEnabled,
                     KwErrorProvider& errors) {
    WorkerArguments worker{runtime, &payload, guiEnabled};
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
}

void startApplication(BaseRuntime& runtime, const TokenList& arguments) {
    runtime.install3dMouseConfig();
    runtime.startProgram(arguments);
    if (openLockFiles.count(runtime.env.runtimeRoot) != 0) {
        releaseLockFile(runtime.env.runtimeRoot);
        runtime.env.progress->hide();
    }
}

// Steps that end early by a thrown exit code; the caller turns that into the result. The
// payload and the runtime object are gone when it returns, before the clean-up.
void runProtectedPhase(LaunchRun& run, KwErrorProvider& errors) {
    // The system's error of the failed creation is overwritten by the calls that followed it
    // while the window was built: no details rather than wrong ones.
    if (progressWindowHandle == nullptr) errors.reportError(L"Could not create the progress window.", L"");

    // Read again: the payload reader may turn it into the sibling ".dat" file's path.
    std::wstring payloadPath = launcherPath();
    PayloadHandler payload(payloadPath, errors, run.env.logger);
    extractFirstFiles(run, payload);
    const std::shared_ptr<BaseRuntime> runtime = readInformationFile(run, payload, errors);
    runInstallSteps(runtime, payload, run.env.guiEnabled, errors);
    startApplication(*runtime, run.arguments);
}

void cleanUp(const SetupEnv& env) {
    TXLogger::Logger& log = *env.logger;
    log.close();
    CopyFileW(log.path.c_str(), (env.appFolder + L"\\runtimelog.log").c_str(), FALSE);
    for (const wchar_t* name : firstFileNames) DeleteFileW((env.setupTempDir + L"\\" + name).c_str());
    std::vector<std::wstring> left;
    listFiles(env.setupTempDir + L"\\*", left);
    if (left.empty()) RemoveDirectoryW(env.setupTempDir.c_str());
    DeleteFileW(log.path.c_str());
}

// The run once its log and error handler exist: the progress window, the protected phase and,
// when that ends normally, the clean-up.
int runWithErrorHandler(LaunchRun& run, KwErrorHandler& errors) {
    ProgressWindow progress(programName(run.launcherPath));
    errors.progress = &progress;
    run.env.progress = &progress;
    progressWindowHandle = progress.window;
    // Neither the handler nor the record may reach the window object once this frame is gone.
    const tamrix::ScopeExit detach([&errors, &run] {
        errors.progress = nullptr;
        run.env.progress = nullptr;
    });

    runProtectedPhase(run, errors);
    cleanUp(run.env);
    return tamrix::exitcode::success;
}

// Anything but an exit code (out of memory, a library failure) ends the run like a reported error.
int reportUnexpectedFailure(const std::exception_ptr& failure, KwErrorHandler& errors) {
    if (progressWindowHandle != nullptr && IsWindow(progressWindowHandle)) ShowWindow(progressWindowHandle, SW_HIDE);
    try {
        errors.reportError(L"Unexpected failure: " + describeException(failure), L"");
    } catch (int code) {
        return code;
    } catch (...) {
    }
    return tamrix::exitcode::failure;
}

}  // namespace

int createRuntime(HINSTANCE instance, const TokenList& arguments, const std::wstring& tmpdir,
                  const std::wstring& prefsdir, const std::wstring& sValue, bool guiEnabled, bool autoModify,
                  bool ask) {
    licenseAgreement.enabled = guiEnabled;
    WindowHolder holder(instance);
    LaunchRun run{.env = {}, .arguments = arguments, .ask = ask, .exactVersion = false, .runtimePath = {},
                  .launcherPath = launcherPath()};
    SetupEnv& env = run.env;
    env.instance = instance;
    env.processId = std::to_wstring(GetCurrentProcessId());
    env.prefsDir = prefsdir;
    env.guiEnabled = guiEnabled;
    env.sValue = sValue;
    env.autoModify = autoModify;
    scanRuntimeOptions(run);

    std::wstring tmpParent = tmpdir;
    try {
        if (tmpParent.empty()) tmpParent = safeTempPath();
    } catch (const TempFolderRefused& refused) {
        holder.destroyWindow();
        TXLogger::Logger noFile;
        return kwSetupError(refused.message, refused.details, L"", noFile, guiEnabled);
    }

    try {
        // Another user must not change what is read or started elevated from it.
        env.setupTempDir = createUniqueDirectory(tmpParent, L"runtimesetup_" + env.processId, Access::ownerOnly);
    } catch (int) {
        holder.destroyWindow();
        TXLogger::Logger noFile;
        return kwSetupError(L"Unable to create temporary install directory.", L"", L"", noFile, guiEnabled);
    }
    if (!tmpdir.empty()) env.appFolder = env.setupTempDir;

    // Beside the setup folder, in a folder that other users may write to when the user's
    // temporary folder cannot be used.
    TXLogger::Logger log(tmpParent + L"\\runtimesetup_" + env.processId + L".log", Access::ownerOnly);
    KwErrorHandler errors(&env.setupTempDir, &log, &holder, guiEnabled);
    env.logger = &log;
    env.errors = &errors;
    try {
        return runWithErrorHandler(run, errors);
    } catch (int code) {
        return code;
    } catch (...) {
        return reportUnexpectedFailure(std::current_exception(), errors);
    }
}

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
