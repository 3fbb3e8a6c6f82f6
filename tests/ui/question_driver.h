// Runs a person's part from a helper thread while the main thread shows a question window,
// and makes sure the question's loop ends even when a check fails on the way.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <thread>

class QuestionDriver {
public:
    // steps runs on the helper thread with the main thread's id.
    explicit QuestionDriver(std::function<void(DWORD mainThread)> steps);
    // Joins the helper; a window of the launcher's class still open is then destroyed.
    ~QuestionDriver();
    QuestionDriver(const QuestionDriver&) = delete;
    QuestionDriver& operator=(const QuestionDriver&) = delete;

private:
    std::thread thread_;
};

// Destroys the window through its own procedure (the "Agree" row), which ends its loop.
void endQuestionLoop(HWND window);

// From the person's thread: gives focus the keyboard focus, then presses each key on it as the
// keyboard would deliver it and waits until the window's thread has handled it. Without dialog
// navigation the focus stays where it was and the window stays open and usable. meanwhile, when
// given, runs once after the first key has been handled and before it is judged (what another
// program does at that moment).
void expectKeysDoNothing(DWORD mainThread, HWND window, HWND focus, std::initializer_list<WPARAM> keys,
                         const std::function<void()>& meanwhile = {});
