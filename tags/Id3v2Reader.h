#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace sonavel {

// The texts the player takes from a tag, whatever the frame is called in the tag's version.
enum class Id3v2Text { kOther, kTitle, kArtist, kAlbum, kTrack };

// One frame as the reader hands it over: unsynchronisation undone, and a group byte or data length
// in front of the content removed.
struct Id3v2Frame {
    // Three characters in version 2.2, four in 2.3 and 2.4, as the tag writes them.
    std::string_view id;
    Id3v2Text text = Id3v2Text::kOther;
    std::span<const uint8_t> content;

    // A text frame starts with its encoding code (0 system code page, 1 UTF-16 with byte-order
    // mark, 2 UTF-16 big-endian, 3 UTF-8); the text follows it.
    uint8_t Encoding() const { return content.empty() ? 0 : content[0]; }
    std::span<const uint8_t> TextBytes() const { return content.empty() ? content : content.subspan(1); }
};

enum class Id3v2Walk {
    // Not an ID3v2 tag, a version or header this reader does not know, or a tag too large to read.
    kAbsent,
    // Every frame was handed over.
    kComplete,
    // A frame ran past the end of the tag, or the bytes ended before the tag did; the frames
    // before that point were handed over.
    kCut,
};

inline constexpr size_t kId3v2HeaderBytes = 10;
// Larger tags (whole albums of cover art) are not read: four short texts are not worth holding
// that much memory.
inline constexpr uint64_t kMaxId3v2TagBytes = 64u << 20;

// Size of the tag whose header starts `bytes`, header and footer included; 0 when `bytes` does not
// start with an ID3v2 header.
uint64_t Id3v2TagBytes(std::span<const uint8_t> bytes);

// Hands every frame of the ID3v2.2, 2.3 or 2.4 tag that starts `bytes` to `onFrame`, in the tag's
// order. A frame's content lives only during the call. Compressed and encrypted frames are passed
// over; padding ends the walk.
Id3v2Walk ReadId3v2Frames(std::span<const uint8_t> bytes,
                          const std::function<void(const Id3v2Frame&)>& onFrame);

} // namespace sonavel
