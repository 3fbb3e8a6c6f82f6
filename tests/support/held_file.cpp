#include "support/held_file.h"

#include <windows.h>

namespace testing_support {

namespace {

std::wstring uniqueEventName(const wchar_t* role) {
    static LONG counter = 0;
    return L"Local\\tamrix_holder_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(InterlockedIncrement(&counter)) + L"_" + role;
}

}  // namespace

HeldFile::HeldFile(const std::wstring& path) {
    const std::wstring heldName = uniqueEventName(L"held");
    const std::wstring releaseName = uniqueEventName(L"release");
    heldEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, heldName.c_str()));
    releaseEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
    if (!heldEvent_ || !releaseEvent_) return;
    holder_ = startProcess(L"\"" + programBesideTests(L"support_file_holder.exe") + L"\" \"" + path + L"\" " +
                           heldName + L" " + releaseName);
    if (!holder_.handle) return;
    // Either the holder has the file, or it has ended without it.
    const HANDLE events[] = {heldEvent_.get(), holder_.handle.get()};
    held_ = WaitForMultipleObjects(2, events, FALSE, 60000) == WAIT_OBJECT_0;
}

unsigned long HeldFile::release() {
    if (released_ || !holder_.handle) return exitCode_;
    released_ = true;
    SetEvent(releaseEvent_.get());
    exitCode_ = waitForProcess(holder_).exitCode;
    return exitCode_;
}

}  // namespace testing_support
