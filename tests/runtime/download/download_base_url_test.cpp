// The download server's base URL setting, from the registry of the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/unique_handles.h"
#include "runtime/download/download_base_url.h"
#include "support/registry_fixture.h"
#include "support/reported_error.h"

using namespace testing_support;

namespace {

// Covers both halves of the base URL setting: the rule a URL must meet and the way the setting is
// read. The first test passes URLs straight to isAcceptableBaseUrl. The fixture tests write the
// registry value and call downloadBaseUrl, which gives the default when the value is absent, the
// value itself when it meets the rule, and otherwise an error that reaches the test as a thrown
// ReportedError. The machine-wide registry value is the state those tests share, so it is deleted
// before and after each of them.
TEST(DownloadBaseUrl, AcceptsOnlyPlainHttpsUrlsEndingInTheDownloadPath) {
    struct Case {
        const wchar_t* url;
        bool accepted;
    };
    // Most refused rows differ from an accepted URL in one part, so a failing row points at the
    // check concerned. A quote or a blank would end the URL argument on a command line, and curl
    // expands braces: {a,b} would become two URLs.
    const Case cases[] = {
        {L"https://downloads.tamrix.example/netinstall/download/", true},
        {L"HTTPS://mirror-2.example.org:8443/corp/netinstall/download/", true},
        {L"https://localhost:44321/netinstall/download/", true},
        {L"http://downloads.tamrix.example/netinstall/download/", false},
        {L"https://downloads.tamrix.example/netinstall/download", false},
        {L"https://downloads.tamrix.example/netinstall/downloads/", false},
        {L"https:///netinstall/download/", false},
        {L"https://host:/netinstall/download/", false},
        {L"https://host:123456/netinstall/download/", false},
        {L"https://user@host/netinstall/download/", false},
        {L"https://[::1]/netinstall/download/", false},
        {L"https://host/a b/netinstall/download/", false},
        {L"https://host/x\" -o C:\\evil \"/netinstall/download/", false},
        {L"https://host/{a,b}/netinstall/download/", false},
        {L"https://host/?q=1/netinstall/download/", false},
        {L"ftp://host/netinstall/download/", false},
        {L"", false},
        // The host is DNS labels: letters, digits and inner hyphens, 1 to 63 characters each.
        {L"https://a-b.c1.example/netinstall/download/", true},
        {L"https://./netinstall/download/", false},
        {L"https://-/netinstall/download/", false},
        {L"https://a..b/netinstall/download/", false},
        {L"https://.a/netinstall/download/", false},
        {L"https://a./netinstall/download/", false},
        {L"https://-a.example/netinstall/download/", false},
        {L"https://a-.example/netinstall/download/", false},
        {L"https://a_b.example/netinstall/download/", false},
        // The port, when given, is 1 to 65535.
        {L"https://host:1/netinstall/download/", true},
        {L"https://host:65535/netinstall/download/", true},
        {L"https://host:0/netinstall/download/", false},
        {L"https://host:00000/netinstall/download/", false},
        {L"https://host:65536/netinstall/download/", false},
        {L"https://host:99999/netinstall/download/", false},
        {L"https://host:-1/netinstall/download/", false},
    };
    // The failure text narrows the URL one character at a time, which works because the rows are
    // plain ASCII.
    for (const Case& c : cases) EXPECT_EQ(download::isAcceptableBaseUrl(c.url), c.accepted) << std::string(c.url, c.url + wcslen(c.url));
    // The label limit from both sides: 63 characters pass, and the x put before ".example" makes
    // the same label 64 long.
    const std::wstring label63(63, L'x');
    EXPECT_TRUE(download::isAcceptableBaseUrl(L"https://" + label63 + L".example/netinstall/download/"));
    EXPECT_FALSE(download::isAcceptableBaseUrl(L"https://" + label63 + L"x.example/netinstall/download/"));
    // The built-in default has to meet the rule that a configured URL must meet.
    EXPECT_TRUE(download::isAcceptableBaseUrl(download::defaultBaseUrl));
}

class DownloadBaseUrlRegistry : public ::testing::Test {
protected:
    void SetUp() override { deleteValue(); }
    void TearDown() override { deleteValue(); }
    // Opening fails when the key does not exist yet, which is fine: there is no value to delete
    // then. The key itself stays, only the value goes.
    static void deleteValue() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, download::baseUrlKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            const tamrix::UniqueRegKey owned(key);
            RegDeleteValueW(key, download::baseUrlValue);
        }
    }
    ThrowingErrorProvider errors;
};

TEST_F(DownloadBaseUrlRegistry, DefaultWithoutTheValueAndTheValueWhenSet) {
    // Relies on SetUp having removed the value; one left by an earlier run would be returned
    // instead of the default.
    EXPECT_EQ(download::downloadBaseUrl(errors), download::defaultBaseUrl);
    ASSERT_TRUE(setMachineString(RegistryView::native, download::baseUrlKey, download::baseUrlValue,
                                 L"https://mirror.example.org/x/netinstall/download/"));
    EXPECT_EQ(download::downloadBaseUrl(errors), L"https://mirror.example.org/x/netinstall/download/");
}

TEST_F(DownloadBaseUrlRegistry, UnacceptableValueIsRefusedWithAClearError) {
    // An empty string that is set differs from an absent value: it is refused, not replaced by the
    // default.
    for (const wchar_t* value : {L"http://mirror.example.org/netinstall/download/", L"", L"https://evil/x -o y/netinstall/download/"}) {
        ASSERT_TRUE(setMachineString(RegistryView::native, download::baseUrlKey, download::baseUrlValue, value));
        try {
            download::downloadBaseUrl(errors);
            ADD_FAILURE() << "refused value accepted";
        } catch (const ReportedError& e) {
            EXPECT_EQ(e.message, L"The download server URL \"" + std::wstring(value) +
                                     L"\" set in HKEY_LOCAL_MACHINE\\SOFTWARE\\TAMRIX\\Launcher (value DownloadBaseUrl)"
                                     L" is not an https URL whose path ends in /netinstall/download/");
        }
    }
    // Not a string at all.
    HKEY key = nullptr;
    // The key exists here because the loop above wrote its strings there; the number then replaces
    // the last of them.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, download::baseUrlKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    tamrix::UniqueRegKey owned(key);
    const DWORD number = 7;
    RegSetValueExW(key, download::baseUrlValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    // Closes the key before the setting is read back.
    owned.reset();
    try {
        download::downloadBaseUrl(errors);
        ADD_FAILURE() << "a number accepted as the URL";
    } catch (const ReportedError& e) {
        // Unlike the message above, this one quotes no value, since a number has no URL text to
        // show.
        EXPECT_EQ(e.message, L"The download server URL set in HKEY_LOCAL_MACHINE\\SOFTWARE\\TAMRIX\\Launcher (value "
                             L"DownloadBaseUrl) is not a string value.");
    }
}

}  // namespace
