// The task dialog that asks, once per process, whether to go on while Windows waits for a restart.
#include <windows.h>
#include <commctrl.h>

#include "core/constants.h"
#include "core/errors.h"
#include "core/logger.h"
#include "runtime/prerequisites.h"

bool rebootQuestionAsked = false;

namespace {
constexpr int exitButton = 6;
constexpr int continueButton = 7;
}  // namespace

void askAboutReboot(HINSTANCE& instance, TXLogger::Logger& logger) {
    if (rebootQuestionAsked) return;

    const TASKDIALOG_BUTTON buttons[] = {{exitButton, L"Exit"}, {continueButton, L"Continue"}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = nullptr;
    config.hInstance = instance;
    config.pszWindowTitle = L"Windows Update Pending Restart";
    config.pszMainInstruction =
        L"There are pending Windows updates that require a restart.\n\n"
        L"If you continue without restarting, the application may not work.";
    config.pszContent = L"";
    config.pButtons = buttons;
    config.cButtons = ARRAYSIZE(buttons);
    config.nDefaultButton = exitButton;

    // A dialog that cannot be shown leaves the preset and counts as "Exit".
    int pressed = exitButton;
    TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
    if (pressed == exitButton) {
        logger.log([](std::ostream& out) { out << "Canceled by user."; });
        endRun(tamrix::exitcode::success);
    }
    rebootQuestionAsked = true;
}
