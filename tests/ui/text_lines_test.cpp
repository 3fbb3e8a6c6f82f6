// Reading the licence and help texts as the windows show them.
#include <gtest/gtest.h>

#include "support/file_io.h"
#include "support/temp_dir.h"
#include "ui/text_lines.h"

namespace {

// Checks how raw file bytes become the text a window shows and the number of its lines. Table rows
// go through textLinesFromBytes in memory, and a second test reads from disk through
// readTextLines. In each expected result the count equals the number of CR LF pairs, since a last
// line without an end gets one too.
struct TextRow {
    const char* name;
    std::string bytes;
    std::wstring text;
    int lines;
};

TEST(TextLines, LineEndsMarksAndEndsOfContent) {
    const TextRow rows[] = {
        {"LF", "one\ntwo\n", L"one\r\ntwo\r\n", 2},
        {"CR LF", "one\r\ntwo\r\n", L"one\r\ntwo\r\n", 2},
        {"last line without LF", "one\ntwo", L"one\r\ntwo\r\n", 2},
        {"empty file", "", L"", 0},
        {"empty lines", "\n\n", L"\r\n\r\n", 2},
        {"byte-order mark kept", "\xEF\xBB\xBFhead\n", L"\xFEFFhead\r\n", 1},
        {"lone CR stays", "a\rb\n", L"a\rb\r\n", 1},
        {"0x1A ends the content", "a\nb\x1A" "c\nd\n", L"a\r\nb\r\n", 2},
        {"UTF-8 decoded", "gr\xC3\xBC\xC3\x9F\n\xE2\x82\xAC\n", L"gr\u00FC\u00DF\r\n\u20AC\r\n", 2},
        {"above U+FFFF as a surrogate pair", "\xF0\x9F\x98\x80\n", L"\xD83D\xDE00\r\n", 1},
        {"undecodable byte ends the text", "ok\nbad\xFFrest\nmore\n", L"ok\r\nbad\r\n", 2},
        {"overlong form is undecodable", "a\n\xC0\xAF\n", L"a\r\n", 1},
        {"truncated sequence at the end", "a\n\xE2\x82", L"a\r\n", 1},
    };
    for (const TextRow& row : rows) {
        const TextLines lines = textLinesFromBytes(row.bytes);
        EXPECT_EQ(lines.text, row.text) << row.name;
        EXPECT_EQ(lines.lines, row.lines) << row.name;
    }
}

TEST(TextLines, ReadsAFileAndGivesNothingForAMissingOne) {
    testing_support::TempDir dir;
    testing_support::writeBytes(dir / L"licence.txt", "first\r\nsecond");
    const TextLines lines = readTextLines(dir / L"licence.txt");
    EXPECT_EQ(lines.text, L"first\r\nsecond\r\n");
    EXPECT_EQ(lines.lines, 2);
    // A missing file gives the same text and count as an empty one.
    const TextLines missing = readTextLines(dir / L"missing.txt");
    EXPECT_EQ(missing.text, L"");
    EXPECT_EQ(missing.lines, 0);
}

}  // namespace
