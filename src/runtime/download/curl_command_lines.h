// curl's command lines for the download protocol: the probe of the server and the resuming
// download of one archive.
#pragma once

#include <string>

class CommandLine;

namespace download {

bool isAsciiLetterOrDigit(wchar_t c);
// A version or archive name that can stand unquoted in curl's URL token and "-o" value: letters,
// digits and "-._~" only, and neither "." nor "..". Anything else may mean something to curl
// there: a blank splits the arguments, "{}[]," start URL globbing, a dot segment is squashed out.
bool isPlainRequestName(const std::wstring& value);
// True when folder holds "#" followed by a digit, which curl's "-o" replaces by a URL-set member.
bool holdsOutputPlaceholder(const std::wstring& folder);

// The header-only request for versionUrl + "size" that tells whether the server answers.
CommandLine probeCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl);
// The resuming download of versionUrl + name into destination\name.
CommandLine archiveCommandLine(const std::wstring& developmentHeader, const std::wstring& versionUrl,
                               const std::wstring& name, const std::wstring& destination);

}  // namespace download
