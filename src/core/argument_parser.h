// Splitting of the process command line and the table-driven option parser.
#pragma once

#include <deque>
#include <string>
#include <vector>

using TokenList = std::deque<std::wstring>;

// Appends the tokens of text: blanks separate, double quotes group, there are no escapes.
void splitCommandLine(const std::wstring& text, TokenList& tokens);

class ArgumentParser {
public:
    enum class OptionKind : unsigned { Value = 0, Flag = 1, PassThrough = 2, List = 3 };

    struct Option {
        Option(OptionKind kind, const wchar_t* name, void* target, std::wstring separator = {});
        // Applies the record to the front of args; false when args is too short (nothing changes).
        bool consume(TokenList& args, ArgumentParser& parser);

        std::wstring name;
        OptionKind kind;
        std::wstring separator;
        void* target;
    };

    // Takes every registered option out of args and leaves the other tokens in their order.
    // False after the missing-argument box when a value option stands last.
    bool parse(TokenList& args);

    std::vector<std::wstring> positional;
    std::vector<Option> options;
};
