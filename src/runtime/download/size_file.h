// The payload's download list "size": per archive its expected size and SHA-256 digest.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Reads the records of the file into the two maps (key: set name + ".isa"); a later record of
// a name replaces an earlier one, an incomplete last record is dropped, a missing file adds nothing.
void readSizeRecords(const std::wstring& path, std::map<std::wstring, std::wstring>& checksums,
                     std::map<std::wstring, std::int64_t>& sizes);
