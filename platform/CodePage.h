#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sonavel {

// Converts bytes in the given iconv code page to UTF-16; nullopt when the code page is unknown or
// the bytes are not valid in it.
std::optional<std::u16string> DecodeCodePage(std::string_view bytes, const std::string& codePage);
// The same, keeping every character the code page defines: an undefined byte (or a lead byte with
// its trail byte) becomes U+FFFD. nullopt only when the code page is unknown.
std::optional<std::u16string> DecodeCodePageLossy(std::string_view bytes, const std::string& codePage);

// The code page of legacy (non-UTF-8) texts: $SONAVEL_LEGACY_CODEPAGE, else CP1252.
std::string LegacyCodePage();

// Text in the system's narrow encoding: valid UTF-8 is UTF-8, anything else the legacy code page
// (undefined bytes become U+FFFD). Empty only when the legacy code page is unknown.
std::u16string DecodeSystemText(std::string_view bytes);

// A path for display: each component that holds bytes which are not UTF-8 is read through the
// legacy code page.
std::u16string PathForDisplay(std::u16string_view path);

} // namespace sonavel
