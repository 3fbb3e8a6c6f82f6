// Constructors of the runtime variants, the steps that do nothing, and the factory that picks
// the variant from the information record.
#include "runtime/runtime_family.h"

// Builds the runtime variants and chooses between them. makeRuntime reads the mode and CAD flag of
// the information record, and each constructor passes environment and record down to this one,
// which keeps its own copies. The empty bodies are defaults, so a caller can run the same steps on
// any variant and only the overriding ones act.
BaseRuntime::BaseRuntime(const SetupEnv& env, const RuntimeInfo& info)
    : env(env), logger(env.logger), info(info), runtimeRoot(info.runtimeRoot) {}

BaseRuntime::~BaseRuntime() = default;

void BaseRuntime::modifyInstallation() {}

EmbeddedRuntime::EmbeddedRuntime(const SetupEnv& env, const RuntimeInfo& info)
    : BaseRuntime(env, info), externalInstallers(env, info) {}

EmbeddedRuntime::~EmbeddedRuntime() = default;

CadEmbeddedRuntime::CadEmbeddedRuntime(const SetupEnv& env, const RuntimeInfo& info) : EmbeddedRuntime(env, info) {}

RuntimeInstallerBase::RuntimeInstallerBase(const SetupEnv& env, const RuntimeInfo& info) : BaseRuntime(env, info) {}

void RuntimeInstallerBase::checkRestartRequired() {}
void RuntimeInstallerBase::installPrerequisites() {}
void RuntimeInstallerBase::install3dMouseConfig() {}
void RuntimeInstallerBase::advanceCopyProgress(int) {}
void RuntimeInstallerBase::advanceDownloadProgress(int) {}

DownloadRuntime::DownloadRuntime(const SetupEnv& env, const RuntimeInfo& info) : RuntimeInstallerBase(env, info) {}

DownloadRuntime::~DownloadRuntime() = default;

EmbeddedInstallerRuntime::EmbeddedInstallerRuntime(const SetupEnv& env, const RuntimeInfo& info)
    : RuntimeInstallerBase(env, info) {}

std::shared_ptr<BaseRuntime> makeRuntime(const SetupEnv& env, const RuntimeInfo& info) {
    if (info.isEmbeddedInstaller()) return std::make_shared<EmbeddedInstallerRuntime>(env, info);
    if (info.isDownload()) return std::make_shared<DownloadRuntime>(env, info);
    if (info.isCad()) return std::make_shared<CadEmbeddedRuntime>(env, info);
    return std::make_shared<EmbeddedRuntime>(env, info);
}
