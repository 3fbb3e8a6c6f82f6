// The one check of a plain name: a single path component that Windows creates and opens as it
// is written. Payload values, archive entries and the packer all use it; tools/pack-launcher
// reads the two lists below from this file, so keep each definition on one line.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// Not allowed anywhere in a name: Windows refuses them, or reads them as separators, streams or
// wildcards. Control characters (below U+0020) are not allowed either.
inline constexpr const wchar_t* plainNameForbiddenCharacters = L"<>:\"/\\|?*";
// Names Windows opens as a device, in any case and whatever extension follows.
inline constexpr std::array<const wchar_t*, 30> reservedDeviceNames = {L"CON", L"PRN", L"AUX", L"NUL", L"COM1", L"COM2", L"COM3", L"COM4", L"COM5", L"COM6", L"COM7", L"COM8", L"COM9", L"COM\u00B9", L"COM\u00B2", L"COM\u00B3", L"LPT1", L"LPT2", L"LPT3", L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9", L"LPT\u00B9", L"LPT\u00B2", L"LPT\u00B3", L"CONIN$", L"CONOUT$"};

// The longest name one folder entry can hold.
inline constexpr std::size_t maxPlainNameLength = 255;

// Not empty, not "." or "..", at most maxPlainNameLength characters, none of the characters
// above, no reserved device name, and no trailing dot or blank (Windows drops them, so the file
// would be another one).
bool isPlainName(const std::wstring& name);
// The name's stem (up to its first ".", blanks before it dropped) is a reserved device name.
bool isReservedDeviceName(const std::wstring& name);
