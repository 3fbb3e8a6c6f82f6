// UTF-8 bytes that tests read back (records, logs) as wide text; the other way is the
// launcher's own toUtf8 (core/text_conversion.h).
#pragma once

#include <string>

namespace testing_support {

// Malformed sequences become U+FFFD, as the system's converter gives them.
std::wstring fromUtf8(const std::string& text);

}  // namespace testing_support
