// The system's own words for an error code, against FormatMessageW's text.
#include "core/system_error_text.h"
#include "core/unique_handles.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(LastErrorText, SystemTextWithoutTheFinalLineEnd) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // A writable array, because CreateProcessW may change the command line it is given; a string
    // literal must not be passed.
    wchar_t command[] = L"C:\\no_such_program.exe";
    ASSERT_FALSE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Taken right after the failed call, since later calls such as FormatMessageW may replace the
    // thread's last error.
    const std::wstring text = lastErrorText();

    wchar_t* raw = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPWSTR>(&raw), 0, nullptr);
    const tamrix::UniqueLocal<wchar_t*> owned(raw);
    ASSERT_GT(length, 2u);
    std::wstring system(raw, length);
    ASSERT_EQ(system.substr(system.size() - 2), L"\r\n");
    EXPECT_EQ(text, system.substr(0, system.size() - 2));
}

TEST(LastErrorText, EmptyForACodeWithoutText) {
    // Bit 29 is set, which Windows reserves for codes that applications define, so the system has
    // no message for this one.
    SetLastError(0x2000ABCD);
    EXPECT_EQ(lastErrorText(), L"");
}

}  // namespace
