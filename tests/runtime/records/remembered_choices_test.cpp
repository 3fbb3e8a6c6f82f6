// The per-user state files and "tamrix.prefs", on real files of the test prefix, byte for byte.
#include "runtime/records/remembered_choices.h"

#include <gtest/gtest.h>

#include "core/text_conversion.h"
#include "support/file_io.h"
#include "support/runtime_test_env.h"

using testing_support::exists;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

// GoogleTest builds a new fixture object for each test, so a test starts with its own env and has
// to put the files it reads there itself.
class RememberedChoicesTest : public ::testing::Test {
protected:
    std::wstring folder() const { return env.info.runtimePrefsFolder; }
    std::wstring file(const std::wstring& name) const { return folder() + L"\\" + name; }
    // Log messages are narrow strings, so a path has to become UTF-8 before it can be joined to an
    // expected message.
    static std::string logged(const std::wstring& text) { return toUtf8(text); }

    testing_support::RuntimeTestEnv env;
};

TEST_F(RememberedChoicesTest, LocationIniIsWrittenAsOneCrLfLineAndReadBack) {
    // This read stands before the write on purpose: with no location.ini there yet, the answer is
    // empty and the log stays empty too.
    EXPECT_EQ(getPreviouslySelectedPath(folder(), env.logger), L"");
    EXPECT_TRUE(env.logMessages().empty());

    writeSelectedPath(folder(), L"D:\\Runtimes here", env.logger);
    EXPECT_EQ(readBytes(file(L"location.ini")), "D:\\Runtimes here\r\n");
    EXPECT_TRUE(env.logHas("Wrote D:\\Runtimes here to " + logged(file(L"location.ini"))));

    EXPECT_EQ(getPreviouslySelectedPath(folder(), env.logger), L"D:\\Runtimes here");
    EXPECT_TRUE(env.logHas("Read from " + logged(file(L"location.ini")) + " data was D:\\Runtimes here"));
}

TEST_F(RememberedChoicesTest, LocationIniAnswersWithItsFirstLineOnly) {
    struct Case {
        std::string bytes;
        std::wstring answer;
    };
    // A line ends at LF, and a CR directly before it goes with it. A CR elsewhere is kept, so in
    // the lone-CR case the inner one survives. An empty first line is itself the answer: the
    // reader does not go on to D:\second.
    const Case cases[] = {
        {"\r\nD:\\second\r\n", L""},
        {"D:\\first\r\nD:\\second\r\n", L"D:\\first"},
        {"D:\\first\nD:\\second\n", L"D:\\first"},
        {"D:\\no line end", L"D:\\no line end"},
        {"  D:\\blanks stay  \r\n", L"  D:\\blanks stay  "},
        {"D:\\lone\rCR\r\n", L"D:\\lone\rCR"},
        // No byte-order mark handling: its bytes are characters of the first line.
        {"\xEF\xBB\xBF" "D:\\x\r\n", L"\u00EF\u00BB\u00BFD:\\x"},
        {"", L""},
    };
    for (const Case& c : cases) {
        writeBytes(file(L"location.ini"), c.bytes);
        EXPECT_EQ(getPreviouslySelectedPath(folder(), env.logger), c.answer) << c.bytes;
    }
}

// The writer appends and the reader looks at the first line only. With an empty first line the new
// path lands on line three and the answer stays empty, however many paths follow.
TEST_F(RememberedChoicesTest, LocationIniAfterAnEmptyFirstLineStaysUnanswered) {
    writeBytes(file(L"location.ini"), "\r\nD:\\second\r\n");
    writeSelectedPath(folder(), L"D:\\third", env.logger);
    EXPECT_EQ(readBytes(file(L"location.ini")), "\r\nD:\\second\r\nD:\\third\r\n");
    EXPECT_EQ(getPreviouslySelectedPath(folder(), env.logger), L"");
}

// The first call has to make new, prefs and runtime, and the second finds them there. The final
// check therefore also covers that an existing folder is not reported as a failure.
TEST_F(RememberedChoicesTest, WritersCreateTheMissingFolderWithItsParents) {
    const std::wstring deep = env.temp / L"new\\prefs\\runtime";
    writeSelectedPath(deep, L"D:\\a", env.logger);
    writeSelectedCompactPath(deep, L"1.0", L"D:\\b", env.logger);
    EXPECT_EQ(readBytes(deep + L"\\location.ini"), "D:\\a\r\n");
    EXPECT_EQ(readBytes(deep + L"\\compactPath.ini"), "1.0=D:\\b\r\n");
    EXPECT_FALSE(env.logHas("Could not create folder"));
}

