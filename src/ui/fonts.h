// The two fonts of the launcher's windows, made from the system's menu font on first use.
#pragma once

#include <windows.h>

extern HFONT titleFont;
extern HFONT textFont;

// Makes titleFont (menu font, two pixels taller, weight 900) and textFont (the menu font).
void createFonts();

// The font, made first when it does not exist yet.
HFONT headingFont();
HFONT bodyFont();

void setFont(HWND control, HFONT font);
