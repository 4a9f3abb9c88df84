#include "text/ErrorText.h"

#include "text/StringTable.h"
#include "text/TextFormat.h"
#include "platform/CodePage.h"
#include "text/MusicResult.h"

#include <algorithm>

namespace sonavel {

namespace {

struct ResultText {
    int32_t code;
    uint32_t stringId;
    bool withPath;
};

constexpr ResultText kResultTexts[] = {
    {kResultBadArgument, strings::kParameterError, false},
    {kResultOutOfOrder, strings::kIllegalSequence, false},
    {kResultCannotOpen, strings::kCannotOpenFile, true},
    {kResultBroken, strings::kBrokenFile, true},
    {kResultNoMemory, strings::kCannotAllocate, true},
    {kResultReadError, strings::kReadError, true},
    {kResultTooLarge, strings::kTooLargeFile, true},
    {kResultEndsEarly, strings::kEndsEarly, true},
};

// The path line shows names that are not UTF-8 as the player shows them everywhere.
std::u16string WithPath(std::u16string text, std::u16string_view path)
{
    text += u"\r\n";
    text += PathForDisplay(path);
    return text;
}

} // namespace

std::u16string ResultMessage(int32_t code, std::u16string_view path)
{
    if (code == kResultOk || code == kResultEndOfRange) {
        return {};
    }
    for (const ResultText& entry : kResultTexts) {
        if (entry.code == code) {
            std::u16string text(LoadString(entry.stringId));
            return entry.withPath ? WithPath(std::move(text), path) : text;
        }
    }
    return FormatText(LoadString(strings::kUnknownError), {int64_t{code}});
}

std::u16string DamagedDataMessage(std::u16string_view path, uint64_t frame, uint32_t sampleRate)
{
    const uint64_t ms =
        sampleRate > 0 ? static_cast<uint64_t>(static_cast<unsigned __int128>(frame) * 1000 / sampleRate) : 0;
    const auto arg = [](uint64_t value) {
        return static_cast<int64_t>(std::min<uint64_t>(value, INT64_MAX));
    };
    return WithPath(FormatText(LoadString(strings::kDamagedData),
                               {arg(ms / 60000), arg(ms / 1000 % 60), arg(ms % 1000), arg(frame)}),
                    path);
}

std::u16string FormatNotSupportedMessage(bool dsd, uint32_t sampleRate, std::u16string_view path)
{
    const std::u16string_view kind = dsd ? u"DSD" : u"PCM";
    return WithPath(FormatText(LoadString(strings::kFormatNotSupported), {kind, int64_t{sampleRate}}), path);
}

std::u16string DeviceErrorMessage(int32_t driverCode)
{
    return FormatText(LoadString(strings::kDeviceError), {int64_t{driverCode}});
}

std::u16string DeviceNotAvailableMessage(std::u16string_view device, std::u16string_view reason)
{
    std::u16string text(LoadString(strings::kDeviceNotAvailable));
    const std::u16string_view why = reason.empty() ? device : reason;
    if (!why.empty()) {
        text += u": ";
        text += why;
    }
    return text;
}

} // namespace sonavel
