// From the information file to the runtime object: the steps of a run's choices in their order.
#include "runtime/info_payload.h"

#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/logger.h"
#include "core/progress_provider.h"
#include "core/setup_env.h"
#include "core/system_error_text.h"
#include "runtime/application_folder.h"
#include "runtime/folder_preparation.h"
#include "runtime/info_file.h"
#include "runtime/licence_acceptance.h"
#include "runtime/runtime_family.h"

namespace {

void logMode(TXLogger::Logger& logger, const RuntimeInfo& info) {
    if (info.isCompact()) logger.log([](std::ostream& out) { out << "Started in compact mode."; });
    if (info.isDownload()) logger.log([](std::ostream& out) { out << "Started in download mode."; });
    if (info.isEmbeddedInstaller()) logger.log([](std::ostream& out) { out << "Started in embedded installer mode."; });
}

}  // namespace

std::shared_ptr<BaseRuntime> parseInfoPayload(SetupEnv& env, const std::wstring& infoPath,
                                              const std::wstring& licencePath, bool ask,
                                              LicenseAgreementProvider& licence, AskPathProvider& askPath,
                                              bool exactVersion, const std::wstring& runtimePath) {
    InfoFile file(infoPath);
    if (!file.isOpen()) env.errors->reportError(L"version.info could not be read.", lastErrorText());
    RuntimeInfo info;
    const InfoFixedLines lines = readFixedPart(file, env, info);
    info.prefsFolder =
        !env.prefsDir.empty() ? env.prefsDir : userProfileFolder(true) + L"\\.tamrix\\" + lines.prefsName;
    info.runtimePrefsFolder = info.prefsFolder + L"\\runtime";
    logMode(*env.logger, info);

    // Compact mode asks for its folder before the licence, plain embedded mode after it; the
    // installer modes show no licence.
    if (info.isCompact()) chooseCompactRuntimeParent(env, info, askPath);
    if (!info.usesRuntimeInstaller()) acceptLicence(env, info, licence, licencePath);
    if (!info.appName.empty()) env.progress->setTitle(info.appName);
    prepareRuntimeFolder(env, file, info, lines.defaultParent,
                         RuntimeFolderOptions{.ask = ask, .exactVersion = exactVersion, .runtimePath = runtimePath},
                         askPath);
    chooseApplicationFolder(env, info);

    std::shared_ptr<BaseRuntime> runtime = makeRuntime(env, info);
    if (runtime->nothingToInstall() && !runtime->noBridgewayProductsRequested()) runtime->modifyInstallation();
    return runtime;
}
