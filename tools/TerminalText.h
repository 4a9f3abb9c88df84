#pragma once

#include <string>
#include <string_view>

namespace sonavel {

// A text of the player as a terminal shows it: UTF-8, lines ended by a line feed alone (the
// message texts end their first line with CR LF), and file names that are not UTF-8 read through
// the legacy code page.
std::string TerminalText(std::u16string_view text);

// The same on one line. A message of two lines (a text, then the file it is about) reads as the
// other diagnostics do, the file first: "FILE: text"; other lines are joined by ": ".
std::string OneLineText(std::u16string_view text);

} // namespace sonavel
