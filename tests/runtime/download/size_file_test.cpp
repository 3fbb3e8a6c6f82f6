// The payload's size list: records of name, sizes and digest, read until one cannot be read whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/download/size_file.h"
#include "support/file_io.h"
#include "support/temp_dir.h"

using namespace testing_support;

namespace {

TEST(SizeFile, ReadsRecordsUntilOneCannotBeReadWhole) {
    struct Case {
        std::string text;
        std::map<std::wstring, std::int64_t> sizes;
        std::map<std::wstring, std::wstring> checksums;
    };
    const std::string d1(64, 'a'), d2(64, 'b');
    const std::wstring w1(64, L'a'), w2(64, L'b');
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"header", {}, {}},
        // White space of every kind separates; CR LF line ends read as LF.
        {("v1\r\nbase 1 2 300 " + d1 + "\r\next\t7\t-8\t5000000000\t" + d2 + "\r\n"),
         {{L"base.isa", 300}, {L"ext.isa", 5000000000LL}},
         {{L"base.isa", w1}, {L"ext.isa", w2}}},
        {("v1\va\f1\v2\f3 " + d1), {{L"a.isa", 3}}, {{L"a.isa", w1}}},
        // A later record of a name replaces the earlier one.
        {("v1 a 1 2 3 " + d1 + " a 1 2 4 " + d2), {{L"a.isa", 4}}, {{L"a.isa", w2}}},
        // Cut short after the size field: dropped.
        {"v1 a 1 2 300", {}, {}},
        // A number field that is no number ends the reading.
        {("v1 a 1 2 3 " + d1 + " b x 2 3 " + d2 + " c 1 2 3 " + d1), {{L"a.isa", 3}}, {{L"a.isa", w1}}},
        // So does a number field with more than digits in its token: the digits are not taken
        // for the field and the rest for the next one.
        {("v1 a 1 2 3 " + d1 + " b 1 2 20x " + d2 + " c 1 2 3 " + d1), {{L"a.isa", 3}}, {{L"a.isa", w1}}},
        {("v1 a 1 2 3 " + d1 + " b 1 2-5 20 " + d2 + " c 1 2 3 " + d1), {{L"a.isa", 3}}, {{L"a.isa", w1}}},
        // A number that does not fit its type ends the reading too.
        {("v1 a 99999999999 2 3 " + d1), {}, {}},
        {("v1 a 1 2 99999999999999999999 " + d1), {}, {}},
        // The largest value of each type, and the smallest of the signed one, still fit; one more does not.
        {("v1 a 4294967295 -9223372036854775808 9223372036854775807 " + d1 + " b 1 2 9223372036854775808 " + d2),
         {{L"a.isa", 9223372036854775807LL}},
         {{L"a.isa", w1}}},
        // A minus belongs to the signed field only: "-1" is no value of the unsigned one.
        {("v1 a 1 2 3 " + d1 + " b -1 2 3 " + d2), {{L"a.isa", 3}}, {{L"a.isa", w1}}},
        // Only blanks, tabs and line ends separate: bytes 0xA0 and 0x85 are part of a token.
        {("v1 a\xA0" "b 1 2 3 " + d1 + " c\x85 1 2 4 " + d2),
         {{L"a\u00A0b.isa", 3}, {L"c\u0085.isa", 4}},
         {{L"a\u00A0b.isa", w1}, {L"c\u0085.isa", w2}}},
        // The digest is kept as written, upper case included.
        {"v1 a 1 2 3 ABCDEF", {{L"a.isa", 3}}, {{L"a.isa", L"ABCDEF"}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeBytes(dir / L"size", c.text);
        std::map<std::wstring, std::wstring> checksums;
        std::map<std::wstring, std::int64_t> sizes;
        readSizeRecords(dir / L"size", checksums, sizes);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(checksums, c.checksums);
    }
    std::map<std::wstring, std::wstring> checksums;
    std::map<std::wstring, std::int64_t> sizes;
    readSizeRecords(dir / L"missing", checksums, sizes);
    EXPECT_TRUE(sizes.empty() && checksums.empty());
}

}  // namespace
