// Appends one record of the running stand-in (see support/stand_in_protocol.h) to a file.
#pragma once

#include <string>

namespace stand_in {

// The record file: the variable's value, or fallbackName beside the program when it is unset
// (empty when fallbackName is empty: no record then).
std::wstring recordPath(const wchar_t* variable, const std::wstring& fallbackName);

// Writes the whole record with one append, so that concurrent stand-ins never interleave.
// extraLines (each ending in CR LF) stand before its "end".
bool appendRecord(const std::wstring& path, unsigned long long startedAt, const std::string& extraLines = {});

// The running program's command line split as the C runtime would, without its own token.
std::wstring parametersOf(const std::wstring& commandLine);

unsigned long long preciseNow();

std::string toUtf8(const std::wstring& text);

}  // namespace stand_in
