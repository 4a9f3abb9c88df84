/*
 * Reads the tags of an MP3 file. ParseId3v2Tag hands each frame of an ID3v2 tag to a callback that
 * keeps title, artist, album and track, and passes a version 2.2 comment frame to
 * ReadItunesComment. ParseId3v1Tag reads the fixed 30-byte text fields of a trailing ID3v1 tag.
 * ParseItunesGapless turns the hex numbers of an iTunSMPB text into delay, padding and sample
 * count.
 */
#include "sources/Mp3Tags.h"

#include "tags/Id3v2Reader.h"
#include "text/TextEncoding.h"
#include "text/TextFormat.h"

#include <cctype>
#include <cstring>

namespace sonavel {

namespace {

constexpr size_t kId3v1Bytes = 128;
constexpr size_t kId3v1ExtendedBytes = 227;

std::u16string FrameText(const Id3v2Frame& frame)
{
    return DecodeTagText(frame.TextBytes(), frame.Encoding());
}

// The iTunSMPB comment of an ID3v2.2 "COM" frame: encoding 0, language, description, text.
void ReadItunesComment(std::span<const uint8_t> data, Mp3Tags& tags)
{
    // Nine bytes are compared: the description plus the zero byte that ends it, so only an exact
    // description matches.
    constexpr std::string_view kDescription{"iTunSMPB", 9};
    // Byte 0 must be text encoding 0, and bytes 1 to 3 hold the language, which is skipped.
    if (data.size() < 4 + kDescription.size() || data[0] != 0 ||
        std::memcmp(data.data() + 4, kDescription.data(), kDescription.size()) != 0) {
        return;
    }
    const auto text = data.subspan(4 + kDescription.size());
    const auto* chars = reinterpret_cast<const char*>(text.data());
    // The text runs to its first zero byte or, without one, to the frame's end.
    const void* zero = std::memchr(chars, 0, text.size());
    ParseItunesGapless(std::string_view(chars, zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - chars) : text.size()), tags);
}

std::u16string Id3v1Text(const uint8_t* field)
{
    // The 31st byte keeps the copy terminated when the 30-byte field holds no zero byte; trailing
    // spaces are then cut.
    char text[31] = {};
    std::memcpy(text, field, 30);
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') {
        text[--length] = '\0';
    }
    return AnsiToWide(text);
}

} // namespace

bool ParseId3v2Tag(std::span<const uint8_t> tag, Mp3Tags& out)
{
    // Works on a copy with the texts cleared, so a broken walk leaves out untouched, while iTunes
    // data already in out survives when the tag has no comment.
    Mp3Tags parsed = out;
    parsed.title.clear();
    parsed.artist.clear();
    parsed.album.clear();
    parsed.trackNumber = 0;
    const Id3v2Walk walk = ReadId3v2Frames(tag, [&parsed](const Id3v2Frame& frame) {
        switch (frame.text) {
        case Id3v2Text::kTitle:
            parsed.title = FrameText(frame);
            break;
        case Id3v2Text::kArtist:
            parsed.artist = FrameText(frame);
            break;
        case Id3v2Text::kAlbum:
            parsed.album = FrameText(frame);
            break;
        case Id3v2Text::kTrack:
            parsed.trackNumber = static_cast<int32_t>(LeadingDecimal(FrameText(frame), INT32_MAX));
            break;
        case Id3v2Text::kOther:
            // Only version 2.2 names its comment frame "COM".
            if (frame.id == "COM") {
                ReadItunesComment(frame.content, parsed);
            }
            break;
        }
    });
    if (walk != Id3v2Walk::kComplete) {
        return false;
    }
    out = std::move(parsed);
    return true;
}

uint32_t ParseId3v1Tag(std::span<const uint8_t> regionEnd, Mp3Tags& out)
{
    if (regionEnd.size() < kId3v1Bytes) {
        return 0;
    }
    // The tag is the region's last 128 bytes; a TAG+ block, when present, lies directly in front
    // of it.
    const uint8_t* tag = regionEnd.data() + regionEnd.size() - kId3v1Bytes;
    if (std::memcmp(tag, "TAG", 3) != 0) {
        return 0;
    }
    out.title = Id3v1Text(tag + 3);
    out.artist = Id3v1Text(tag + 33);
    out.album = Id3v1Text(tag + 63);
    if (regionEnd.size() >= kId3v1Bytes + kId3v1ExtendedBytes && std::memcmp(tag - kId3v1ExtendedBytes, "TAG+", 4) == 0) {
        return kId3v1Bytes + kId3v1ExtendedBytes;
    }
    return kId3v1Bytes;
}

bool ParseItunesGapless(std::string_view text, Mp3Tags& out)
{
    uint64_t numbers[4] = {};
    size_t count = 0;
    size_t pos = 0;
    // Reads up to four numbers of at most 16 hex digits each, separated by spaces; any other
    // character ends the scan. For example, " 00000000 00000840 000001CA 0000000000011B40" gives
    // delay 0x840 = 2112 and padding 0x1CA = 458, and the first number is not used.
    while (count < 4) {
        while (pos < text.size() && text[pos] == ' ') {
            ++pos;
        }
        size_t digits = 0;
        uint64_t value = 0;
        while (pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])) && digits < 16) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
            value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
            ++pos;
            ++digits;
        }
        if (digits == 0) {
            break;
        }
        numbers[count++] = value;
    }
    // Fewer than four numbers, or a delay or padding wider than 32 bits, leaves out unchanged.
    if (count < 4 || numbers[1] > UINT32_MAX || numbers[2] > UINT32_MAX) {
        return false;
    }
    out.hasItunes = true;
    out.itunesDelay = static_cast<uint32_t>(numbers[1]);
    out.itunesPadding = static_cast<uint32_t>(numbers[2]);
    out.itunesSamples = numbers[3];
    return true;
}

} // namespace sonavel
