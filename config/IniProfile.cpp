/*
 * Implements the profile functions over an IniFile held inside CIniProfile. Reads go through Find,
 * with quote stripping and integer parsing, and writes go through Set. Document hands the edited
 * document back to the file backend.
 */
#include "config/IniProfile.h"

#include <string>
#include <utility>

namespace sonavel {

namespace {

std::u16string_view StripQuotes(std::u16string_view value)
{
    // Quotes are removed only as a matching pair around at least two characters: 'a' gives a,
    // while a lone " stays.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

CIniProfile::CIniProfile(IniFile document)
    : document_(std::move(document))
{
}

int32_t CIniProfile::GetProfileInt(std::u16string_view section, std::u16string_view key,
                                   int32_t fallback) const
{
    const std::u16string text = GetProfileString(section, key, u"");
    // An absent key or an empty value such as "" gives the fallback, while text without digits
    // gives 0.
    return text.empty() ? fallback : ParseProfileInt(text);
}

std::u16string CIniProfile::GetProfileString(std::u16string_view section, std::u16string_view key,
                                             std::u16string_view fallback) const
{
    const std::u16string* value = document_.Find(section, key);
    return std::u16string(value == nullptr ? fallback : StripQuotes(*value));
}

void CIniProfile::WriteProfileInt(std::u16string_view section, std::u16string_view key, int32_t value)
{
    const std::string digits = std::to_string(value);
    document_.Set(section, key, std::u16string(digits.begin(), digits.end()));
}

void CIniProfile::WriteProfileString(std::u16string_view section, std::u16string_view key,
                                     std::u16string_view value)
{
    document_.Set(section, key, value);
}

int32_t ParseProfileInt(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint32_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Unsigned arithmetic wraps, so 4294967297 reads as 1, and -2147483648 negates 2147483648
        // into the lowest int32_t.
        magnitude = magnitude * 10u + static_cast<uint32_t>(text[i] - u'0');
    }
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

} // namespace sonavel
