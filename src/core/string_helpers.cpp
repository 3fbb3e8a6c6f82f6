// Small string helpers on wide texts: prefix and suffix tests, separators, replace-all, extension, join.
#include "core/string_helpers.h"

// Tests, joins and rewrites wide texts, comparing case-sensitively and returning new strings while
// the arguments stay unchanged.
bool startsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::wstring& text, const std::wstring& suffix) {
    // The size test comes first because the subtraction would wrap round for a suffix longer than
    // the text.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::wstring withTrailingSeparator(const std::wstring& folder) {
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder;
    return folder + L'\\';
}

std::wstring replaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to) {
    std::wstring result = text;
    // An empty text is found at every position, so the loop would never end.
    if (from.empty()) return result;
    std::size_t pos = 0;
    while ((pos = result.find(from, pos)) != std::wstring::npos) {
        result.replace(pos, from.size(), to);
        // Skips what was just inserted: replacing "a" by "aa" turns "aba" into "aabaa" instead of
        // matching its own output forever.
        pos += to.size();
    }
    return result;
}

std::wstring replaceExtension(const std::wstring& path, const std::wstring& extension) {
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return path;
    // Accepts the extension with or without its dot: "setup.exe" becomes "setup.log" for both
    // ".log" and "log".
    const std::wstring ext = (!extension.empty() && extension.front() == L'.') ? extension.substr(1) : extension;
    return path.substr(0, dot + 1) + ext;
}

std::wstring join(const std::vector<std::wstring>& items, const std::wstring& separator) {
    std::wstring result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) result += separator;
        result += items[i];
    }
    return result;
}
