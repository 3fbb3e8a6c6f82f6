// Turns the chosen runtime folder into the runtime root: locks it, reads the pending lists
// and checks that the runtime can be used as it is.
#pragma once

#include <string>

struct SetupEnv;
class KwErrorProvider;
struct RuntimeInfo;
class InfoFile;
namespace TXLogger {
class Logger;
}

// Compact and plain embedded mode: the root is the parent folder + "\" + the version.
void prepareUnpackedRuntimeFolder(SetupEnv& env, InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger,
                                  bool compact, bool asked);

// Download and embedded installer mode: the root is the chosen folder itself.
void prepareInstalledRuntimeFolder(SetupEnv& env, InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger,
                                   bool exactVersion, const std::wstring& runtimePath);

// The local application-data folder; without one there is no sound default, so it is reported.
std::wstring localAppDataFolderOrReport(KwErrorProvider& errors);
