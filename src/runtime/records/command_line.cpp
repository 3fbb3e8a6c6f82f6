// Building the parameter text of a started program.
#include "runtime/records/command_line.h"

#include "core/string_helpers.h"

namespace {

constexpr wchar_t propertyStart[] = L"-Dtx.";

}  // namespace

std::wstring quoteArgument(const std::wstring& value) {
    // The splitting rule of Windows programs: 2n backslashes before a quote give n backslashes,
    // 2n+1 give n and a literal quote; backslashes elsewhere stay as they are.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : value) {
        if (c == L'\\') {
            ++backslashes;
        } else if (c == L'"') {
            quoted.append(backslashes + 1, L'\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        quoted.push_back(c);
    }
    quoted.append(backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring quoteArgumentWhenNeeded(const std::wstring& value) {
    if (!value.empty() && value.find_first_of(L" \t\"") == std::wstring::npos) return value;
    return quoteArgument(value);
}

void CommandLine::addArgument(const std::wstring& key, const std::wstring& value) {
    args.push_back(key);
    args.push_back(quoteArgument(value));
}

void CommandLine::addProperty(const std::wstring& name, const std::wstring& value) {
    args.push_back(propertyStart + name + L"=" + value);
}

void CommandLine::addQuotedProperty(const std::wstring& name, const std::wstring& value) {
    addProperty(name, quoteArgument(value));
}

std::wstring CommandLine::join() const { return ::join(args, separator); }
