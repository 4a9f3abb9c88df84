#include "tools/TerminalText.h"

#include "platform/CodePage.h"
#include "platform/Utf.h"

#include <algorithm>

namespace sonavel {

std::string TerminalText(std::u16string_view text)
{
    std::u16string shown = PathForDisplay(text);
    shown.erase(std::remove(shown.begin(), shown.end(), u'\r'), shown.end());
    return Utf16ToUtf8(shown);
}

std::string OneLineText(std::u16string_view text)
{
    std::string line = TerminalText(text);
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    const size_t split = line.find('\n');
    if (split != std::string::npos && line.find('\n', split + 1) == std::string::npos) {
        return line.substr(split + 1) + ": " + line.substr(0, split);
    }
    for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at)) {
        line.replace(at, 1, ": ");
    }
    return line;
}

} // namespace sonavel
