// The payload reader takes its name filters as zero-terminated pointers; the runtime keeps names
// as wide strings. The pointers stay valid while the strings are unchanged.
#pragma once

#include <string>
#include <vector>

inline std::vector<const wchar_t*> namePointers(const std::vector<std::wstring>& names) {
    std::vector<const wchar_t*> pointers;
    pointers.reserve(names.size());
    for (const std::wstring& name : names) pointers.push_back(name.c_str());
    return pointers;
}
