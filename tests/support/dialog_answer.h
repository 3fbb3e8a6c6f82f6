// Answers a dialog (a task dialog's or a message box's button) from a helper thread, as a
// person would, once it shows on the given thread.
#pragma once

#include <windows.h>

#include <future>
#include <string>
#include <vector>

namespace testing_support {

// Waits for a visible window of the thread with this title, then clicks its child whose text
// is button. The result holds the texts of the dialog's children (empty when it never showed).
std::future<std::vector<std::wstring>> answerDialog(DWORD threadId, const std::wstring& title,
                                                    const std::wstring& button, DWORD timeoutMs = 20000);

}  // namespace testing_support
