// The last steps of a run: the application's files out of the payload, the 3D-mouse
// configuration for the driver software, and the start of the runtime's application.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/program_start.h"
#include "core/progress_provider.h"
#include "core/system_error_text.h"
#include "payload/payload_handler.h"
#include "runtime/records/command_line.h"
#include "runtime/records/remembered_choices.h"
#include "runtime/runtime_family.h"

namespace {

constexpr wchar_t modelExtension[] = L".zqm";
constexpr wchar_t splashLibrary[] = L"splash.dll";
constexpr wchar_t mouseOption[] = L"-3dmouse";
constexpr wchar_t mousePrefsKey[] = L"graphics.mouse.3dmouse";
constexpr wchar_t mouseConfigSource[] = L"\\data\\3dx\\TAMRIX.xml";
constexpr wchar_t mouseConfigTarget[] = L"\\3Dconnexion\\3DxWare\\Cfg\\TAMRIX.xml";
constexpr wchar_t applicationProgram[] = L"\\bin\\win64\\tamrixapplication.exe";

// Each argument reaches the application whole. The launcher's own "-vm" value comes wrapped in
// double quotes, and only it can start with one (the launcher's splitting removes a token's
// opening quote): it is quoted again from its value, so that a trailing backslash or an inner
// quote arrives as it was given.
std::wstring passedOnArgument(const std::wstring& argument) {
    if (!argument.starts_with(L'"')) return quoteArgumentWhenNeeded(argument);
    std::wstring value = argument.substr(1);
    if (value.ends_with(L'"')) value.pop_back();
    return quoteArgument(value);
}

}  // namespace

void BaseRuntime::unpackApplicationFiles(PayloadHandler& payload) {
    std::vector<const wchar_t*> names = {modelExtension, splashLibrary};
    if (!info.userPluginArchive.empty()) names.push_back(info.userPluginArchive.c_str());
    if (info.progressDisplay == L"display") env.progress->show();
    payload.extractFiles(env.appFolder, names);

    std::vector<std::wstring> models;
    listFiles(env.appFolder + L"\\*" + modelExtension, models);
    // What a report ends with runs before the stack unwinds: the payload is closed first.
    if (models.size() != 1) {
        payload.file.reset();
        env.errors->reportError(L"Could not find zqm file", L"");
    }

    if (!info.userPluginArchive.empty()) {
        const std::wstring archive = env.appFolder + L"\\" + info.userPluginArchive;
        if (!fileExists(archive)) {
            payload.file.reset();
            env.errors->reportError(L"Error in unpacking of user defined physics interface", L"");
        }
        const std::wstring pluginFolder = env.appFolder + tamrix::tmpArchiveSubdir;
        createDirectories(pluginFolder);
        MoveFileW(archive.c_str(), (pluginFolder + L"\\" + info.userPluginArchive).c_str());
    }
    // When the target exists already (the document carries that name) the move changes nothing.
    MoveFileW((env.appFolder + L"\\" + models.front()).c_str(), (env.appFolder + L"\\" + info.modelFileName).c_str());
    env.progress->advance(1);
}

void BaseRuntime::install3dMouseConfig() {
    std::wstring programData;
    if (!getEnvironmentVariable(L"ProgramData", programData)) return;
    // No folder is made: without the driver software installed the copy fails, as it should.
    const std::wstring source = runtimeRoot + mouseConfigSource;
    const std::wstring target = programData + mouseConfigTarget;
    if (CopyFileW(source.c_str(), target.c_str(), FALSE)) threeDMouseConfigured = true;
}

bool BaseRuntime::shouldPass3dMouseOption(const TokenList& arguments) {
    if (!threeDMouseConfigured) return false;
    if (std::find(arguments.begin(), arguments.end(), mouseOption) != arguments.end()) return false;
    // A preference of the user's own wins over the launcher's default.
    return readPrefs(info.prefsFolder, mousePrefsKey, *logger).empty();
}

void BaseRuntime::startProgram(const TokenList& arguments) {
    logger->log([](std::ostream& out) { out << "Starting subprocess in tamrixapplication.exe."; });

    CommandLine commandLine;
    commandLine.separator = L" ";
    commandLine.addArgument(L"-run", env.appFolder + L"\\" + info.modelFileName);
    commandLine.addQuotedProperty(L"runtimeexec", launcherPath());
    commandLine.addProperty(L"runtimemode", L"on");
    // A locale with a blank or a quote would otherwise add arguments of its own.
    if (!info.locale.empty()) commandLine.addProperty(L"runtimelocale", quoteArgumentWhenNeeded(info.locale));
    if (shouldPass3dMouseOption(arguments)) {
        commandLine.args.push_back(mouseOption);
        commandLine.args.push_back(L"on");
    }
    if (!info.userPluginArchive.empty())
        commandLine.addQuotedProperty(L"userplugins", env.appFolder + tamrix::tmpArchiveSubdir);
    for (const std::wstring& argument : arguments) commandLine.args.push_back(passedOnArgument(argument));
    const std::wstring parameters = commandLine.join();

    const std::wstring program = runtimeRoot + applicationProgram;
    // The launcher ends right after this call and does not wait, so the start must be complete
    // when it returns.
    tamrix::UniqueHandle none;
    if (!startProgramWithShell({.program = program, .parameters = parameters, .keepHandle = false}, none))
        env.errors->reportError(L"Failed to start tamrixapplication.exe.", lastErrorText());
    logger->log([](std::ostream& out) { out << "Started subprocess tamrixapplication.exe."; });
}
