// The download server's base URL: compiled in, and an administrator may override it with a
// registry value that the launcher only reads.
#pragma once

#include <string>

class KwErrorProvider;

namespace download {

inline constexpr wchar_t defaultBaseUrl[] = L"https://downloads.tamrix.example/netinstall/download/";
// HKEY_LOCAL_MACHINE\<baseUrlKey>, string value <baseUrlValue>.
inline constexpr wchar_t baseUrlKey[] = L"SOFTWARE\\TAMRIX\\Launcher";
inline constexpr wchar_t baseUrlValue[] = L"DownloadBaseUrl";
inline constexpr wchar_t baseUrlPathEnd[] = L"/netinstall/download/";

// An https URL of a plain host name (optionally with a port) whose path ends in
// "/netinstall/download/", made only of characters that curl takes literally.
bool isAcceptableBaseUrl(const std::wstring& url);

// The registry value when it is set, otherwise the default. A value that is not acceptable
// (or not a string) is reported through errors, which does not return.
std::wstring downloadBaseUrl(KwErrorProvider& errors);

}  // namespace download
