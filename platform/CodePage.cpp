#include "platform/CodePage.h"

#include "platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>

namespace sonavel {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// Trail bytes of the double-byte code pages (CP932, CP936, CP949, CP950) are at least this.
constexpr unsigned char kFirstTrailByte = 0x40;

// Converts as much as the code page defines; an undefined byte (or byte pair) becomes U+FFFD when
// `lossy`, else ends the conversion with false.
bool Convert(iconv_t converter, std::string_view bytes, bool lossy, std::u16string& out)
{
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char16_t buffer[256];
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof(buffer);
        const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, (sizeof(buffer) - outLeft) / sizeof(char16_t));
        if (result != static_cast<size_t>(-1) || errno == E2BIG) {
            continue;
        }
        if (!lossy) {
            return false;
        }
        out.push_back(kReplacement);
        // A lead byte that the code page knows (iconv finds it incomplete on its own) takes its
        // trail byte with it.
        char* lead = in;
        size_t one = 1;
        outPtr = reinterpret_cast<char*>(buffer);
        outLeft = sizeof(buffer);
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const bool isLead = iconv(converter, &lead, &one, &outPtr, &outLeft) == static_cast<size_t>(-1) && errno == EINVAL;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const size_t skip = isLead && inLeft > 1 && static_cast<unsigned char>(in[1]) >= kFirstTrailByte ? 2 : 1;
        in += skip;
        inLeft -= skip;
    }
    return true;
}

std::optional<std::u16string> Decode(std::string_view bytes, const std::string& codePage, bool lossy)
{
    iconv_t converter = iconv_open("UTF-16LE", codePage.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::u16string out;
    const bool ok = Convert(converter, bytes, lossy, out);
    iconv_close(converter);
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<std::u16string> DecodeCodePage(std::string_view bytes, const std::string& codePage)
{
    return Decode(bytes, codePage, false);
}

std::optional<std::u16string> DecodeCodePageLossy(std::string_view bytes, const std::string& codePage)
{
    return Decode(bytes, codePage, true);
}

std::string LegacyCodePage()
{
    const char* configured = std::getenv("SONAVEL_LEGACY_CODEPAGE");
    return configured != nullptr && *configured != '\0' ? configured : "CP1252";
}

std::u16string DecodeSystemText(std::string_view bytes)
{
    if (IsValidUtf8(bytes)) {
        return Utf8ToUtf16(bytes);
    }
    return DecodeCodePageLossy(bytes, LegacyCodePage()).value_or(std::u16string{});
}

std::u16string PathForDisplay(std::u16string_view path)
{
    std::u16string out;
    size_t start = 0;
    for (;;) {
        const size_t slash = std::min(path.find(u'/', start), path.size());
        const std::u16string_view component = path.substr(start, slash - start);
        out += HasNativeBytes(component) ? DecodeSystemText(PathToNative(component)) : std::u16string(component);
        if (slash == path.size()) {
            return out;
        }
        out += u'/';
        start = slash + 1;
    }
}

} // namespace sonavel
