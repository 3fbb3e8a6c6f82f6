// What the information file says and what the launcher decided from it; copied by value
// into the runtime object and its prerequisites handler.
#pragma once

#include <string>
#include <vector>

struct RuntimeInfo {
    std::wstring version;
    std::wstring prefsFolder;
    std::wstring runtimePrefsFolder;
    std::wstring mode;
    std::wstring modelFileName;
    std::wstring appName;
    std::wstring locale;
    std::wstring cadFlag;
    std::wstring progressDisplay;
    std::wstring userPluginArchive;
    std::wstring folderPolicy;
    // The chosen folder: the parent of the root of an unpacked runtime, the root of an installed one.
    std::wstring runtimeParent;
    std::wstring runtimeRoot;
    // Products named in the file and not yet registered, in file order.
    std::vector<std::wstring> bridgewayToRegister;
    // Archive names ("<set>.isa") of the sets named in the file and not yet installed, in file order.
    std::vector<std::wstring> archivesToInstall;
};
