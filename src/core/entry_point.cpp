// The program's entry: options, the profile check, and the hand-over to the launch driver.
#include <windows.h>

#include "core/constants.h"
#include "core/instance_handle.h"
#include "core/launch_driver.h"
#include "core/launcher_options.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Started from a downloads folder: never load a DLL planted beside the launcher.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    // Windows made from here on take the instance handle from this program-wide slot.
    instanceHandle = instance;

    LauncherOptions options;
    TokenList arguments = parseLauncherOptions(GetCommandLineW(), options);

    if (const int profile = checkProfilePath(); profile != tamrix::exitcode::success) return profile;

    wchar_t modulePath[2048];
    if (GetModuleFileNameW(nullptr, modulePath, 2048) == 0) {
        showErrorBox(L"Not able to determine executable path.");
        return tamrix::exitcode::failure;
    }

    // Window class registration goes here (ends the process with 1 when it fails).

    // Help window goes here, when options.helpRequested(); it returns only when it cannot be built.

    appendPassedOnOptions(options, arguments);

    return createRuntime(instance, arguments, options.tmpdir, options.prefsdir, options.sValue, options.guiEnabled(),
                         options.autoModify, options.ask);
}
