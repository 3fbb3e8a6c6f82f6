// The check of plain names: every kind of name Windows would change or open as a device.
#include "core/plain_name.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainName, RefusesWhatWindowsWouldChangeOrOpenAsADevice) {
    // Device names are refused in any mix of case, with one or more extensions, and with a blank
    // before the dot, as in "nul .txt".
    const wchar_t* refused[] = {
        L"", L".", L"..", L"...",
        L"a<b", L"a>b", L"a:b", L"a\"b", L"a/b", L"a\\b", L"a|b", L"a?b", L"a*b",
        L"a\tb", L"a\x1f", L"\x01",
        L"x.", L"y ", L"z. ",
        L"CON", L"con", L"Prn", L"aux.txt", L"NUL.tar.gz", L"nul .txt", L"COM1", L"com9.log", L"LPT1",
        L"lpt9", L"COM\u00B9", L"com\u00B2.x", L"LPT\u00B3", L"CONIN$", L"conout$.txt",
    };
    for (const wchar_t* name : refused) EXPECT_FALSE(isPlainName(name)) << testing::PrintToString(std::wstring(name));
    // Built with its length, because a plain literal in the table would end at the NUL and be
    // tested as the acceptable name "a".
    std::wstring withNul(L"a\0b", 3);
    EXPECT_FALSE(isPlainName(withNul));
    // No folder can hold a longer name.
    EXPECT_FALSE(isPlainName(std::wstring(256, L'v')));
    EXPECT_TRUE(isPlainName(std::wstring(255, L'v')));
}

TEST(PlainName, AcceptsNamesThatOnlyLookLikeDevicesOrCarryDotsInside) {
    // A device name has to match the whole part before the dot, so CONSOLE and xCON pass. COM and
    // LPT need exactly one digit from 1 to 9 or a superscript 1 to 3, which lets COM0, COM10 and
    // the superscript four through.
    const wchar_t* accepted[] = {
        L"a", L"tamrix.ini", L".hidden", L"a..b", L"8.0.0.1", L"with blank", L"J\u00f6s\u00e9",
        L"CONSOLE", L"xCON", L"COM", L"COM0", L"COM10", L"LPT", L"COM\u2074", L"CONIN", L"AUXILIARY.txt",
        L"a=b",
    };
    for (const wchar_t* name : accepted) EXPECT_TRUE(isPlainName(name)) << testing::PrintToString(std::wstring(name));
}

}  // namespace
