// Asks for the runtime licence once per user and runtime version ("accept.dat").
#include "runtime/licence_acceptance.h"

#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/setup_env.h"
#include "runtime/records/remembered_choices.h"
#include "runtime/runtime_info.h"
#include "ui/license_agreement_provider.h"

void acceptLicence(SetupEnv& env, const RuntimeInfo& info, LicenseAgreementProvider& licence,
                   const std::wstring& licencePath) {
    if (isAgreementAccepted(info.runtimePrefsFolder, info.version)) return;
    if (!licence.show(env.instance, licencePath)) return;
    if (!folderExists(info.runtimePrefsFolder)) createDirectories(info.runtimePrefsFolder);
    writeAgreementAccepted(info.runtimePrefsFolder, info.version, env.logger);
}
