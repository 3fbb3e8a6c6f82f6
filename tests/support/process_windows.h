// The top-level windows of one process, for tests that watch a child or their own process.
#pragma once

#include <windows.h>

#include <vector>

namespace testing_support {

// Visible top-level windows whose thread belongs to processId, in z-order.
std::vector<HWND> processWindows(DWORD processId);

}  // namespace testing_support
