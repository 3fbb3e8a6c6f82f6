// Conversions between the launcher's wide strings, the UTF-8 of the log and the ANSI code page.
#pragma once

#include <string>

// UTF-8 form of a wide text; empty when the conversion fails.
std::string toUtf8(const std::wstring& text);
// Wide form of UTF-8 bytes; malformed sequences become U+FFFD.
std::wstring fromUtf8(const std::string& text);
// Decodes text up to its first sequence that is not well-formed UTF-8 (a stray or missing
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF) into decoded;
// true when the whole text decoded.
bool fromUtf8Strict(const std::string& text, std::wstring& decoded);
// A narrow text of the ANSI code page as a wide text, ending at its first zero.
std::wstring toWide(const std::string& text);
