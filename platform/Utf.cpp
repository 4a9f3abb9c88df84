#include "platform/Utf.h"

#include <algorithm>
#include <utf8proc.h>

namespace sonavel {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A byte b of a file name that is not UTF-8 is held as U+DC00 + b.
constexpr char32_t kEscapedBytes = 0xDC00;

void AppendUtf16(std::u16string& out, char32_t code)
{
    if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}

bool IsEscapedByte(char16_t unit)
{
    return unit >= kEscapedBytes + 0x80 && unit <= kEscapedBytes + 0xFF;
}

// Calls valid(code) for every well-formed sequence of the text and invalid(byte) for each byte of
// an ill-formed one; false as soon as invalid returns false.
template <typename Valid, typename Invalid>
bool WalkUtf8(std::string_view text, Valid valid, Invalid invalid)
{
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    size_t pos = 0;
    while (pos < text.size()) {
        utf8proc_int32_t code = 0;
        const auto used = utf8proc_iterate(bytes + pos, static_cast<utf8proc_ssize_t>(text.size() - pos), &code);
        if (used <= 0) {
            if (!invalid(bytes[pos])) {
                return false;
            }
            ++pos;
        } else {
            valid(static_cast<char32_t>(code));
            pos += static_cast<size_t>(used);
        }
    }
    return true;
}

// Invalid sequences become U+FFFD, or with `keepBytes` one escaped unit per byte.
std::u16string Decode(std::string_view text, bool keepBytes)
{
    std::u16string out;
    out.reserve(text.size());
    WalkUtf8(
        text, [&](char32_t code) { AppendUtf16(out, code); },
        [&](uint8_t byte) {
            AppendUtf16(out, keepBytes ? kEscapedBytes + byte : kReplacement);
            return true;
        });
    return out;
}

// Unpaired surrogates become U+FFFD, or with `keepBytes` escaped units their byte.
std::string Encode(std::u16string_view text, bool keepBytes)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (keepBytes && IsEscapedByte(text[i])) {
            out.push_back(static_cast<char>(code - kEscapedBytes));
            continue;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = kReplacement;
        }
        utf8proc_uint8_t buffer[4];
        const auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), buffer);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    }
    return out;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    return WalkUtf8(text, [](char32_t) {}, [](uint8_t) { return false; });
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    return Decode(text, false);
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    return Encode(text, false);
}

std::u16string PathFromNative(std::string_view bytes)
{
    return Decode(bytes, true);
}

std::string PathToNative(std::u16string_view path)
{
    return Encode(path, true);
}

bool HasNativeBytes(std::u16string_view path)
{
    return std::any_of(path.begin(), path.end(), IsEscapedByte);
}

} // namespace sonavel
