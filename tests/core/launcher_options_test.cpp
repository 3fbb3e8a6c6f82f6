// The launcher's option table, the options handed on again, and the profile-path rule.
#include "core/error_box.h"
#include "core/file_helpers.h"
#include "core/launcher_options.h"

#include "support/message_box_watcher.h"

#include <gtest/gtest.h>

namespace {

using testing_support::MessageBoxWatcher;

// The driver's argument list for a command line: what the parse leaves, then the re-appended options.
TokenList argumentsFor(const std::wstring& commandLine, LauncherOptions& options) {
    // The parse has to come first: it fills the options that the next call appends, and it leaves
    // the other tokens in their order, so re-added options stand at the end.
    TokenList arguments = parseLauncherOptions(commandLine, options);
    appendPassedOnOptions(options, arguments);
    return arguments;
}

TEST(LauncherOptions, ArgumentListHandedToTheDriver) {
    // The program name is dropped. Options handed on follow a fixed order, not that of the command
    // line: -vm, -prefsdir, -tmpdir, -3drend comes back as -3drend, -tmpdir, -prefsdir, -vm. The
    // value of -vm gets quotes even without a blank, so v becomes "v". In the row with -run, x is
    // consumed as its value and y alone remains. An empty -tmpdir is not handed on, and names
    // match by exact case, so -TMPDIR passes through as an unknown token.
    struct Case {
        const wchar_t* commandLine;
        TokenList expected;
    } cases[] = {
        {L"", {}},
        {L"launcher.exe", {}},
        {L"\"C:\\my apps\\launcher.exe\" model.tx", {L"model.tx"}},
        {L"l a -vm v b -3drend r", {L"a", L"b", L"-3drend", L"r", L"-vm", L"\"v\""}},
        {L"l -vm \"-Xmx1g -Dx=1\" -prefsdir P -tmpdir T -3drend R",
         {L"-3drend", L"R", L"-tmpdir", L"T", L"-prefsdir", L"P", L"-vm", L"\"-Xmx1g -Dx=1\""}},
        {L"l -terrorGui off -h -help -ask -automodify -s S -run x y", {L"y"}},
        {L"l -tmpdir \"\" z", {L"z"}},
        {L"l -exactversion -runtimepath C:\\rt -TMPDIR t -tmpdir=t",
         {L"-exactversion", L"-runtimepath", L"C:\\rt", L"-TMPDIR", L"t", L"-tmpdir=t"}},
    };
    for (const auto& c : cases) {
        // Fresh for each row, since values left from one command line would be appended to the
        // next.
        LauncherOptions options;
        EXPECT_EQ(argumentsFor(c.commandLine, options), c.expected) << testing::PrintToString(std::wstring(c.commandLine));
    }
}

TEST(LauncherOptions, ValuesAndFlags) {
    LauncherOptions o;
    argumentsFor(L"l -tmpdir T -terrorGui off -h -help -ask -run R -3drend D -prefsdir P -s S -automodify -vm V",
                 o);
    EXPECT_EQ(o.tmpdir, L"T");
    EXPECT_EQ(o.terrorGui, L"off");
    EXPECT_EQ(o.run, L"R");
    EXPECT_EQ(o.render3d, L"D");
    EXPECT_EQ(o.prefsdir, L"P");
    EXPECT_EQ(o.sValue, L"S");
    EXPECT_EQ(o.vm, L"V");
    EXPECT_TRUE(o.help && o.helpLong && o.ask && o.autoModify);
    EXPECT_TRUE(o.helpRequested());
    EXPECT_FALSE(o.guiEnabled());
}

TEST(LauncherOptions, OnlyExactlyOffSwitchesWindowsOff) {
    for (const wchar_t* value : {L"OFF", L"Off", L"of", L"off ", L"on", L""}) {
        LauncherOptions o;
        // The quotes keep the trailing blank of "off " and make the empty value a token of its
        // own.
        argumentsFor(std::wstring(L"l -terrorGui \"") + value + L"\"", o);
        EXPECT_TRUE(o.guiEnabled()) << value;
    }
    LauncherOptions none;
    argumentsFor(L"l", none);
    EXPECT_TRUE(none.guiEnabled());
}

TEST(LauncherOptions, TokenAfterAValueOptionIsItsValue) {
    LauncherOptions o;
    // -tmpdir takes the next token even when it looks like an option, so -ask becomes the folder
    // and its flag stays unset. Of two -s values the later one wins, and -s is not handed on.
    const TokenList args = argumentsFor(L"l -tmpdir -ask -s 1 -s 2", o);
    EXPECT_EQ(o.tmpdir, L"-ask");
    EXPECT_FALSE(o.ask);
    EXPECT_EQ(o.sValue, L"2");
    EXPECT_EQ(args, (TokenList{L"-tmpdir", L"-ask"}));
}

TEST(LauncherOptions, MissingValueShowsTheBoxAndTheNameReachesTheApplication) {
    // Has to exist before the parse: the box is modal and would hold up the test until somebody
    // closed it.
    MessageBoxWatcher watcher;
    LauncherOptions o;
    const TokenList args = argumentsFor(L"l -terrorGui off x -vm", o);
    // The -vm here is the token the parse left in place. Its value is empty, so
    // appendPassedOnOptions adds no second one.
    EXPECT_EQ(args, (TokenList{L"x", L"-vm"}));
    EXPECT_TRUE(o.vm.empty());
    EXPECT_FALSE(o.guiEnabled());
    const auto boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"TAMRIX Error");
    EXPECT_EQ(boxes[0].text, L"Missing argument after -vm argument.");
}

