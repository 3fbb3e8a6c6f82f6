// SHA-256 check of a downloaded archive through CryptoAPI, hashing the file in small blocks.
#pragma once

#include <string>

// True when the file's SHA-256, as 64 lower-case hex digits, equals expected exactly.
bool checkFileSha256(const std::wstring& path, const std::wstring& expected);

// The file's SHA-256 as 64 lower-case hex digits; empty when the file cannot be read or hashed.
std::wstring fileSha256(const std::wstring& path);
