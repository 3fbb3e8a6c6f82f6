// SHA-256 of bytes in memory through CNG (bcrypt): an oracle of the download tests that shares
// nothing with the launcher's CryptoAPI code.
#pragma once

#include <string>

// 64 lower-case hex digits; throws std::runtime_error when CNG fails.
std::string sha256Hex(const std::string& bytes);
