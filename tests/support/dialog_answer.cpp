/*
 * Watches for the dialog from a second thread, so the thread that shows it can stay in its modal
 * loop, then rereads the children's texts until the wanted button is among them and clicks it.
 */
#include "support/dialog_answer.h"

#include "support/window_driver.h"

namespace testing_support {

std::future<std::vector<std::wstring>> answerDialog(DWORD threadId, const std::wstring& title,
                                                    const std::wstring& button, DWORD timeoutMs) {
    // Arguments are captured by copy because the task outlives this call. A future from std::async
    // waits for its task when destroyed, so a caller that drops it blocks here.
    return std::async(std::launch::async, [=] {
        std::vector<std::wstring> texts;
        const HWND dialog = waitForWindow(threadId, title, timeoutMs);
        if (!dialog) return texts;
        HWND target = nullptr;
        // A task dialog may lay out its controls after it became visible.
        waitUntil([&] {
            // Each round starts afresh, so texts holds one pass over the children, not repeats
            // from earlier rounds.
            texts.clear();
            target = nullptr;
            for (HWND child : childWindows(dialog)) {
                texts.push_back(windowText(child));
                if (texts.back() == button) target = child;
            }
            return target != nullptr;
        });
        if (target) clickButton(target);
        return texts;
    });
}

}  // namespace testing_support
