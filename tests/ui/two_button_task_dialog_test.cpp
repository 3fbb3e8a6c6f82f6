// The two-button task dialog when it cannot be shown: the first button is the answer.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/creation_failure.h"
#include "support/dialog_answer.h"
#include "ui/two_button_task_dialog.h"

using namespace testing_support;

namespace {

constexpr wchar_t title[] = L"Two answers";
// Ids in the other order than the Yes/No question's, so that "the first" is not read as IDYES.
const TaskDialogButton first{7, L"First"};
const TaskDialogButton second{6, L"Second"};

TEST(TwoButtonTaskDialog, ADialogWhoseWindowCannotBeMadeAnswersTheFirstButton) {
    const CreationFailure noDialog(1, CreationFailure::Of::dialogs);
    // Answers the dialog should the refusal miss it, so that the test fails instead of waiting.
    const DialogGuard shown(title, second.text);
    EXPECT_EQ(askWithTwoButtons(GetModuleHandleW(nullptr), title, L"Which one?", first, second), first.id);
    EXPECT_EQ(shown.answered(), 0);
}

TEST(TwoButtonTaskDialog, OnlyACallThatWorkedAndNamedAButtonGivesItsAnswer) {
    struct Case {
        const char* what;
        HRESULT result;
        int pressed;
        int answer;
    };
    const Case cases[] = {
        {"the second pressed", S_OK, second.id, second.id},
        {"the first pressed", S_OK, first.id, first.id},
        {"a failed call that left the second", E_FAIL, second.id, first.id},
        {"a call that worked without a dialog", S_OK, -1, first.id},
        {"a call that worked and named no button", S_OK, 0, first.id},
    };
    for (const Case& c : cases) EXPECT_EQ(twoButtonAnswer(c.result, c.pressed, first, second), c.answer) << c.what;
}

}  // namespace
