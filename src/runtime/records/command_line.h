// The parameter text of a program the launcher starts: arguments in order, joined by blanks.
#pragma once

#include <string>
#include <vector>

class CommandLine {
public:
    // key, then value in double quotes.
    void addArgument(const std::wstring& key, const std::wstring& value);
    // -Dtx.name=value, unquoted: for values without blanks.
    void addProperty(const std::wstring& name, const std::wstring& value);
    // -Dtx.name="value".
    void addQuotedProperty(const std::wstring& name, const std::wstring& value);
    // args joined with separator.
    std::wstring join() const;

    std::vector<std::wstring> args;
    std::wstring separator = L" ";
};

// value in double quotes, so that the program's argument splitting gives back value itself:
// backslashes before a quote or the closing quote are doubled, an inner quote is escaped.
std::wstring quoteArgument(const std::wstring& value);
// value as quoteArgument gives it when it is empty or holds a blank, a tab or a double quote
// (it would not arrive as one argument otherwise); any other value unchanged.
std::wstring quoteArgumentWhenNeeded(const std::wstring& value);
