// checkFileSha256 against the host's sha256sum, on files of several sizes (0 bytes and one
// over 4 GiB among them), made by make_sha256_fixtures.sh.
#include <gtest/gtest.h>

#include <fstream>

#include "runtime/download/file_sha256.h"
#include "support/download_test_server.h"
#include "support/file_io.h"
#include "support/sha256_oracle.h"
#include "support/temp_dir.h"

using namespace testing_support;

namespace {

// Compares the hashing functions with two independent references: a sha256sums list beside
// prepared fixture files, and sha256Hex for bytes made in the test. fileSha256 gives the digest as
// lower-case hex text, and checkFileSha256 accepts a file only for exactly that text.
TEST(FileSha256, MatchesTheHostsSha256sum) {
    const std::wstring dir = buildTreePath(L"download-sha256");
    std::ifstream sums((dir + L"\\sha256sums").c_str());
    ASSERT_TRUE(sums) << "fixture files missing";
    std::string digest, name;
    int files = 0;
    // Reading splits at white space, so a fixture name must not contain blanks.
    while (sums >> digest >> name) {
        SCOPED_TRACE(name);
        const std::wstring path = dir + L"\\" + std::wstring(name.begin(), name.end());
        const std::wstring expected(digest.begin(), digest.end());
        EXPECT_EQ(fileSha256(path), expected);
        EXPECT_TRUE(checkFileSha256(path, expected));
        ++files;
    }
    // Without the count, an empty or shortened list would pass with files left unchecked.
    EXPECT_EQ(files, 8);
}

TEST(FileSha256, OnlyTheExactLowerCaseDigestMatches) {
    TempDir dir;
    const std::string bytes(5000, 'x');
    writeBytes(dir / L"a.isa", bytes);
    const std::string hex = sha256Hex(bytes);
    const std::wstring digest(hex.begin(), hex.end());
    std::wstring upper = digest;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    std::wstring changed = digest;
    // Keeps the digest well formed but wrong: a final 0 becomes 1, any other final digit becomes
    // 0.
    changed.back() = changed.back() == L'0' ? L'1' : L'0';

    EXPECT_TRUE(checkFileSha256(dir / L"a.isa", digest));
    EXPECT_FALSE(checkFileSha256(dir / L"a.isa", upper));
    EXPECT_FALSE(checkFileSha256(dir / L"a.isa", changed));
    // Wrong lengths: 65 characters, then 63, then none.
    EXPECT_FALSE(checkFileSha256(dir / L"a.isa", digest + L" "));
    EXPECT_FALSE(checkFileSha256(dir / L"a.isa", digest.substr(1)));
    EXPECT_FALSE(checkFileSha256(dir / L"a.isa", L""));
    // A file that cannot be opened matches nothing, not even the empty text.
    EXPECT_FALSE(checkFileSha256(dir / L"missing.isa", L""));
    EXPECT_EQ(fileSha256(dir / L"missing.isa"), L"");
}

}  // namespace
