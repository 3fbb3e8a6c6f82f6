/*
 * Hashes a whole string in one pass through CNG and returns the digest as hex text.
 */
#include "support/sha256_oracle.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

std::string sha256Hex(const std::string& bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        throw std::runtime_error("no SHA-256 provider");
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[32];
    // The chain stops at the first failing call, and ok is looked at only after both handles are
    // closed, so the throw leaks neither. hash stays null when its creation fails.
    const bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
                    BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                   static_cast<ULONG>(bytes.size()), 0) == 0 &&
                    BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok) throw std::runtime_error("SHA-256 failed");
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : digest) {
        // High half first: byte 0xA3 gives "a3".
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}
