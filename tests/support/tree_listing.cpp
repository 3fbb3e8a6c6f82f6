/*
 * Walks a folder tree depth first and gathers it into one map keyed by path relative to the root.
 * listTree starts listInto with an empty relative path, and each level down appends its folder
 * name and a backslash.
 */
#include "support/tree_listing.h"

#include <windows.h>

#include "core/unique_handles.h"
#include "support/file_io.h"

namespace testing_support {

namespace {

// relative is empty or ends in a backslash, so names can be appended to it directly.
void listInto(const std::wstring& root, const std::wstring& relative, std::map<std::wstring, std::string>& out) {
    WIN32_FIND_DATAW data;
    const tamrix::UniqueFind find(FindFirstFileW((root + L"\\" + relative + L"*").c_str(), &data));
    // A folder that cannot be searched adds nothing, so a missing root gives an empty map.
    if (!find) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Entered before the descent, so that an empty folder is listed too.
            out[relative + name + L"\\"] = {};
            listInto(root, relative + name + L"\\", out);
        } else {
            out[relative + name] = readBytes(root + L"\\" + relative + name);
        }
    } while (FindNextFileW(find.get(), &data));
}

}  // namespace

std::map<std::wstring, std::string> listTree(const std::wstring& root) {
    std::map<std::wstring, std::string> out;
    listInto(root, L"", out);
    return out;
}

}  // namespace testing_support
