// The two-button task dialog: no cancel button and no cancellation, so only the two answers end it.
#include "ui/two_button_task_dialog.h"

#include <commctrl.h>

int askWithTwoButtons(HINSTANCE instance, const std::wstring& title, const std::wstring& instruction,
                      const TaskDialogButton& first, const TaskDialogButton& second) {
    const TASKDIALOG_BUTTON buttons[] = {{first.id, first.text.c_str()}, {second.id, second.text.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = nullptr;
    config.hInstance = instance;
    config.dwFlags = 0;
    config.dwCommonButtons = 0;
    config.pszWindowTitle = title.c_str();
    config.pszMainInstruction = instruction.c_str();
    config.pszContent = L"";
    config.cButtons = ARRAYSIZE(buttons);
    config.pButtons = buttons;
    config.nDefaultButton = first.id;
    // A dialog that cannot be shown leaves the preset: the default answer.
    int pressed = first.id;
    TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
    return pressed;
}
