// The program's entry: options, the profile check, and the hand-over to the launch driver.
#include <windows.h>

#include "core/constants.h"
#include "core/instance_handle.h"
#include "core/launcher_options.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Started from a downloads folder: never load a DLL planted beside the launcher.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    LauncherOptions options;
    TokenList arguments = parseLauncherOptions(GetCommandLineW(), options);
    instanceHandle = instance;

    if (const int profile = checkProfilePath(); profile != 0) return profile;

    wchar_t modulePath[2048];
    if (GetModuleFileNameW(nullptr, modulePath, 2048) == 0) {
        showErrorBox(L"Not able to determine executable path.");
        return tamrix::exitcode::failure;
    }

    appendPassedOnOptions(options, arguments);
    return tamrix::exitcode::success;
}
