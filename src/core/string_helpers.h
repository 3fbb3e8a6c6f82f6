// Small string helpers on wide texts.
#pragma once

#include <string>
#include <vector>

bool startsWith(const std::wstring& text, const std::wstring& prefix);
bool endsWith(const std::wstring& text, const std::wstring& suffix);
// The folder with one "\" appended, unless it is empty or already ends in "\" or "/".
std::wstring withTrailingSeparator(const std::wstring& folder);
// Replaces every occurrence of from (not empty), never rescanning inserted text.
std::wstring replaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to);
// Replaces what follows the path's last "." with extension (one leading "." of it dropped).
std::wstring replaceExtension(const std::wstring& path, const std::wstring& extension);
std::wstring join(const std::vector<std::wstring>& items, const std::wstring& separator);
