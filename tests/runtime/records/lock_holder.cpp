// A second launcher process for the lock tests: takes a folder's lock and then either holds it
// until the test's event is set ("hold") or ends at once without releasing it ("leave").
// Usage: lock_holder hold|leave FOLDER EVENT_PREFIX
#include <windows.h>

#include <string>

#include "core/progress_provider.h"
#include "runtime/records/folder_lock.h"

namespace {

class NoProgress : public ProgressProvider {
public:
    void advance(int) override {}
    void setRange(int, int) override {}
    void show() override {}
    void hide() override {}
    void setInstallationPath(const std::wstring&, const std::wstring&) override {}
    void setTitle(const std::wstring&) override {}
    void setTexts(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const std::wstring mode = argv[1];
    const std::wstring folder = argv[2];
    const std::wstring prefix = argv[3];
    NoProgress progress;
    if (!acquireLockFile(folder, progress)) return 3;
    if (mode == L"leave") return 0;

    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, (prefix + L"_ready").c_str());
    const HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, (prefix + L"_release").c_str());
    if (!ready || !release) return 4;
    SetEvent(ready);
    if (WaitForSingleObject(release, 60000) != WAIT_OBJECT_0) return 5;
    releaseLockFile(folder);
    return 0;
}
