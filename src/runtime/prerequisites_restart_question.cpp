// The task dialog that asks, once per process, whether to go on while Windows waits for a restart.
#include "core/constants.h"
#include "core/end_run.h"
#include "core/logger.h"
#include "runtime/prerequisites.h"
#include "ui/two_button_task_dialog.h"

bool rebootQuestionAsked = false;

namespace {
constexpr int exitButton = 6;
constexpr int continueButton = 7;
}  // namespace

void askAboutReboot(HINSTANCE& instance, TXLogger::Logger& logger) {
    if (rebootQuestionAsked) return;

    // "Exit" is the default, so a dialog that cannot be shown counts as "Exit".
    const int pressed = askWithTwoButtons(instance, L"Windows Update Pending Restart",
                                          L"There are pending Windows updates that require a restart.\n\n"
                                          L"If you continue without restarting, the application may not work.",
                                          {exitButton, L"Exit"}, {continueButton, L"Continue"});
    if (pressed == exitButton) {
        logger.log([](std::ostream& out) { out << "Canceled by user."; });
        endRun(tamrix::exitcode::success);
    }
    rebootQuestionAsked = true;
}
