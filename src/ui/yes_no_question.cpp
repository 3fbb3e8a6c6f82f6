// The Yes/No question: a two-button task dialog whose answers are IDYES and IDNO.
#include "ui/yes_no_question.h"

#include "ui/two_button_task_dialog.h"

int askYesNo(HINSTANCE instance, const std::wstring& title, const std::wstring& instruction,
             const std::wstring& yesText, const std::wstring& noText) {
    // "Yes" is the default, so a dialog that cannot be shown counts as "yes".
    return askWithTwoButtons(instance, title, instruction, {IDYES, yesText}, {IDNO, noText});
}
