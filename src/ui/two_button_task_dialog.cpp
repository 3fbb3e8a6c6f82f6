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
    int pressed = first.id;
    const HRESULT result = TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
    return twoButtonAnswer(result, pressed, first, second);
}

int twoButtonAnswer(HRESULT result, int pressed, const TaskDialogButton& first, const TaskDialogButton& second) {
    // A failed call may leave anything in the button variable, and one whose dialog window could
    // not be made may still succeed with -1 there (Wine's does): neither is an answer.
    if (FAILED(result) || (pressed != first.id && pressed != second.id)) return first.id;
    return pressed;
}
