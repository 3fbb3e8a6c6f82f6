// Chooses the application folder from the user's preferences, falling back to the setup folder.
#include "runtime/application_folder.h"

#include "core/folder_tree.h"
#include "core/setup_env.h"
#include "runtime/records/remembered_choices.h"
#include "runtime/runtime_info.h"

void chooseApplicationFolder(SetupEnv& env, const RuntimeInfo& info) {
    if (!env.appFolder.empty()) return;
    const std::wstring parent = readPrefs(info.prefsFolder, L"tempfiles.tempfiles.tmpdir", *env.logger);
    if (parent.empty()) {
        env.appFolder = env.setupTempDir;
        return;
    }
    // A folder that cannot be made leaves the run in the setup folder rather than ending it.
    try {
        env.appFolder = createUniqueDirectory(parent, L"applicationfolder_" + env.processId);
    } catch (int) {
        env.appFolder = env.setupTempDir;
    }
}
