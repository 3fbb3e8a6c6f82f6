// Command-line splitting and the table-driven option parser.
#include "core/argument_parser.h"

#include "support/message_box_watcher.h"

#include <gtest/gtest.h>

namespace {

using testing_support::MessageBoxWatcher;

// Q stands for a double quote, _ for a blank and T for a tab, so the cases read as written.
std::wstring spelled(const std::wstring& text) {
    // Characters other than these three pass through unchanged, so a case cannot hold a literal
    // capital Q, capital T or underscore.
    std::wstring out;
    for (wchar_t c : text) out += c == L'Q' ? L'"' : c == L'_' ? L' ' : c == L'T' ? L'\t' : c;
    return out;
}

TokenList split(const std::wstring& text) {
    TokenList tokens;
    splitCommandLine(spelled(text), tokens);
    return tokens;
}

// A quote opens a quoted token only where a token starts; inside a token it is an ordinary
// character, so ab"c d" gives ab"c and d". The closing quote ends the token even with no blank
// behind it: "ab"cd gives ab and cd. A backslash escapes nothing, and an unclosed quote runs to
// the end of the text, where a lone one still gives an empty token.
TEST(SplitCommandLine, EdgeCases) {
    struct Case {
        const wchar_t* text;
        TokenList expected;
    } cases[] = {
        {L"", {}},
        {L"__T_T", {}},
        {L"a__b", {L"a", L"b"}},
        {L"__a_b__", {L"a", L"b"}},
        {L"aTb", {L"a", L"b"}},
        {L"QaTbQ", {L"a b"}},
        {L"Qa_bQ_c", {L"a b", L"c"}},
        {L"QQ", {L""}},
        {L"a_QQ_b", {L"a", L"", L"b"}},
        {L"Qabc", {L"abc"}},
        {L"abc_Q", {L"abc", L""}},
        {L"abQc_dQ", {L"ab\"c", L"d\""}},
        {L"QabQcd", {L"ab", L"cd"}},
        {L"QaQQbQ", {L"a", L"b"}},
        {L"QC:\\dir\\Q_x", {L"C:\\dir\\", L"x"}},
        {L"a\\Qb", {L"a\\\"b"}},
        {L"a\r\nb_c", {L"a\r\nb", L"c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.text), c.expected) << "text: " << testing::PrintToString(std::wstring(c.text));
}

TEST(SplitCommandLine, AppendsBehindExistingTokens) {
    TokenList tokens{L"old"};
    splitCommandLine(L"new one", tokens);
    EXPECT_EQ(tokens, (TokenList{L"old", L"new", L"one"}));
}

// The parser keeps the addresses of these members, so a Targets object must outlive the parser
// built on it.
struct Targets {
    std::wstring value;
    std::wstring list;
    bool flag = false;
};

ArgumentParser parserFor(Targets& t) {
    using Kind = ArgumentParser::OptionKind;
    ArgumentParser parser;
    parser.options = {
        {Kind::Value, L"-v", &t.value},
        {Kind::Flag, L"-f", &t.flag},
        {Kind::PassThrough, L"-p", nullptr},
        {Kind::List, L"-l", &t.list, L";"},
    };
    return parser;
}

// Names match exactly and by letter case. A value option takes the next token whatever it looks
// like, so -v -f stores "-f" and leaves the flag unset. A repeated value option keeps the last
// value, while a repeated list option joins its values with the separator only between them: a and
// b give "a;b". A pass-through option stays in the list together with its value.
TEST(ArgumentParser, TakesOptionsWhereverTheyStand) {
    struct Case {
        TokenList args;
        TokenList remaining;
        std::wstring value;
        std::wstring list;
        bool flag;
    } cases[] = {
        {{L"x", L"-f", L"y"}, {L"x", L"y"}, L"", L"", true},
        {{L"-v", L"1", L"x", L"-v", L"2"}, {L"x"}, L"2", L"", false},
        {{L"-f", L"-f"}, {}, L"", L"", true},
        {{L"-v", L"-f"}, {}, L"-f", L"", false},
        {{L"-V", L"1", L"-v=2", L"-ff"}, {L"-V", L"1", L"-v=2", L"-ff"}, L"", L"", false},
        {{L"a", L"-p", L"v", L"b"}, {L"a", L"-p", L"v", L"b"}, L"", L"", false},
        {{L"-l", L"a", L"x", L"-l", L"b"}, {L"x"}, L"", L"a;b", false},
        {{L"-l", L"a"}, {}, L"", L"a", false},
        {{L"-v", L""}, {}, L"", L"", false},
    };
    for (auto& c : cases) {
        Targets t;
        ArgumentParser parser = parserFor(t);
        // parse removes the consumed tokens from the list it is given; the copy keeps c.args whole
        // for the failure text.
        TokenList args = c.args;
        EXPECT_TRUE(parser.parse(args));
        EXPECT_EQ(args, c.remaining) << testing::PrintToString(c.args);
        EXPECT_EQ(t.value, c.value) << testing::PrintToString(c.args);
        EXPECT_EQ(t.list, c.list) << testing::PrintToString(c.args);
        EXPECT_EQ(t.flag, c.flag) << testing::PrintToString(c.args);
    }
}

TEST(ArgumentParser, WithoutOptionsEveryTokenStays) {
    ArgumentParser parser;
    TokenList args{L"-v", L"x"};
    EXPECT_TRUE(parser.parse(args));
    EXPECT_EQ(args, (TokenList{L"-v", L"x"}));
}

// The tokens are handled from left to right: -f and -v 1 are taken, a and b become positional, and
// -l finds nothing behind it. What was stored before the failure stays stored, and the failing
// option itself stays in the list.
TEST(ArgumentParser, ValueOptionStandingLastShowsTheBoxAndKeepsWhatWasParsed) {
    MessageBoxWatcher watcher;
    Targets t;
    ArgumentParser parser = parserFor(t);
    TokenList args{L"a", L"-f", L"-v", L"1", L"b", L"-l"};
    EXPECT_FALSE(parser.parse(args));

    EXPECT_EQ(args, (TokenList{L"a", L"b", L"-l"}));
    EXPECT_EQ(parser.positional, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(t.value, L"1");
    EXPECT_EQ(t.list, L"");

    const auto boxes = watcher.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"TAMRIX Error");
    EXPECT_EQ(boxes[0].text, L"Missing argument after -l argument.");
    EXPECT_TRUE(boxes[0].errorIcon);
    EXPECT_EQ(boxes[0].buttons, 1);
}

// Calls one option directly, without the parse loop. options[0] is -v in parserFor's table, so the
// order of that table matters here.
TEST(ArgumentParser, ConsumeLeavesAShortListUnchanged) {
    Targets t;
    ArgumentParser parser = parserFor(t);
    TokenList args{L"-v"};
    EXPECT_FALSE(parser.options[0].consume(args, parser));
    EXPECT_EQ(args, (TokenList{L"-v"}));
    EXPECT_TRUE(t.value.empty());
}

}  // namespace
