// A "curl.exe" planted where the search path would find it first: it only leaves a marker
// (TAMRIX_PLANTED_CURL_MARKER) behind, so a test can tell that it ran.
#include <windows.h>

#include "core/unique_handles.h"

int wmain() {
    wchar_t marker[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"TAMRIX_PLANTED_CURL_MARKER", marker, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        // Made and closed at once: the file's being there is the marker.
        const tamrix::UniqueFile file(
            CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    return 0;
}
