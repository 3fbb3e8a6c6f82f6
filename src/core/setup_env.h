// The environment of one run: held by the driver's record of the run, completed by the
// information reader and copied by value into every runtime object.
#pragma once

#include <windows.h>

#include <string>

namespace TXLogger {
class Logger;
}
class KwErrorProvider;
class ProgressProvider;

struct SetupEnv {
    HINSTANCE instance = nullptr;
    std::wstring processId;
    std::wstring setupTempDir;
    std::wstring prefsDir;
    std::wstring appFolder;
    std::wstring runtimeRoot;
    bool guiEnabled = true;
    std::wstring sValue;
    bool autoModify = false;
    std::wstring developmentHeader;
    // Borrowed: they belong to the driver's frame and outlive every copy in use.
    TXLogger::Logger* logger = nullptr;
    KwErrorProvider* errors = nullptr;
    ProgressProvider* progress = nullptr;
};
