// The messages of curl's exit codes, each checked against the real curl.exe: every row makes
// curl fail in one way, curl must end with the row's code, and the message must tell that way.
#include <windows.h>

#include <gtest/gtest.h>

#include "runtime/download/curl_exit_codes.h"
#include "runtime/download/curl_process.h"
#include "support/download_test_server.h"
#include "support/reported_error.h"
#include "support/stand_in_records.h"
#include "support/temp_dir.h"

using namespace testing_support;

namespace {

struct CurlRow {
    const char* situation;
    std::wstring arguments;
    int code;
    const char* message;
    bool trustsTheServer = true;
};

TEST(CurlExitCodes, EachMessageTellsWhatTheRealCurlEndedWith) {
    const DownloadTestServer server;
    const std::wstring version = uniqueVersion(L"curl-codes");
    server.serve(version, L"a.isa", "archive");
    server.serve(version, L"loop.isa", "archive", "redirect\nredirect\nredirect\n");
    server.serve(version, L"long.isa", "archive", "overlong 10\n");
    const std::wstring files = server.baseUrl() + version + L"/";
    // A label longer than 63 characters is refused before any name server is asked.
    const std::wstring unresolvable = std::wstring(70, L'a') + L".invalid";
    TempDir work;
    const std::wstring toNul = L" -s -o NUL ";

    // Code 51 is in the table too; curl 7.62 and later give 60 for every certificate that does
    // not verify, so no real run ends with it.
    const CurlRow rows[] = {
        {"a proxy that cannot be resolved", L"-x http://" + unresolvable + L":1" + toNul + files + L"a.isa", 5,
         "Could not resolve proxy."},
        {"a host that cannot be resolved", toNul + L"https://" + unresolvable + L"/", 6, "Could not resolve host."},
        {"nothing listens", toNul + server.downBaseUrl() + version + L"/a.isa", 7, "Failed to connect to host."},
        {"a file the server does not have", L"--fail" + toNul + files + L"missing.isa", 22, "HTTP page not retrieved."},
        {"an output folder that does not exist", L"-s -o \"" + work.path() + L"\\missing\\a.isa\" " + files + L"a.isa",
         23, "Write error. Could not write to local filesystem."},
        {"a TLS version the server refuses", L"--tlsv1.0 --tls-max 1.0" + toNul + files + L"a.isa", 35,
         "A TLS/SSL connect error."},
        {"one redirect too many", L"-L --max-redirs 1" + toNul + files + L"loop.isa", 47, "Too many redirects."},
        {"a server certificate of an unknown authority", toNul + files + L"a.isa", 60,
         "Peer certificate cannot be authenticated with known CA certificates.", false},
        {"a CA file that cannot be read", L"--cacert \"" + work.path() + L"\\none.pem\"" + toNul + files + L"a.isa", 77,
         "Problem with reading the SSL CA cert."},
        {"a whole file", toNul + files + L"a.isa", 0, "Unhandled exit status."},
        {"a transfer closed before its announced end", toNul + files + L"long.isa", 18, "Unhandled exit status."},
    };
    ThrowingErrorProvider errors;
    for (const CurlRow& row : rows) {
        SCOPED_TRACE(row.situation);
        ScopedEnvironmentVariable caBundle(L"CURL_CA_BUNDLE", row.trustsTheServer ? server.caBundle().c_str() : nullptr);
        const int code = runCurlProgram(systemCurlPath(), row.arguments, work.path(), errors);
        EXPECT_EQ(code, row.code);
        EXPECT_STREQ(curlExitCodeMessage(code), row.message);
    }
}

}  // namespace
