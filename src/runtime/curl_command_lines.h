// curl's command lines for the download protocol: the probe of the server and the resuming
// download of one archive.
#pragma once

#include <string>

class CommandLine;

namespace download {

// The header-only request for versionUrl + "size" that tells whether the server answers.
CommandLine probeCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl);
// The resuming download of versionUrl + name into destination\name.
CommandLine archiveCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl,
                               const std::wstring& name, const std::wstring& destination);

}  // namespace download
