// The one-time rewrite of the runtime's settings file "bin\win64\tamrix.ini".
#pragma once

#include <string>

namespace TXLogger {
class Logger;
}

// Drops the Java security options and empty lines, adds "-Xverify:none" and
// "-Dtx.javasecurity=off" and marks the file "# Runtime Updated"; a marked file stays as it is.
// Goes through "tamrix.ini.tmp" and ReplaceFileW; reports no error.
void updateSettingsFile(const std::wstring& runtimeRoot, TXLogger::Logger& logger);
