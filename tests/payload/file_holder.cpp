// payload_file_holder PATH MILLISECONDS: opens PATH without sharing (retrying for up to ten
// seconds until it can), keeps it open for MILLISECONDS, then exits 0; 2 when it never got it.
#include <windows.h>

#include <cwchar>

#include "core/unique_handles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 1;
    const DWORD holdMs = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const tamrix::UniqueFile file(
            CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (file) {
            Sleep(holdMs);
            return 0;
        }
        Sleep(1);
    }
    return 2;
}
