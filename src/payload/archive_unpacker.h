// Unpacks one ".isa" archive (an xz stream holding a tar stream) into a folder, through a
// temporary ".tar" beside the extracted files.
#pragma once

#include <string>

#include "core/unique_handles.h"

namespace TXLogger {
class Logger;
}
class KwErrorProvider;

namespace isahandler {

// Unpacks srcDir\name into destDir and removes the temporary destDir\<name>.tar. Returns only
// when every entry was written; every failure is reported through errors (never returns),
// with both files closed and the ".tar" deleted first. An entry that names the ".tar" itself
// is refused: the extraction fails. A failed write of the ".tar" (a full disk) is reported with
// the system's text as the details.
void unpack(const std::wstring& name, const std::wstring& srcDir, const std::wstring& destDir,
            TXLogger::Logger& logger, KwErrorProvider& errors);

// Opens the decompressed tar for reading and writing, with others kept from writing it, at most
// five times, one second apart, logging each failure with its errno; empty when all five fail.
tamrix::UniqueStdioFile reopenTar(const std::wstring& tarPath, TXLogger::Logger& logger);

}  // namespace isahandler
