#include "TagText.h"

#include "plugin-api/PlayerPluginIF.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sonavel::plugin {

namespace {

template <typename Char>
int32_t CopyText(const std::basic_string<Char>& text, Char* buffer, int32_t capacity)
{
    if (buffer == nullptr || capacity <= 0 || static_cast<size_t>(capacity) <= text.size()) {
        return PPI_BAD_ARGUMENT;
    }
    std::fill(buffer, buffer + capacity, Char{0});
    std::copy(text.begin(), text.end(), buffer);
    return PPI_OK;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool IsHighSurrogate(const uint8_t* unit, bool bigEndian)
{
    const unsigned high = bigEndian ? unit[0] : unit[1];
    return high >= 0xD8 && high <= 0xDB;
}

// The longest prefix of at most `limit` of the `length` bytes that ends between two characters.
size_t CharacterBoundary(const uint8_t* bytes, size_t length, size_t limit, uint8_t code)
{
    if (length <= limit) {
        return length;
    }
    if (code == 1 || code == 2) {
        // UTF-16: whole units, never the first half of a surrogate pair; code 1 keeps its
        // byte-order mark, which decides the byte order.
        const size_t head = code == 1 ? 2 : 0;
        const bool bigEndian = code == 2 || !(bytes[0] == 0xFF && bytes[1] == 0xFE);
        size_t kept = limit & ~size_t{1};
        if (kept >= head + 2 && IsHighSurrogate(bytes + kept - 2, bigEndian)) {
            kept -= 2;
        }
        return kept < head ? 0 : kept;
    }
    // Back off over at most three continuation bytes to the start of the character that was cut.
    size_t kept = limit;
    for (int i = 0; i < 3 && kept > 0 && (bytes[kept] & 0xC0) == 0x80; ++i) {
        --kept;
    }
    return kept;
}

} // namespace

int32_t CopyWideText(const std::u16string& text, char16_t* buffer, int32_t capacity)
{
    return CopyText(text, buffer, capacity);
}

int32_t CopyNarrowText(const std::string& text, char* buffer, int32_t capacity)
{
    return CopyText(text, buffer, capacity);
}

bool CopyTagText(const TagText& text, void* buffer, int32_t size, int32_t* encoding)
{
    if (text.bytes.size() > static_cast<size_t>(size)) {
        return false;
    }
    if (!text.Empty()) {
        std::memcpy(buffer, text.bytes.data(), text.bytes.size());
    }
    *encoding = text.Empty() ? 0 : text.encoding;
    return true;
}

void FillTagTable(TagMap& table, const TagText& artist, const TagText& title, const TagText& album, const TagText& track)
{
    table.clear();
    static const char* const kEncodings[4] = {"ENC_SYSTEM", "ENC_UTF-16LE_BOM", "ENC_UTF-16BE", "ENC_UTF-8"};
    const std::pair<const char*, const TagText*> texts[4] = {{"Artist", &artist}, {"Title", &title}, {"Album", &album}, {"Track", &track}};
    for (const auto& [key, text] : texts) {
        if (text->Empty()) {
            continue;
        }
        table[key] = std::string(text->bytes.begin(), text->bytes.end() - 2);
        if (text->encoding <= 3) {
            table[std::string("enc") + key] = kEncodings[text->encoding];
        }
    }
}

void SetTextForHost(TagText& text, const uint8_t* bytes, size_t length, uint8_t code)
{
    text.Set(bytes, CharacterBoundary(bytes, length, kMaxHostTextBytes, code), code);
}

void FitTextForHost(TagText& text)
{
    if (text.bytes.size() > kMaxHostTextBytes + 2) {
        const std::vector<uint8_t> whole = std::move(text.bytes);
        SetTextForHost(text, whole.data(), whole.size() - 2, text.encoding);
    }
}

std::string PathToUtf8(const char16_t* path)
{
    std::string out;
    for (const char16_t* p = path; *p != 0; ++p) {
        char32_t code = *p;
        if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (code >= 0xDC80 && code <= 0xDCFF) {
            // A byte of a file name that is not UTF-8, kept by the player as U+DC00 + byte.
            out.push_back(static_cast<char>(code - 0xDC00));
            continue;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

} // namespace sonavel::plugin