TEST_F(RememberedChoicesTest, AFolderThatCannotBeMadeIsLoggedAndNothingIsWritten) {
    // A plain file takes the place of the parent folder, so no folder can be made beneath it.
    const std::wstring blocked = env.temp / L"a file";
    writeBytes(blocked, "x");
    writeSelectedPath(blocked + L"\\runtime", L"D:\\a", env.logger);
    EXPECT_TRUE(env.logHas("Could not create folder"));
    EXPECT_FALSE(exists(blocked + L"\\runtime\\location.ini"));
    // rfind with position 0 can match only at the start of the line, so a result of 0 means that
    // the line begins with the prefix.
    for (const std::string& line : env.logMessages()) EXPECT_NE(line.rfind("Wrote ", 0), 0u) << line;
}

TEST_F(RememberedChoicesTest, LatinOneCharactersArePassedByteForByte) {
    // U+0080 tells a plain copy of character values from a Windows-1252 conversion, where byte
    // 0x80 is the euro sign U+20AC. U+00FF is the highest character that fits in one byte.
    const std::wstring path = L"D:\\\u00C9t\u00E9\u0080\u00FF";
    writeSelectedPath(folder(), path, env.logger);
    // The escape \xC9 ends before t because t is not a hex digit. A letter from a to f in that
    // place would be read as part of the escape.
    EXPECT_EQ(readBytes(file(L"location.ini")), "D:\\\xC9t\xE9\x80\xFF\r\n");
    EXPECT_EQ(getPreviouslySelectedPath(folder(), env.logger), path);

    writeSelectedCompactPath(folder(), L"1.\u00E9", path, env.logger);
    EXPECT_EQ(readBytes(file(L"compactPath.ini")), "1.\xE9=D:\\\xC9t\xE9\x80\xFF\r\n");
    EXPECT_EQ(getPreviouslySelectedCompactPath(folder(), L"1.\u00E9"), path);
}

TEST_F(RememberedChoicesTest, AValueBeyondLatinOneIsRefusedAndLeavesTheFileAsItWas) {
    // All three files get content first, so that unchanged bytes show that a refused write neither
    // truncates nor appends.
    writeBytes(file(L"location.ini"), "D:\\old\r\n");
    writeBytes(file(L"compactPath.ini"), "1.0=D:\\old\r\n");
    writeBytes(file(L"accept.dat"), "1.0\r\n");
    // U+0100 is 256, the first value that no longer fits in one byte.
    const std::wstring wide = L"D:\\\u0100\u4E2D";

    writeSelectedPath(folder(), wide, env.logger);
    writeSelectedCompactPath(folder(), L"2.0", wide, env.logger);
    // Here the path would fit and the version does not: the key is checked as well as the value.
    writeSelectedCompactPath(folder(), L"2.\u0100", L"D:\\plain", env.logger);
    writeAgreementAccepted(folder(), L"2.\u0100", &env.logger);
    // Without a logger the refusal is silent, and only the bytes of accept.dat can show it.
    writeAgreementAccepted(folder(), L"3.\u0100");

    EXPECT_EQ(readBytes(file(L"location.ini")), "D:\\old\r\n");
    EXPECT_EQ(readBytes(file(L"compactPath.ini")), "1.0=D:\\old\r\n");
    EXPECT_EQ(readBytes(file(L"accept.dat")), "1.0\r\n");
    int refusals = 0;
    for (const std::string& line : env.logMessages()) {
        if (line.rfind("Did not write ", 0) == 0) ++refusals;
        EXPECT_NE(line.rfind("Wrote ", 0), 0u) << line;
    }
    // Five writes are refused, but the last one had no logger, which leaves four messages.
    EXPECT_EQ(refusals, 4);
}

