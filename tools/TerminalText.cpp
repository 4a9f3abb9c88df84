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

} // namespace sonavel
