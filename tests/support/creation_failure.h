// Makes one CreateWindowExW of this thread fail, as the platform does when a CBT hook
// refuses the creation, so that the windows' failure boxes can be reached.
#pragma once

#include <windows.h>

#include "core/unique_handles.h"

class CreationFailure {
public:
    // Fails the nth (from 1) creation of a window of the launcher's class or of a standard
    // control class on the calling thread; later creations (the failure box's) go through.
    explicit CreationFailure(int nth);
    ~CreationFailure();
    CreationFailure(const CreationFailure&) = delete;
    CreationFailure& operator=(const CreationFailure&) = delete;

private:
    tamrix::UniqueHook hook_;
};
