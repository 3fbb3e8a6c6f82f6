// Parameter texts of started programs, and what a Windows program's argument splitting makes of them.
#include "runtime/records/command_line.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <shellapi.h>

#include "core/unique_handles.h"

namespace {

// The arguments a started program sees, as CommandLineToArgvW splits its command line.
std::vector<std::wstring> splitAsProgram(const std::wstring& parameters) {
    int count = 0;
    // A program name goes in front because CommandLineToArgvW reads the first token by simpler
    // rules, in which a backslash does not escape a quote. The parameters must be split by the
    // rules for later arguments. The returned array is one block owned by the caller, so it is
    // held until the strings have been copied out.
    const tamrix::UniqueLocal<LPWSTR*> argv(CommandLineToArgvW((L"program.exe " + parameters).c_str(), &count));
    std::vector<std::wstring> args;
    // Starts at 1 to skip the program name. Empty parameters give a count of 1 and thus an empty
    // vector.
    for (int i = 1; i < count; ++i) args.emplace_back(argv.get()[i]);
    return args;
}

TEST(CommandLine, ArgumentsPropertiesAndPlainPiecesKeepTheirOrder) {
    CommandLine commandLine;
    // The edge cases below never set a separator and still get a single blank, so this equals the
    // default.
    commandLine.separator = L" ";
    commandLine.addArgument(L"-tamrixPath", L"C:\\Program Files\\TAMRIX\\7.4");
    commandLine.addArgument(L"-log", L"C:\\Temp\\externalInstaller.log");
    commandLine.args.push_back(L"-dotnet");
    commandLine.addProperty(L"runtimemode", L"on");
    commandLine.addQuotedProperty(L"runtimeexec", L"C:\\a b\\launcher.exe");
    // The log path has no blank and is quoted all the same: addArgument quotes each value here,
    // unlike quoteArgumentWhenNeeded.
    EXPECT_EQ(commandLine.join(),
              L"-tamrixPath \"C:\\Program Files\\TAMRIX\\7.4\" -log \"C:\\Temp\\externalInstaller.log\" -dotnet "
              L"-Dtx.runtimemode=on -Dtx.runtimeexec=\"C:\\a b\\launcher.exe\"");
    // A quote that opens in the middle of an argument does not start a new one, so the property
    // name and its quoted value arrive as one argument without the quotes.
    EXPECT_EQ(splitAsProgram(commandLine.join()),
              (std::vector<std::wstring>{L"-tamrixPath", L"C:\\Program Files\\TAMRIX\\7.4", L"-log",
                                         L"C:\\Temp\\externalInstaller.log", L"-dotnet", L"-Dtx.runtimemode=on",
                                         L"-Dtx.runtimeexec=C:\\a b\\launcher.exe"}));
}

// Each case pins both the exact text and what the program reads back. Backslashes directly before
// an inner quote are doubled and one more escapes the quote, so the single backslash in a\"b
// becomes three.
TEST(CommandLine, EdgeCases) {
    struct Case {
        const char* what;
        void (*build)(CommandLine&);
        std::wstring text;
        std::vector<std::wstring> seen;
    };
    const Case cases[] = {
        {"nothing added", [](CommandLine&) {}, L"", {}},
        {"empty value", [](CommandLine& c) { c.addArgument(L"-s", L""); }, L"-s \"\"", {L"-s", L""}},
        {"empty quoted property", [](CommandLine& c) { c.addQuotedProperty(L"userplugins", L""); },
         L"-Dtx.userplugins=\"\"", {L"-Dtx.userplugins="}},
        {"unquoted property with an empty value", [](CommandLine& c) { c.addProperty(L"runtimelocale", L""); },
         L"-Dtx.runtimelocale=", {L"-Dtx.runtimelocale="}},
        // A trailing backslash would escape the closing quote and swallow what follows.
        {"folder with a trailing backslash",
         [](CommandLine& c) {
             // The one trailing backslash is written as two, which the splitter reads as one
             // backslash and a real closing quote. Undoubled, the program would see D:\runtime"
             // -runtimeapp as a single argument.
             c.addArgument(L"-flroot", L"D:\\runtime\\");
             c.args.push_back(L"-runtimeapp");
         },
         L"-flroot \"D:\\runtime\\\\\" -runtimeapp", {L"-flroot", L"D:\\runtime\\", L"-runtimeapp"}},
        {"quoted property ending in two backslashes",
         [](CommandLine& c) {
             // Only the run that touches the closing quote is doubled, from two to four. The
             // backslashes before server and share stay as they are.
             c.addQuotedProperty(L"updateroot", L"\\\\server\\share\\\\");
             c.args.push_back(L"next");
         },
         L"-Dtx.updateroot=\"\\\\server\\share\\\\\\\\\" next", {L"-Dtx.updateroot=\\\\server\\share\\\\", L"next"}},
        {"inner double quote",
         [](CommandLine& c) {
             c.addQuotedProperty(L"runtimeinstallerapplication", L"My \"App\" 2");
             c.args.push_back(L"-x");
         },
         L"-Dtx.runtimeinstallerapplication=\"My \\\"App\\\" 2\" -x",
         {L"-Dtx.runtimeinstallerapplication=My \"App\" 2", L"-x"}},
        {"backslash before an inner quote", [](CommandLine& c) { c.addArgument(L"-H", L"a\\\"b"); },
         L"-H \"a\\\\\\\"b\"", {L"-H", L"a\\\"b"}},
        {"plain pieces are never quoted or merged",
         [](CommandLine& c) {
             // Pieces pushed straight into args are joined raw, so these two pieces reach the
             // program as four arguments.
             c.args.push_back(L"-C -");
             c.args.push_back(L"two words");
         },
         L"-C - two words", {L"-C", L"-", L"two", L"words"}},
    };
    for (const Case& c : cases) {
        CommandLine commandLine;
        c.build(commandLine);
        EXPECT_EQ(commandLine.join(), c.text) << c.what;
        EXPECT_EQ(splitAsProgram(commandLine.join()), c.seen) << c.what;
    }
}

TEST(CommandLine, OnlyArgumentsThatWouldNotArriveWholeAreQuoted) {
    struct Case {
        std::wstring value;
        std::wstring written;
    };
    // A blank, a tab, a double quote or an empty value brings quotes. A trailing backslash alone
    // does not, since it is special only before a quote; once some dir forces quotes, it must be
    // doubled.
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"C:\\folder\\", L"C:\\folder\\"},
        {L"-Dtx.a=b", L"-Dtx.a=b"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"tab\there", L"\"tab\there\""},
        {L"C:\\some dir\\", L"\"C:\\some dir\\\\\""},
        {L"say\"hi", L"\"say\\\"hi\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quoteArgumentWhenNeeded(c.value), c.written) << testing::PrintToString(c.value);
        // The extra argument exposes a value that does not end where it should: an escaped closing
        // quote would swallow it, and an unquoted empty value would vanish and leave it alone in
        // the list.
        EXPECT_EQ(splitAsProgram(quoteArgumentWhenNeeded(c.value) + L" next"), (std::vector<std::wstring>{c.value, L"next"}))
            << testing::PrintToString(c.value);
    }
}

TEST(CommandLine, TheSeparatorStandsOnlyBetweenArguments) {
    CommandLine commandLine;
    commandLine.args = {L"a"};
    EXPECT_EQ(commandLine.join(), L"a");
    // Changed after the first piece was added and still used before the second, so the separator
    // is applied in join, not when a piece is added.
    commandLine.separator = L"|";
    commandLine.args.push_back(L"b");
    EXPECT_EQ(commandLine.join(), L"a|b");
}

}  // namespace