TEST(CheckProfilePath, ExclamationMarkBeforeNumberSign) {
    struct Case {
        // In the last row the number sign stands first in the path, yet the box names the
        // exclamation mark: the order of the checks decides, not the position in the text.
        const wchar_t* profile;
        int result;
        const wchar_t* box;  // null: no box
    } cases[] = {
        {L"C:\\users\\plain", 0, nullptr},
        {L"", 0, nullptr},
        {L"C:\\users\\a!b", 4, L"Exclamation mark (!) not allowed in directory name: C:\\users\\a!b"},
        {L"C:\\users\\a#b", 4, L"Number sign (#) not allowed in directory name: C:\\users\\a#b"},
        {L"C:\\users\\#a!b", 4, L"Exclamation mark (!) not allowed in directory name: C:\\users\\#a!b"},
    };
    for (const auto& c : cases) {
        // One watcher per row, so the count of boxes belongs to this path alone.
        MessageBoxWatcher watcher;
        EXPECT_EQ(checkProfilePath(c.profile), c.result) << c.profile;
        const auto boxes = watcher.boxes();
        if (!c.box) {
            EXPECT_TRUE(boxes.empty()) << c.profile;
            continue;
        }
        // Stops here when no box came, since the lines below index the first one.
        ASSERT_EQ(boxes.size(), 1u) << c.profile;
        EXPECT_EQ(boxes[0].caption, L"TAMRIX Error");
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_TRUE(boxes[0].errorIcon);
        EXPECT_EQ(boxes[0].buttons, 1);
    }
}

TEST(CheckProfilePath, ThisProfileIsAccepted) {
    MessageBoxWatcher watcher;
    // An empty path is accepted too, as the table above shows, so without this the test could pass
    // on a profile that was not found.
    ASSERT_FALSE(userProfileFolder(false).empty());
    EXPECT_EQ(checkProfilePath(), 0);
    EXPECT_TRUE(watcher.boxes().empty());
}

TEST(ShowErrorBox, CaptionIconAndOneButton) {
    MessageBoxWatcher watcher;
    showErrorBox(L"Not able to determine executable path.");
    const auto boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"TAMRIX Error");
    EXPECT_EQ(boxes[0].text, L"Not able to determine executable path.");
    EXPECT_TRUE(boxes[0].errorIcon);
    EXPECT_EQ(boxes[0].buttons, 1);
}

}  // namespace
