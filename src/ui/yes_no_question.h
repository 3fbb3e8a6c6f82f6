// A question with two answers in a task dialog: 6 (IDYES) for the first, 7 (IDNO) for the second.
#pragma once

#include <windows.h>

#include <string>

int askYesNo(HINSTANCE instance, const std::wstring& title, const std::wstring& instruction,
             const std::wstring& yesText, const std::wstring& noText);
