#pragma once

#include "sources/SourceContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sonavel {

// A file name given on the command line as messages show it (names that are not UTF-8 through the
// legacy code page, as the player shows them everywhere).
std::string ShownName(const std::string& file);

// What keeps a file given on the command line from being read, before anything opens it: it does
// not exist, is a folder, or is not a regular file (a FIFO or a device would block the reader or
// never end). Nothing for a regular file.
std::optional<std::string> InputFileProblem(const std::string& file);

// A source's failure to open `path` on one line: the message's first line, then the file at fault
// when it is another one (the audio file of a cue sheet).
std::string OpenFailureReason(int32_t result, const std::u16string& path, const std::u16string& culprit);

// Why a file that adding did not take gave nothing, on one line: the file problem, an extension
// the player does not play, or the message of opening it as its source.
std::string WhyNothingAdded(const std::string& file, const SourceContext& sources);

} // namespace sonavel
