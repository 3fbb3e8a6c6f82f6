// Makes one CreateWindowExW of this thread fail, as the platform does when a CBT hook
// refuses the creation, so that the windows' failure boxes can be reached.
#pragma once

#include <windows.h>

#include "core/unique_handles.h"

class CreationFailure {
public:
    // What the count runs over: windows of the launcher's class and of the standard control
    // classes, or dialog boxes (a task dialog's or a message box's own window).
    enum class Of { windowsAndControls, dialogs };

    // Fails the nth (from 1) creation of such a window on the calling thread; later creations
    // (the failure box's) go through.
    explicit CreationFailure(int nth, Of counted = Of::windowsAndControls);
    ~CreationFailure();
    CreationFailure(const CreationFailure&) = delete;
    CreationFailure& operator=(const CreationFailure&) = delete;

private:
    tamrix::UniqueHook hook_;
};
