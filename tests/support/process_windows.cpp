/*
 * Has EnumWindows pass each top-level window to a callback, with a Search on the stack carrying
 * the process id in and the matching handles out.
 */
#include "support/process_windows.h"

namespace testing_support {

namespace {

struct Search {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && IsWindowVisible(window)) search.found.push_back(window);
    // TRUE keeps the enumeration going; FALSE would end it.
    return TRUE;
}

}  // namespace

std::vector<HWND> processWindows(DWORD processId) {
    Search search{processId, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace testing_support
