#include "core/instance_handle.h"

HINSTANCE instanceHandle = nullptr;
