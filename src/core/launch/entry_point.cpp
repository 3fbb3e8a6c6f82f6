// The program's entry: options, the profile check, and the hand-over to the launch driver.
#include <windows.h>

#include "core/constants.h"
#include "core/error_box.h"
#include "core/file_helpers.h"
#include "core/instance_handle.h"
#include "core/launch/driver.h"
#include "core/launcher_options.h"
#include "ui/help_window.h"
#include "ui/window_class.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Started from a downloads folder: never load a DLL planted beside the launcher.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    // Windows made from here on take the instance handle from this program-wide slot.
    instanceHandle = instance;

    LauncherOptions options;
    TokenList arguments = parseLauncherOptions(GetCommandLineW(), options);

    if (const int profile = checkProfilePath(); profile != tamrix::exitcode::success) return profile;

    if (launcherPath(2048).empty()) {
        showErrorBox(L"Not able to determine executable path.");
        return tamrix::exitcode::failure;
    }

    registerWindowClass();

    // Closing the help window ends the process; showHelp returns only when it could not be built.
    if (options.helpRequested()) {
        try {
            showHelp(instance, options.tmpdir);
        } catch (int exitCode) {
            return exitCode;
        }
    }

    appendPassedOnOptions(options, arguments);

    return createRuntime(instance, arguments, options.tmpdir, options.prefsdir, options.sValue, options.guiEnabled(),
                         options.autoModify, options.ask);
}
