#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonavel {

// One long option a command takes: `--name`, or `--name VALUE` / `--name=VALUE` when it takes a value.
struct OptionSpec {
    std::string_view name;
    bool takesValue = false;
};

// The arguments after a command's name as shell tools read them: options in any place before `--`,
// `-h`/`--help` anywhere before it, everything else (and everything after `--`) an operand. A lone
// `-` is an operand.
struct CommandArguments {
    bool help = false;
    // In the order given; a value-less option has an empty value.
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;

    // The last value given for the option, if any.
    std::optional<std::string> Last(std::string_view name) const;
    bool Has(std::string_view name) const { return Last(name).has_value(); }
};

// Splits args by the options a command takes; nothing and a one-line reason ("unknown option
// --shufle", "option --out needs a value", "option --ram takes no value") when they do not fit.
std::optional<CommandArguments> ParseCommandArguments(std::span<const std::string> args,
                                                      std::span<const OptionSpec> specs, std::string* error);

} // namespace sonavel
