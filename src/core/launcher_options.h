// The launcher's own options: the option table and the profile-path rule.
#pragma once

#include "core/argument_parser.h"

#include <string>

struct LauncherOptions {
    std::wstring tmpdir;
    std::wstring terrorGui;
    std::wstring run;
    std::wstring render3d;  // "-3drend"
    std::wstring prefsdir;
    std::wstring sValue;
    std::wstring vm;
    bool help = false;      // "-h"
    bool helpLong = false;  // "-help"
    bool ask = false;
    bool autoModify = false;

    // Windows stay enabled unless "-terrorGui" is exactly "off".
    bool guiEnabled() const { return terrorGui != L"off"; }
    bool helpRequested() const { return help || helpLong; }
};

// Splits the command-line text, drops the program's own path, takes the launcher's options
// out and returns what remains for the application (without the re-appended options).
TokenList parseLauncherOptions(const std::wstring& commandLine, LauncherOptions& options);

// Appends "-3drend", "-tmpdir", "-prefsdir" and "-vm" (its value in double quotes), each
// with its value and only when that is not empty, to the back of the argument list.
void appendPassedOnOptions(const LauncherOptions& options, TokenList& arguments);

// 0 when the user profile folder may be used, else 4 after its message box.
int checkProfilePath();
// The rule itself, on a given profile path: "!" is tested before "#", at most one box.
int checkProfilePath(const std::wstring& profile);
