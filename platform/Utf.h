#pragma once

#include <string>
#include <string_view>

namespace sonavel {

bool IsValidUtf8(std::string_view text);
// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// File names are bytes: those that are not UTF-8 (Latin-1 or Shift-JIS names from old archives)
// are kept as they are on disk. A path from the file system becomes UTF-16 with every byte of an
// invalid sequence held as the unpaired surrogate U+DC00 + byte (which no valid UTF-8 yields), and
// turns back into exactly the same bytes at the file system.
std::u16string PathFromNative(std::string_view bytes);
std::string PathToNative(std::u16string_view path);
// True when the path holds bytes that are not UTF-8.
bool HasNativeBytes(std::u16string_view path);

} // namespace sonavel
