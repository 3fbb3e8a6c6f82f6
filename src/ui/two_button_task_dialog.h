// A task dialog with two buttons and nothing else that ends it: the shared form of the launcher's
// two-answer questions.
#pragma once

#include <windows.h>

#include <string>

struct TaskDialogButton {
    int id;
    std::wstring text;
};

// Shows the dialog without an owner window and returns the id of the button pressed. The first
// button is the default, and the answer when the dialog cannot be shown.
int askWithTwoButtons(HINSTANCE instance, const std::wstring& title, const std::wstring& instruction,
                      const TaskDialogButton& first, const TaskDialogButton& second);

// The answer that a call of the task dialog gave: the button it names when the call worked and
// named one of the two, otherwise the first.
int twoButtonAnswer(HRESULT result, int pressed, const TaskDialogButton& first, const TaskDialogButton& second);