TEST_F(RememberedChoicesTest, CompactPathLinesSplitAtTheFirstEquals) {
    writeBytes(file(L"compactPath.ini"),
               "1.0=D:\\a=b\r\n"
               "whole line\n"
               "\r\n"
               "2.0=D:\\old\r\n"
               "2.0=D:\\new\n"
               "3.0=");
    EXPECT_EQ(getPreviouslySelectedCompactPath(folder(), L"1.0"), L"D:\\a=b");
    // A line without an equals sign serves as both key and value, so the blank line yields a pair
    // of empty strings. Of the two lines for 2.0 the later one wins.
    const std::map<std::wstring, std::wstring> expected = {
        {L"", L""}, {L"1.0", L"D:\\a=b"}, {L"2.0", L"D:\\new"}, {L"3.0", L""}, {L"whole line", L"whole line"}};
    // The lookup above filled compactPathEntries from the whole file, not just with the version
    // asked for, so this check has to follow a lookup.
    EXPECT_EQ(compactPathEntries, expected);
    EXPECT_EQ(getPreviouslySelectedCompactPath(folder(), L"whole line"), L"whole line");
    EXPECT_EQ(getPreviouslySelectedCompactPath(folder(), L"2.0"), L"D:\\new");
    // An unknown version gives the same empty answer as 3.0, which is present without a value.
    EXPECT_EQ(getPreviouslySelectedCompactPath(folder(), L"4.0"), L"");
    // Exact keys: no trimming, no case folding.
    EXPECT_EQ(getPreviouslySelectedCompactPath(folder(), L"1.0 "), L"");
}

TEST_F(RememberedChoicesTest, CompactPathIsRewrittenInKeyOrderWithOneLinePerVersion) {
    writeBytes(file(L"compactPath.ini"), "9=D:\\nine\n2.0=D:\\old\n2.0=D:\\older\n");
    writeSelectedCompactPath(folder(), L"10", L"D:\\ten", env.logger);
    // Keys are ordered as text, not as numbers: 10 comes before 2.0 because 1 sorts before 2. The
    // rewrite also merges the two 2.0 lines into the later one and turns the LF endings into CR
    // LF.
    EXPECT_EQ(readBytes(file(L"compactPath.ini")), "10=D:\\ten\r\n2.0=D:\\older\r\n9=D:\\nine\r\n");
    EXPECT_TRUE(env.logHas("Wrote D:\\ten to " + logged(file(L"compactPath.ini"))));

    writeSelectedCompactPath(folder(), L"2.0", L"D:\\replaced", env.logger);
    EXPECT_EQ(readBytes(file(L"compactPath.ini")), "10=D:\\ten\r\n2.0=D:\\replaced\r\n9=D:\\nine\r\n");
}

TEST_F(RememberedChoicesTest, MissingStateFilesReadAsNothing) {
    const std::wstring none = env.temp / L"no such folder";
    EXPECT_EQ(getPreviouslySelectedPath(none, env.logger), L"");
    EXPECT_EQ(getPreviouslySelectedCompactPath(none, L"1.0"), L"");
    // The map lives outside the fixture and can still hold entries of an earlier test in the same
    // process. The lookup in the missing folder must have emptied it.
    EXPECT_TRUE(compactPathEntries.empty());
    EXPECT_EQ(readPrefs(none, L"graphics.mouse.3dmouse", env.logger), L"");
    EXPECT_FALSE(isAgreementAccepted(none, L"1.0"));
    EXPECT_FALSE(isCadInstalled(none));
    EXPECT_TRUE(env.logMessages().empty());
}

TEST_F(RememberedChoicesTest, AcceptanceIsALineEqualToTheVersion) {
    EXPECT_FALSE(isAgreementAccepted(folder(), L"6.1"));
    writeAgreementAccepted(folder(), L"6.1");
    writeAgreementAccepted(folder(), L"6.2");
    EXPECT_EQ(readBytes(file(L"accept.dat")), "6.1\r\n6.2\r\n");
    EXPECT_TRUE(isAgreementAccepted(folder(), L"6.1"));
    EXPECT_TRUE(isAgreementAccepted(folder(), L"6.2"));
    // The whole line has to be equal: 6 is only the beginning of 6.1, and 6.10 only begins with
    // it.
    EXPECT_FALSE(isAgreementAccepted(folder(), L"6"));
    EXPECT_FALSE(isAgreementAccepted(folder(), L"6.10"));

    // This replaces the file with a version followed by a blank, a line ending in LF, an empty
    // line and a last line without any ending.
    writeBytes(file(L"accept.dat"), "6.1 \nA.b\r\n\n7.0");
    EXPECT_FALSE(isAgreementAccepted(folder(), L"6.1"));
    EXPECT_FALSE(isAgreementAccepted(folder(), L"a.b"));
    EXPECT_TRUE(isAgreementAccepted(folder(), L"A.b"));
    EXPECT_TRUE(isAgreementAccepted(folder(), L"7.0"));
    // Acceptance is a record of the user's: nothing of it goes to the log.
    EXPECT_TRUE(env.logMessages().empty());
}

