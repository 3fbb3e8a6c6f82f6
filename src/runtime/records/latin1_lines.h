// The 8-bit line form of the small text files the launcher keeps: one byte per character,
// CR LF written after every line, LF or CR LF read as a line end, no byte-order mark.
#pragma once

#include <string>
#include <vector>

// The lines of the file as bytes; false when it cannot be opened. A last line without a line
// end is read too; a file that ends in a line end has no empty line after it.
bool readByteLines(const std::wstring& path, std::vector<std::string>& lines);
// The same lines, each byte as the character of the same value.
bool readLatin1Lines(const std::wstring& path, std::vector<std::wstring>& lines);

// True when every character is at most U+00FF, so that one byte holds it.
bool fitsLatin1(const std::wstring& text);
// One byte per character; only for texts that fitsLatin1 accepts.
std::string toLatin1(const std::wstring& text);

// Writes each line followed by CR LF, appending to the file or replacing its content (the file is
// created when absent). False when it cannot be opened; true does not mean every byte arrived.
bool writeLatin1Lines(const std::wstring& path, const std::vector<std::wstring>& lines, bool append);
