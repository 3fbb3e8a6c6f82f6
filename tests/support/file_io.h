// Reading and writing whole files as bytes, for fixtures and byte-for-byte checks.
#pragma once

#include <string>

namespace testing_support {

// Throws std::runtime_error when the file cannot be read.
std::string readBytes(const std::wstring& path);
// Creates the file (and nothing above it); throws when it cannot be written.
void writeBytes(const std::wstring& path, const std::string& bytes);
bool exists(const std::wstring& path);
bool isFolder(const std::wstring& path);
// Some handle holds the file open: it cannot be opened without sharing.
bool isOpenSomewhere(const std::wstring& path);

}  // namespace testing_support
