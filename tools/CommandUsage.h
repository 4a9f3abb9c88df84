#pragma once

#include <string_view>

namespace sonavel {

// The usage text of every command, as `sonavel-cli --help` prints it.
std::string_view GeneralUsage();
// The usage text of one command, as `sonavel-cli COMMAND --help` prints it; empty for an unknown one.
std::string_view CommandUsage(std::string_view command);

} // namespace sonavel
