// Stand-in for the runtime's application: records how it was started and ends at once.
#include <windows.h>

#include "record_writer.h"
#include "support/stand_in_protocol.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const unsigned long long started = stand_in::preciseNow();
    const std::wstring path =
        stand_in::recordPath(testing_support::stand_in::appRecordVariable, L"tamrixapplication.record");
    return stand_in::appendRecord(path, started) ? 0 : 3;
}