TEST_F(RememberedChoicesTest, AnAcceptanceAfterALastLineWithoutItsLineEndStartsANewLine) {
    writeBytes(file(L"accept.dat"), "6.1\r\n6.2");
    writeAgreementAccepted(folder(), L"7.0");
    EXPECT_EQ(readBytes(file(L"accept.dat")), "6.1\r\n6.2\r\n7.0\r\n");
    EXPECT_TRUE(isAgreementAccepted(folder(), L"6.2"));
    EXPECT_TRUE(isAgreementAccepted(folder(), L"7.0"));
}

TEST_F(RememberedChoicesTest, CadRecordIsTheFilesExistence) {
    EXPECT_FALSE(isCadInstalled(folder()));
    // An empty file is enough, as the content is not consulted.
    writeBytes(file(L"cad.dat"), "");
    EXPECT_TRUE(isCadInstalled(folder()));
    writeCadInstalled(folder());
    writeCadInstalled(folder());
    EXPECT_EQ(readBytes(file(L"cad.dat")), "Yes\r\nYes\r\n");

    const std::wstring missing = env.temp / L"missing";
    // Unlike the writers of the two ini files, this one does not create a missing folder.
    writeCadInstalled(missing);
    EXPECT_FALSE(exists(missing));
}

TEST_F(RememberedChoicesTest, PrefsValuesAreUnescapedAndTheFirstMatchWins) {
    writeBytes(env.info.prefsFolder + L"\\tamrix.prefs",
               "#tempfiles.tempfiles.tmpdir=D\\:\\\\commented\r\n"
               "tempfiles.tempfiles.tmpdir=D\\:\\\\Users\\\\me\\=1\r\n"
               "tempfiles.tempfiles.tmpdir=D\\:\\\\later\r\n"
               "graphics.mouse.3dmousex=on\n"
               " #other=1\n"
               "colon:value\n"
               "blank value with blanks \n"
               "lonely\n"
               "latin=\xE9\xFF");
    const std::wstring prefs = env.info.prefsFolder;
    // The stored D\:\\Users\\me\=1 loses one backslash before each escaped character. The first
    // line is passed over because it begins with # and not with the key.
    EXPECT_EQ(readPrefs(prefs, L"tempfiles.tempfiles.tmpdir", env.logger), L"D:\\Users\\me=1");
    EXPECT_TRUE(env.logHas("Read data from prefs current value for render was D:\\Users\\me=1"));
    // A longer key that begins with the key matches; its extra letter is taken as the separator.
    EXPECT_EQ(readPrefs(prefs, L"graphics.mouse.3dmouse", env.logger), L"=on");
    // With a blank in front, # does not make the line a comment, and the blank belongs to the key.
    EXPECT_EQ(readPrefs(prefs, L" #other", env.logger), L"1");
    EXPECT_EQ(readPrefs(prefs, L"colon", env.logger), L"value");
    // The first blank after the key is the separator; the later ones, including the one at the
    // line's end, belong to the value.
    EXPECT_EQ(readPrefs(prefs, L"blank", env.logger), L"value with blanks ");
    EXPECT_EQ(readPrefs(prefs, L"lonely", env.logger), L"");
    EXPECT_EQ(readPrefs(prefs, L"latin", env.logger), L"\u00E9\u00FF");

    // Keys that are not found, here one absent and one differing in case, must add nothing to the
    // log.
    const std::size_t linesBefore = env.logMessages().size();
    EXPECT_EQ(readPrefs(prefs, L"absent", env.logger), L"");
    EXPECT_EQ(readPrefs(prefs, L"Colon", env.logger), L"");
    EXPECT_EQ(env.logMessages().size(), linesBefore);
}

}  // namespace
