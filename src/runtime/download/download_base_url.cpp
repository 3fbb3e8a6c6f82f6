// Reading and checking the download server's base URL setting.
#include "runtime/download/download_base_url.h"

#include <string>

#include "core/errors.h"
#include "core/string_helpers.h"
#include "runtime/download/curl_command_lines.h"
#include "runtime/records/registry_probes.h"

namespace download {

namespace {

// One or more DNS labels (letters, digits and inner hyphens, 1 to 63 characters each), then
// optionally ":" and a port of 1 to 65535.
bool isPlainHost(const std::wstring& host) {
    // Without a colon, find gives npos and substr takes the whole host. A second colon lands in
    // the port text, where the digit check refuses it.
    const size_t colon = host.find(L':');
    const std::wstring name = host.substr(0, colon);
    size_t labelLength = 0;
    wchar_t previous = L'.';
    for (wchar_t c : name) {
        if (c == L'.') {
            // A dot closes a label, so "a..b" fails on the empty label and "a-.b" on the hyphen
            // before the dot.
            if (labelLength == 0 || previous == L'-') return false;
            labelLength = 0;
        } else if (isAsciiLetterOrDigit(c) || (c == L'-' && labelLength > 0)) {
            if (++labelLength > 63) return false;
        } else {
            return false;
        }
        previous = c;
    }
    // No dot follows the last label, so its end is checked here; this also refuses an empty host
    // and one that ends in a dot.
    if (labelLength == 0 || previous == L'-') return false;
    if (colon == std::wstring::npos) return true;
    const std::wstring port = host.substr(colon + 1);
    // Five digits at most keep std::stoi within int: 99999 still converts and is then refused by
    // the range check.
    if (port.empty() || port.size() > 5) return false;
    for (wchar_t c : port)
        if (c < L'0' || c > L'9') return false;
    const int number = std::stoi(port);
    return number >= 1 && number <= 65535;
}

// No blanks, quotes, braces or brackets: the URL stands unquoted on curl's command line, where
// such characters would start another option or a URL set.
bool isPlainPath(const std::wstring& path) {
    for (wchar_t c : path)
        if (!isAsciiLetterOrDigit(c) && std::wstring(L"-._~/%").find(c) == std::wstring::npos) return false;
    return true;
}

}  // namespace

bool isAcceptableBaseUrl(const std::wstring& url) {
    static const std::wstring scheme = L"https://";
    if (url.size() < scheme.size() || _wcsnicmp(url.c_str(), scheme.c_str(), scheme.size()) != 0) return false;
    const size_t slash = url.find(L'/', scheme.size());
    if (slash == std::wstring::npos) return false;
    const std::wstring path = url.substr(slash);
    return isPlainHost(url.substr(scheme.size(), slash - scheme.size())) && isPlainPath(path) &&
           endsWith(path, baseUrlPathEnd);
}

std::wstring downloadBaseUrl(KwErrorProvider& errors) {
    std::wstring url;
    const RegistryStringRead read = readMachineStringSetting(baseUrlKey, baseUrlValue, url);
    if (read == RegistryStringRead::missing) return defaultBaseUrl;
    const std::wstring setting = std::wstring(L"HKEY_LOCAL_MACHINE\\") + baseUrlKey + L" (value " + baseUrlValue + L")";
    if (read == RegistryStringRead::notString)
        errors.reportError(L"The download server URL set in " + setting + L" is not a string value.", L"");
    if (read != RegistryStringRead::found || !isAcceptableBaseUrl(url))
        errors.reportError(L"The download server URL \"" + url + L"\" set in " + setting +
                               L" is not an https URL whose path ends in " + baseUrlPathEnd,
                           L"");
    return url;
}

}  // namespace download
