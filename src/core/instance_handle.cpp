// The program-wide instance handle, set once by the entry point.
#include "core/instance_handle.h"

HINSTANCE instanceHandle = nullptr;
