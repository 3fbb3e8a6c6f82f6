// support_file_holder PATH HELD_EVENT RELEASE_EVENT: opens PATH for reading and writing and
// lets others only read it, as a scanner or a running program holds a file; then sets the
// named event HELD_EVENT and keeps the file until RELEASE_EVENT is set. Exits 0 after the
// release, 2 when it could not open the file or the events, 3 when no release came within two
// minutes (so that a test that died leaves no holder behind for long).
#include <windows.h>

#include "core/unique_handles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 1;
    const tamrix::UniqueHandle held(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]));
    const tamrix::UniqueHandle release(OpenEventW(SYNCHRONIZE, FALSE, argv[3]));
    const tamrix::UniqueFile file(
        CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!held || !release || !file) return 2;
    SetEvent(held.get());
    return WaitForSingleObject(release.get(), 120000) == WAIT_OBJECT_0 ? 0 : 3;
}
