// The system's own words for an error code, for the details of a reported failure.
#pragma once

#include <string>

// The system's text for an error code, without its final CR LF; empty when there is none.
std::wstring systemErrorText(unsigned long code);
// The system's text for GetLastError(), without its final CR LF; empty when there is none.
std::wstring lastErrorText();
