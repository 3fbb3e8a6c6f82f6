// Checks of a folder that is offered for the runtime: forbidden characters and a write probe.
#pragma once

#include <string>

// 0 when accepted, 1 when refused (after a box with the reason when showBox is set).
int validateDestinationFolder(const std::wstring& path, bool showBox);
// True when a probe folder can be created inside folder; the probe is removed again.
bool canWriteToFolder(const std::wstring& folder);
