#include "tools/CommandArguments.h"

#include <algorithm>

namespace sonavel {

std::optional<std::string> CommandArguments::Last(std::string_view name) const
{
    const auto found =
        std::find_if(options.rbegin(), options.rend(), [name](const auto& o) { return o.first == name; });
    if (found == options.rend()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<CommandArguments> ParseCommandArguments(std::span<const std::string> args,
                                                      std::span<const OptionSpec> specs, std::string* error)
{
    CommandArguments parsed;
    const auto fail = [error](std::string text) -> std::optional<CommandArguments> {
        *error = std::move(text);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   args.end());
            break;
        }
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg[1] != '-') {
            return fail("unknown option " + arg);
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto spec =
            std::find_if(specs.begin(), specs.end(), [&name](const OptionSpec& s) { return s.name == name; });
        if (spec == specs.end()) {
            return fail("unknown option " + name);
        }
        if (!spec->takesValue) {
            if (equals != std::string::npos) {
                return fail("option " + name + " takes no value");
            }
            parsed.options.emplace_back(name, std::string());
        } else if (equals != std::string::npos) {
            parsed.options.emplace_back(name, arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            parsed.options.emplace_back(name, args[++i]);
        } else {
            return fail("option " + name + " needs a value");
        }
    }
    return parsed;
}

} // namespace sonavel
