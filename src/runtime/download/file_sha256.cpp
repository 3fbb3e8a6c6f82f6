// SHA-256 of a file with the AES provider of CryptoAPI, fed in 1024-byte blocks.
#include "runtime/download/file_sha256.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <memory>

#include "core/unique_handles.h"

namespace {

// Streams a file through a CryptoAPI hash object and turns the digest into hex text, which
// checkFileSha256 compares with the expected one. A failure at any step gives an empty string, and
// the check counts that as a mismatch. File, provider and hash go into owning wrappers in that
// order, so an early return destroys the hash before the provider it belongs to.
void releaseProvider(HCRYPTPROV provider) { CryptReleaseContext(provider, 0); }
using UniqueProvider = tamrix::UniqueResource<tamrix::ClosedBy<HCRYPTPROV, releaseProvider>>;
using UniqueHash = tamrix::UniqueResource<tamrix::ClosedBy<HCRYPTHASH, CryptDestroyHash>>;

constexpr DWORD blockSize = 1024;
// Archives run to hundreds of megabytes: one read per megabyte, not per block.
constexpr DWORD readSize = 1024 * blockSize;
constexpr DWORD digestSize = 32;

}  // namespace

std::wstring fileSha256(const std::wstring& path) {
    // Sharing for reading only: the open fails while another process still has the file open for
    // writing.
    tamrix::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return {};

    HCRYPTPROV rawProvider = 0;
    if (!CryptAcquireContextW(&rawProvider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return {};
    UniqueProvider provider(rawProvider);
    HCRYPTHASH rawHash = 0;
    if (!CryptCreateHash(provider.get(), CALG_SHA_256, 0, 0, &rawHash)) return {};
    UniqueHash hash(rawHash);

    const auto buffer = std::make_unique<BYTE[]>(readSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer.get(), readSize, &read, nullptr)) return {};
        // A successful read of 0 bytes is the end of the file, so an empty file gets the digest of
        // no data, not an empty string.
        if (read == 0) break;
        // The last block may be shorter: 2500 bytes read are hashed as 1024, 1024 and 452.
        for (DWORD offset = 0; offset < read; offset += blockSize) {
            if (!CryptHashData(hash.get(), buffer.get() + offset, std::min(blockSize, read - offset), 0)) return {};
        }
    }

    BYTE digest[digestSize];
    DWORD length = digestSize;
    if (!CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &length, 0) || length != digestSize) return {};

    static constexpr wchar_t hexDigits[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(2 * digestSize);
    for (BYTE b : digest) {
        // High half first: 0xA7 becomes "a7".
        text += hexDigits[b >> 4];
        text += hexDigits[b & 0x0F];
    }
    return text;
}

bool checkFileSha256(const std::wstring& path, const std::wstring& expected) {
    const std::wstring actual = fileSha256(path);
    // Without the empty test, an unreadable file would match an empty expected digest.
    return !actual.empty() && actual == expected;
}
