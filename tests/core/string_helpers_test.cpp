/*
 * Checks the string helpers against literal wide strings. The tests share no state and can run in
 * any order. Between them they fix what empty arguments give, that letter case counts in prefix
 * and suffix checks, and how separators and extensions are treated.
 */
#include "core/string_helpers.h"

#include <gtest/gtest.h>

TEST(StringHelpers, StartsWith) {
    EXPECT_TRUE(startsWith(L"abc", L""));
    EXPECT_TRUE(startsWith(L"abc", L"ab"));
    EXPECT_FALSE(startsWith(L"ab", L"abc"));
    EXPECT_FALSE(startsWith(L"abc", L"AB"));
}

TEST(StringHelpers, EndsWithAndTrailingSeparator) {
    EXPECT_TRUE(endsWith(L"abc", L""));
    EXPECT_TRUE(endsWith(L"C:\\x\\TAMRIX", L"\\TAMRIX"));
    EXPECT_FALSE(endsWith(L"bc", L"abc"));
    EXPECT_FALSE(endsWith(L"abc", L"BC"));

    // An empty path stays empty; a separator added to it would name the root of the current drive.
    EXPECT_EQ(withTrailingSeparator(L""), L"");
    EXPECT_EQ(withTrailingSeparator(L"C:\\a"), L"C:\\a\\");
    EXPECT_EQ(withTrailingSeparator(L"C:\\a\\"), L"C:\\a\\");
    EXPECT_EQ(withTrailingSeparator(L"C:/a/"), L"C:/a/");
}

TEST(StringHelpers, ReplaceAllNeverRescansInsertedText) {
    // Unescaped, four backslashes become two: each pair gives one. Rescanning the result would
    // pair those two again and leave one.
    EXPECT_EQ(replaceAll(L"a\\\\\\\\b", L"\\\\", L"\\"), L"a\\\\b");
    EXPECT_EQ(replaceAll(L"aaa", L"a", L"aa"), L"aaaaaa");
    EXPECT_EQ(replaceAll(L"x\\:y\\=z", L"\\:", L":"), L"x:y\\=z");
}

TEST(StringHelpers, ReplaceExtension) {
    struct Case {
        const wchar_t* path;
        const wchar_t* ext;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\a\\b.isa", L".tar", L"C:\\a\\b.tar"},
        {L"C:\\a\\b.isa", L"tar", L"C:\\a\\b.tar"},
        {L"C:\\dir.d\\file", L".tar", L"C:\\dir.tar"},
        {L"C:\\a\\file", L".tar", L"C:\\a\\file"},
        {L"C:\\a\\b.isa", L"", L"C:\\a\\b."},
    };
    for (const auto& c : cases) EXPECT_EQ(replaceExtension(c.path, c.ext), c.expected) << c.path;
}

TEST(StringHelpers, Join) {
    EXPECT_EQ(join({}, L","), L"");
    EXPECT_EQ(join({L"a"}, L","), L"a");
    EXPECT_EQ(join({L"a", L"b", L"c"}, L","), L"a,b,c");
}
