// Chooses the runtime folder by the rules of each mode and turns it into the runtime root:
// locks it, reads the pending lists and checks that the runtime can be used as it is.
#pragma once

#include <string>

struct SetupEnv;
class KwErrorProvider;
struct RuntimeInfo;
class InfoFile;
class AskPathProvider;
namespace TXLogger {
class Logger;
}

// What the command line says about the runtime folder.
struct RuntimeFolderOptions {
    // "-ask": plain embedded mode asks for the folder whatever is remembered.
    bool ask = false;
    // "-exactversion": an installed runtime of exactly this version, not the newest build.
    bool exactVersion = false;
    // "-runtimepath": the installed runtime's root, instead of the registry's.
    std::wstring runtimePath;
};

// Compact mode, before the licence is asked: the parent remembered for this version in
// "compactPath.ini", else the user's answer to the folder question.
void chooseCompactRuntimeParent(SetupEnv& env, RuntimeInfo& info, AskPathProvider& askPath);

// Settles the runtime root by info's mode and reads the pending lists from file. A parent not
// chosen yet is defaultParent (the information file's line 12), else the local application-data
// folder; plain embedded mode then takes the remembered or asked one where that rule says so.
void prepareRuntimeFolder(SetupEnv& env, InfoFile& file, RuntimeInfo& info, const std::wstring& defaultParent,
                          const RuntimeFolderOptions& options, AskPathProvider& askPath);

// Compact and plain embedded mode: the root is the parent folder + "\" + the version.
void prepareUnpackedRuntimeFolder(SetupEnv& env, InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger,
                                  bool compact, bool asked);

// Download and embedded installer mode: the root is the chosen folder itself.
void prepareInstalledRuntimeFolder(SetupEnv& env, InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger,
                                   bool exactVersion, const std::wstring& runtimePath);

// The local application-data folder; without one there is no sound default, so it is reported.
std::wstring localAppDataFolderOrReport(KwErrorProvider& errors);
