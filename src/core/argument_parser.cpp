// The launcher's own command-line rules: blanks separate, double quotes group, no escapes;
// registered options are taken out wherever they stand.
#include "core/argument_parser.h"

#include "core/error_box.h"

#include <algorithm>

// A quote groups only where it opens a token: -a "b c" gives -a and b c, but a"b c" gives a"b and
// c". Tabs become blanks even inside quotes, and "" yields an empty token.
void splitCommandLine(const std::wstring& text, TokenList& tokens) {
    std::wstring line = text;
    std::replace(line.begin(), line.end(), L'\t', L' ');

    std::size_t p = line.find_first_not_of(L' ');
    while (p != std::wstring::npos && p < line.size()) {
        std::size_t start = p;
        std::size_t end;
        if (line[p] == L'"') {
            start = p + 1;
            end = line.find(L'"', start);
        } else {
            end = line.find(L' ', start);
        }
        // Reached by the last unquoted token and by a quote that is never closed, which takes the
        // rest of the line.
        if (end == std::wstring::npos) end = line.size();
        tokens.push_back(line.substr(start, end - start));
        if (end + 1 >= line.size()) break;
        p = line.find_first_not_of(L' ', end + 1);
    }
}

// The kind fixes what target must point to: a bool for Flag, a std::wstring for Value and List.
// PassThrough doesn't use it.
ArgumentParser::Option::Option(OptionKind kind, const wchar_t* name, void* target, std::wstring separator)
    : name(name), kind(kind), separator(std::move(separator)), target(target) {}

bool ArgumentParser::Option::consume(TokenList& args, ArgumentParser& parser) {
    // Every kind but Flag takes the following token as its value, even if that token is itself a
    // registered name.
    const std::size_t needed = kind == OptionKind::Flag ? 1 : 2;
    if (args.size() < needed) return false;

    switch (kind) {
        case OptionKind::Value:
            *static_cast<std::wstring*>(target) = args[1];
            break;
        case OptionKind::Flag:
            *static_cast<bool*>(target) = true;
            break;
        // Name and value go to positional together, so parse hands them back in their place among
        // the unregistered tokens.
        case OptionKind::PassThrough:
            parser.positional.push_back(args[0]);
            parser.positional.push_back(args[1]);
            break;
        case OptionKind::List: {
            auto& list = *static_cast<std::wstring*>(target);
            // Repeats add up: with separator ";" the values a and b give "a;b". Text already in
            // the target stays in front.
            if (!list.empty()) list += separator;
            list += args[1];
            break;
        }
    }
    args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(needed));
    return true;
}

// Each round removes at least one token from the front of args, so the loop ends. Expects
// positional to be empty at the start, since whatever it holds is put into args too.
bool ArgumentParser::parse(TokenList& args) {
    while (!args.empty()) {
        const auto match =
            std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == args.front(); });
        if (match == options.end()) {
            positional.push_back(args.front());
            args.pop_front();
            continue;
        }
        if (!match->consume(args, *this)) {
            showErrorBox(L"Missing argument after " + match->name + L" argument.");
            // The tokens already set aside go back in front of the incomplete option. Options
            // consumed before it stay applied and are not restored.
            args.insert(args.begin(), positional.begin(), positional.end());
            return false;
        }
    }
    args.assign(positional.begin(), positional.end());
    return true;
}
