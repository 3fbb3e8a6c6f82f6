// The run log byte for byte, its sharing while open, and the two text conversions.
#include "core/logger.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"

#include "support/file_io.h"
#include "support/folder_access.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>

namespace {

using testing_support::readBytes;
using testing_support::TempDir;

// Eight characters and a blank, the prefix of each logged entry. It checks the shape and not the
// range, so it would also match 29:00:00.
const std::string timeStamp = "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] ";

TEST(Logger, FileFormatByteForByte) {
    TempDir dir;
    const std::wstring path = dir / L"run.log";
    {
        TXLogger::Logger log(path);
        ASSERT_TRUE(log.isOpen());
        log.log([](std::ostream& out) { out << "Extracting " << toUtf8(L"C:\\caf\u00e9") << " " << 42; });
        // The inner line break has to come out as CR LF, and the second line gets no time stamp.
        // Its nine blanks are the width of "hh:mm:ss ", so the text lines up.
        log.log([](std::ostream& out) { out << "first\n         second"; });
    }
    const std::string bytes = readBytes(path);
    // The opening line carries a full date instead of a time stamp. The four backslashes stand for
    // one in the file, since both C++ and the regex escape it.
    const std::regex expected(
        "Program started at (Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "[ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [0-9]{4}\r\n" +
        timeStamp + "Extracting C:\\\\caf\xC3\xA9 42\r\n" + timeStamp + "first\r\n         second\r\n");
    EXPECT_TRUE(std::regex_match(bytes, expected)) << bytes;
}

TEST(Logger, FirstLineCarriesTodaysDate) {
    TempDir dir;
    SYSTEMTIME before;
    GetLocalTime(&before);
    { TXLogger::Logger log(dir / L"run.log"); }
    const std::string firstLine = readBytes(dir / L"run.log");
    char day[8];
    // The day is padded to two places between blanks: the 5th gives "  5 " and the 31st gives " 31
    // ".
    snprintf(day, sizeof day, " %2u ", before.wDay);
    EXPECT_NE(firstLine.find(day), std::string::npos) << firstLine;
    EXPECT_NE(firstLine.find(std::to_string(before.wYear) + "\r\n"), std::string::npos) << firstLine;
}

TEST(Logger, AsctimeFormPadsTheDayWithABlankAndTheTimeWithZeros) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0. The weekday is set by hand to fit the date: 5
    // January 2025 was a Sunday, 31 December 2025 a Wednesday.
    t.tm_year = 2025 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_wday = 0;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(TXLogger::asctimeText(t), "Sun Jan  5 03:04:05 2025");
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_wday = 3;
    t.tm_hour = 23;
    EXPECT_EQ(TXLogger::asctimeText(t), "Wed Dec 31 23:04:05 2025");
}

TEST(Logger, ReopeningTruncates) {
    TempDir dir;
    const std::wstring path = dir / L"run.log";
    {
        TXLogger::Logger log(path);
        // Longer than what the second launch writes, so a file overwritten without being truncated
        // would keep a tail of these lines.
        for (int i = 0; i < 3; ++i) log.writeLine("earlier launch");
    }
    {
        TXLogger::Logger log(path);
        log.writeLine("later launch");
    }
    const std::string bytes = readBytes(path);
    EXPECT_EQ(bytes.find("earlier"), std::string::npos);
    // 24 is the length of the asctime form, as in "Sun Jan  5 03:04:05 2025". The match covers the
    // whole file, so nothing else may be in it.
    EXPECT_TRUE(std::regex_match(bytes, std::regex("Program started at [^\r\n]{24}\r\n" + timeStamp + "later launch\r\n")))
        << bytes;
}

TEST(Logger, OwnerOnlyReplacesAFileLeftAtItsPathByOneOnlyTheUserMayUse) {
    TempDir dir;
    const std::wstring path = dir / L"run.log";
    testing_support::writeBytes(path, "left by someone else\r\n");
    ASSERT_TRUE(testing_support::readDacl(path).present);
    {
        TXLogger::Logger log(path, Access::ownerOnly);
        ASSERT_TRUE(log.isOpen());
        log.writeLine("this run");
    }
    EXPECT_EQ(readBytes(path).find("someone else"), std::string::npos);
    // Emptying the old file would not be enough, because an existing file keeps its DACL when it
    // is truncated.
    testing_support::expectOnlyTheOwnerLetIn(path);
}

TEST(Logger, OthersMayReadAndWriteButNotDeleteWhileOpen) {
    TempDir dir;
    const std::wstring path = dir / L"run.log";
    {
        TXLogger::Logger log(path);
        log.writeLine("on disk at once");

        // The logger holds the file open for writing, so this open has to share writing or it
        // would fail itself.
        tamrix::UniqueFile other(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(other.valid()) << GetLastError();
        char buffer[256] = {};
        DWORD read = 0;
        ASSERT_TRUE(ReadFile(other.get(), buffer, sizeof buffer - 1, &read, nullptr));
        // This handle does not share deletion either. It has to be closed first, so that the
        // refusal below is due to the logger alone.
        other.reset();
        EXPECT_NE(std::string(buffer, read).find("on disk at once\r\n"), std::string::npos);

        EXPECT_FALSE(DeleteFileW(path.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(Logger, WithoutFileEveryLineIsDropped) {
    TXLogger::Logger log;
    int calls = 0;
    log.log([&](std::ostream& out) {
        ++calls;
        out << "dropped";
    });
    // The callback runs even though there is no file, so its side effects do not depend on whether
    // a log is open.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(log.path.empty());
}

TEST(Logger, FileThatDoesNotOpenKeepsItsPath) {
    TempDir dir;
    // The parent folder does not exist, so the open fails; the logger is not expected to create
    // it.
    const std::wstring path = dir / L"missing\\run.log";
    TXLogger::Logger log(path);
    log.writeLine("dropped");
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(log.path, path);
    EXPECT_FALSE(testing_support::exists(path));
}

TEST(Logger, LinesAfterCloseAreDropped) {
    TempDir dir;
    const std::wstring path = dir / L"run.log";
    TXLogger::Logger log(path);
    log.writeLine("kept");
    log.close();
    log.writeLine("dropped");
    const std::string bytes = readBytes(path);
    EXPECT_NE(bytes.find("kept"), std::string::npos);
    EXPECT_EQ(bytes.find("dropped"), std::string::npos);
    // The logger object still exists here, so the deletion shows that close() itself released the
    // file.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(TextConversion, Utf8OfWideTexts) {
    EXPECT_EQ(toUtf8(L""), "");
    EXPECT_EQ(toUtf8(L"C:\\caf\u00e9"), "C:\\caf\xC3\xA9");
    // Two wide characters on Windows, a surrogate pair, that have to become one sequence of four
    // bytes.
    EXPECT_EQ(toUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(toUtf8(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
}

TEST(TextConversion, WideOfUtf8Texts) {
    EXPECT_EQ(fromUtf8(""), L"");
    EXPECT_EQ(fromUtf8("C:\\caf\xC3\xA9"), L"C:\\caf\u00e9");
    EXPECT_EQ(fromUtf8("\xF0\x9F\x98\x80"), L"\U0001F600");
    // The byte FF cannot occur in UTF-8 and becomes the replacement character, while the text
    // around it survives. The literal is split because "\xFFb" would be read as a single hex
    // escape.
    EXPECT_EQ(fromUtf8("a\xFF" "b"), L"a\uFFFDb");
}

TEST(TextConversion, WideOfAnsiTexts) {
    EXPECT_EQ(toWide(""), L"");
    EXPECT_EQ(toWide("plain"), L"plain");
    // Unlike toUtf8, this conversion stops at the first NUL.
    EXPECT_EQ(toWide(std::string("ab\0c", 4)), L"ab");
    ASSERT_EQ(GetACP(), 1252u) << "the cases below are those of the Western code page";
    // In code page 1252 the byte 80 is the euro sign, which Latin-1 would not give.
    EXPECT_EQ(toWide("caf\xE9 \x80"), L"caf\u00e9 \u20ac");
}

}  // namespace
