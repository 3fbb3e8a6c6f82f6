// The launcher's option table, the options handed on to the application again and the
// profile-path rule.
#include "core/launcher_options.h"

#include "core/constants.h"
#include "core/error_box.h"
#include "core/file_helpers.h"


// Takes the launcher's own options off the command line, puts some back for the application and
// tests the profile path. parseLauncherOptions lets the parser write through pointers straight
// into the caller's LauncherOptions, and the tokens left over become the application's arguments.
// appendPassedOnOptions adds to that list from the same struct, so it must run after parsing.
TokenList parseLauncherOptions(const std::wstring& commandLine, LauncherOptions& options) {
    TokenList arguments;
    splitCommandLine(commandLine, arguments);
    if (!arguments.empty()) arguments.pop_front();  // the launcher's own path

    using Kind = ArgumentParser::OptionKind;
    ArgumentParser parser;
    parser.options = {
        {Kind::Value, L"-tmpdir", &options.tmpdir},     {Kind::Value, L"-terrorGui", &options.terrorGui},
        {Kind::Flag, L"-h", &options.help},             {Kind::Flag, L"-help", &options.helpLong},
        {Kind::Flag, L"-ask", &options.ask},            {Kind::Value, L"-run", &options.run},
        {Kind::Value, L"-3drend", &options.render3d},   {Kind::Value, L"-prefsdir", &options.prefsdir},
        {Kind::Value, L"-s", &options.sValue},          {Kind::Flag, L"-automodify", &options.autoModify},
        {Kind::Value, L"-vm", &options.vm},
    };
    // A value option standing last has shown its box; the launch goes on with what was parsed.
    parser.parse(arguments);
    return arguments;
}

void appendPassedOnOptions(const LauncherOptions& options, TokenList& arguments) {
    const auto append = [&](const wchar_t* name, const std::wstring& value) {
        // An empty value adds neither token, so no option is handed on without its value.
        if (value.empty()) return;
        arguments.push_back(name);
        arguments.push_back(value);
    };
    append(L"-3drend", options.render3d);
    append(L"-tmpdir", options.tmpdir);
    append(L"-prefsdir", options.prefsdir);
    // Tested here as well, because the added quotes would make an empty value pass the test in
    // append.
    if (!options.vm.empty()) append(L"-vm", L"\"" + options.vm + L"\"");
}

int checkProfilePath(const std::wstring& profile) {
    // The whole path is searched, not just its last folder: "C:\a!b\c" is refused too.
    if (profile.find(L'!') != std::wstring::npos) {
        showErrorBox(L"Exclamation mark (!) not allowed in directory name: " + profile);
        return tamrix::exitcode::failure;
    }
    if (profile.find(L'#') != std::wstring::npos) {
        showErrorBox(L"Number sign (#) not allowed in directory name: " + profile);
        return tamrix::exitcode::failure;
    }
    return tamrix::exitcode::success;
}

int checkProfilePath() { return checkProfilePath(userProfileFolder(false)); }
