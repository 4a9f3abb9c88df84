#pragma once

#include "PluginSource.h"
#include "TagText.h"

#include <cstdint>
#include <span>

namespace sonavel::plugin {

// The texts an ID3v2 tag can give; a text already filled is kept.
struct Id3Texts {
    TagText title;
    TagText artist;
    TagText album;
    TagText track;

    void Clear()
    {
        title.Clear();
        artist.Clear();
        album.Clear();
        track.Clear();
    }
};

// Reads the title, artist, album and track frames of an ID3v2.2, 2.3 or 2.4 tag (header
// included). Compressed or encrypted frames and tags of other versions are passed over; a frame
// larger than what remains of the tag, or of the bytes given, ends it.
void ParseId3v2(std::span<const uint8_t> tag, Id3Texts& texts);

// Reads the ID3v2 tag that starts at the source's position, from at most the next `size` bytes,
// and parses it as above. A tag larger than the reader takes is passed over.
void ReadId3v2(PluginSource& source, uint64_t size, Id3Texts& texts);

} // namespace sonavel::plugin
