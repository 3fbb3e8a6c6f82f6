// Answers a dialog (a task dialog's or a message box's button) from a helper thread, as a
// person would, once it shows on the given thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Waits for a visible window of the thread with this title, then clicks its child whose text
// is button. The result holds the texts of the dialog's children (empty when it never showed).
std::future<std::vector<std::wstring>> answerDialog(DWORD threadId, const std::wstring& title,
                                                    const std::wstring& button, DWORD timeoutMs = 20000);

// While it lives, answers every dialog of this process with the title by clicking its child
// whose text is button, and counts them. The guard of a step that must not ask: a question
// that came all the same would wait for a person until CTest ends the test program.
class DialogGuard {
public:
    DialogGuard(std::wstring title, std::wstring button);
    ~DialogGuard();
    DialogGuard(const DialogGuard&) = delete;
    DialogGuard& operator=(const DialogGuard&) = delete;

    int answered() const { return answered_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

}  // namespace testing_support
