/*
 * Copies title and artist out of an ID3v2 tag held in a WAVE chunk, decoding each text with the
 * encoding byte its frame carries.
 */
#include "sources/WaveId3Chunk.h"

#include "tags/Id3v2Reader.h"
#include "text/TextEncoding.h"

namespace sonavel {

void ReadId3ChunkTags(std::span<const uint8_t> chunk, std::u16string& title, std::u16string& artist)
{
    if (Id3v2TagBytes(chunk) > chunk.size()) {
        return;
    }
    ReadId3v2Frames(chunk, [&title, &artist](const Id3v2Frame& frame) {
        std::u16string* const target = frame.text == Id3v2Text::kTitle    ? &title
                                       : frame.text == Id3v2Text::kArtist ? &artist
                                                                          : nullptr;
        // The empty check means that when a tag repeats a title or artist frame, the first one is
        // kept.
        if (target != nullptr && target->empty() && !frame.content.empty()) {
            *target = DecodeTagText(frame.TextBytes(), frame.Encoding());
        }
    });
}

} // namespace sonavel
