#include "tags/Id3v2Reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace sonavel {

namespace {

// Tag header flags. In version 2.2, 0x40 marks a compressed tag, for which no scheme was ever
// defined.
constexpr uint8_t kUnsynchronisedTag = 0x80;
constexpr uint8_t kExtendedHeader = 0x40;
constexpr uint8_t kFooter = 0x10;

// Frame format flags, version 2.3.
constexpr uint8_t kCompressed23 = 0x80;
constexpr uint8_t kEncrypted23 = 0x40;
constexpr uint8_t kGrouped23 = 0x20;
// Frame format flags, version 2.4.
constexpr uint8_t kGrouped24 = 0x40;
constexpr uint8_t kCompressed24 = 0x08;
constexpr uint8_t kEncrypted24 = 0x04;
constexpr uint8_t kUnsynchronisedFrame24 = 0x02;
constexpr uint8_t kDataLength24 = 0x01;

uint32_t Synchsafe(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] & 0x7F) << 21 | static_cast<uint32_t>(p[1] & 0x7F) << 14 |
           static_cast<uint32_t>(p[2] & 0x7F) << 7 | static_cast<uint32_t>(p[3] & 0x7F);
}

uint32_t BigEndian(const uint8_t* p, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

// Undoes unsynchronisation: the writer put a zero byte after every 0xFF.
std::span<const uint8_t> Resynchronise(std::span<const uint8_t> bytes, std::vector<uint8_t>& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0) {
            ++i;
        }
    }
    return out;
}

Id3v2Text TextOf(std::string_view id)
{
    struct Name {
        std::string_view v22;
        std::string_view v23;
        Id3v2Text text;
    };
    static constexpr Name kNames[] = {
        {"TT2", "TIT2", Id3v2Text::kTitle},
        {"TP1", "TPE1", Id3v2Text::kArtist},
        {"TAL", "TALB", Id3v2Text::kAlbum},
        {"TRK", "TRCK", Id3v2Text::kTrack},
    };
    const auto sameLetters = [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; };
    for (const Name& name : kNames) {
        const std::string_view wanted = id.size() == 3 ? name.v22 : name.v23;
        if (std::equal(id.begin(), id.end(), wanted.begin(), wanted.end(), sameLetters)) {
            return name.text;
        }
    }
    return Id3v2Text::kOther;
}

// Narrows `body` (the bytes after the tag header) to the frames behind an extended header, and
// before the padding a version 2.3 extended header declares; false when the header is malformed.
bool SkipExtendedHeader(uint8_t version, std::span<const uint8_t>& body)
{
    if (body.size() < 4) {
        return false;
    }
    if (version == 3) {
        // The size leaves out its own four bytes; two flag bytes and the padding size follow it,
        // then a CRC when the flags announce one.
        const size_t size = size_t{BigEndian(body.data(), 4)} + 4;
        if ((size != 10 && size != 14) || body.size() < size) {
            return false;
        }
        const uint32_t padding = BigEndian(body.data() + 6, 4);
        if (padding > body.size() - size) {
            return false;
        }
        body = body.subspan(size, body.size() - size - padding);
        return true;
    }
    const uint32_t size = Synchsafe(body.data());
    if (size < 6 || size > body.size()) {
        return false;
    }
    body = body.subspan(size);
    return true;
}

// Takes off what a frame's format flags put in front of its content; false for a frame that is
// compressed or encrypted, or too short for what the flags announce.
bool Unpack(uint8_t version, uint8_t format, bool unsynchronised, std::span<const uint8_t>& content,
            std::vector<uint8_t>& scratch)
{
    size_t extra = 0;
    if (version == 3) {
        if ((format & (kCompressed23 | kEncrypted23)) != 0) {
            return false;
        }
        extra = (format & kGrouped23) != 0 ? 1 : 0;
    } else {
        if ((format & (kCompressed24 | kEncrypted24)) != 0) {
            return false;
        }
        if (unsynchronised || (format & kUnsynchronisedFrame24) != 0) {
            content = Resynchronise(content, scratch);
        }
        extra = ((format & kGrouped24) != 0 ? 1 : 0) + ((format & kDataLength24) != 0 ? 4 : 0);
    }
    if (content.size() < extra) {
        return false;
    }
    content = content.subspan(extra);
    return true;
}

Id3v2Walk WalkFrames(uint8_t version, bool unsynchronised, std::span<const uint8_t> frames,
                     const std::function<void(const Id3v2Frame&)>& onFrame)
{
    const size_t idBytes = version == 2 ? 3 : 4;
    const size_t headerBytes = version == 2 ? 6 : 10;
    std::vector<uint8_t> scratch;
    size_t pos = 0;
    // A zero byte where an id should be is padding.
    while (frames.size() - pos >= headerBytes && frames[pos] != 0) {
        const uint8_t* header = frames.data() + pos;
        const uint32_t size = version == 2   ? BigEndian(header + 3, 3)
                              : version == 3 ? BigEndian(header + 4, 4)
                                             : Synchsafe(header + 4);
        if (size > frames.size() - pos - headerBytes) {
            return Id3v2Walk::kCut;
        }
        auto content = frames.subspan(pos + headerBytes, size);
        pos += headerBytes + size;
        if (version == 2 || Unpack(version, header[9], unsynchronised, content, scratch)) {
            const std::string_view id(reinterpret_cast<const char*>(header), idBytes);
            onFrame({id, TextOf(id), content});
        }
    }
    return Id3v2Walk::kComplete;
}

} // namespace

uint64_t Id3v2TagBytes(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kId3v2HeaderBytes || std::memcmp(bytes.data(), "ID3", 3) != 0) {
        return 0;
    }
    const bool footer = bytes[3] == 4 && (bytes[5] & kFooter) != 0;
    return kId3v2HeaderBytes + Synchsafe(bytes.data() + 6) + (footer ? kId3v2HeaderBytes : 0);
}

Id3v2Walk ReadId3v2Frames(std::span<const uint8_t> bytes,
                          const std::function<void(const Id3v2Frame&)>& onFrame)
{
    const uint64_t tagBytes = Id3v2TagBytes(bytes);
    if (tagBytes == 0 || tagBytes > kMaxId3v2TagBytes) {
        return Id3v2Walk::kAbsent;
    }
    const uint8_t version = bytes[3];
    const uint8_t flags = bytes[5];
    if (version < 2 || version > 4 || bytes[4] != 0 || (version == 2 && (flags & kExtendedHeader) != 0)) {
        return Id3v2Walk::kAbsent;
    }
    // The frames end where the size in the header says; a footer comes after that.
    const size_t end = kId3v2HeaderBytes + Synchsafe(bytes.data() + 6);
    const bool whole = bytes.size() >= end;
    auto body = bytes.subspan(kId3v2HeaderBytes, std::min(end, bytes.size()) - kId3v2HeaderBytes);
    // Versions 2.2 and 2.3 unsynchronise the whole tag, headers and sizes included; 2.4 each frame.
    const bool unsynchronised = (flags & kUnsynchronisedTag) != 0;
    std::vector<uint8_t> resynchronised;
    if (unsynchronised && version < 4) {
        body = Resynchronise(body, resynchronised);
    }
    if ((flags & kExtendedHeader) != 0 && !SkipExtendedHeader(version, body)) {
        return Id3v2Walk::kAbsent;
    }
    const Id3v2Walk walk = WalkFrames(version, unsynchronised, body, onFrame);
    return walk == Id3v2Walk::kComplete && !whole ? Id3v2Walk::kCut : walk;
}

} // namespace sonavel
