// Wide texts as the log and the stand-ins' records hold them.
#pragma once

#include <string>

#include "core/text_conversion.h"

namespace testing_support {

// The text as UTF-8 (for ASCII, one byte per character), to compare with log lines.
inline std::string narrow(const std::wstring& text) { return toUtf8(text); }

}  // namespace testing_support
