// The Yes/No task dialog: no cancel button and no cancellation, so only the two answers end it.
#include "ui/yes_no_question.h"

#include <commctrl.h>

int askYesNo(HINSTANCE instance, const std::wstring& title, const std::wstring& instruction,
             const std::wstring& yesText, const std::wstring& noText) {
    TASKDIALOG_BUTTON buttons[2] = {
        {IDYES, yesText.c_str()},
        {IDNO, noText.c_str()},
    };
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = nullptr;
    config.hInstance = instance;
    config.dwFlags = 0;
    config.dwCommonButtons = 0;
    config.pszWindowTitle = title.c_str();
    config.pszMainInstruction = instruction.c_str();
    config.pszContent = L"";
    config.cButtons = 2;
    config.pButtons = buttons;
    config.nDefaultButton = IDYES;
    // A dialog that cannot be shown counts as "yes".
    int pressed = IDYES;
    TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
    return pressed;
}
