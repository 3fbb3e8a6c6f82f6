// The help window: the payload's "help.hpt" in a read-only window "Help".
#pragma once

#include <windows.h>

#include <string>

// Shows the help text from the launcher's own payload, extracted into tmpDir (or the user's
// temporary folder when it is empty). Closing the window ends the process with exit code 0,
// so this returns only when the window could not be built. A payload failure shows the error
// box and throws the exit code 4 as an int.
void showHelp(HINSTANCE instance, std::wstring tmpDir);

// The window's height in 96-dpi units and whether its text needs a scroll bar.
int helpWindowHeight(int lines);
bool helpNeedsScrollBar(int lines);
