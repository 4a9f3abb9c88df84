#include "Id3Tag.h"

#include "tags/Id3v2Reader.h"

#include <algorithm>
#include <vector>

namespace sonavel::plugin {

namespace {

TagText* Target(Id3Texts& texts, Id3v2Text text)
{
    switch (text) {
    case Id3v2Text::kTitle:
        return &texts.title;
    case Id3v2Text::kArtist:
        return &texts.artist;
    case Id3v2Text::kAlbum:
        return &texts.album;
    case Id3v2Text::kTrack:
        return &texts.track;
    case Id3v2Text::kOther:
        break;
    }
    return nullptr;
}

} // namespace

void ParseId3v2(std::span<const uint8_t> tag, Id3Texts& texts)
{
    ReadId3v2Frames(tag, [&texts](const Id3v2Frame& frame) {
        TagText* const target = Target(texts, frame.text);
        if (target != nullptr && target->Empty() && !frame.content.empty()) {
            const auto text = frame.TextBytes();
            target->Set(text.data(), text.size(), frame.Encoding());
        }
    });
}

void ReadId3v2(PluginSource& source, uint64_t size, Id3Texts& texts)
{
    std::vector<uint8_t> tag(kId3v2HeaderBytes);
    if (size < tag.size() || !source.ReadAll(tag.data(), tag.size())) {
        return;
    }
    const uint64_t tagBytes = std::min(Id3v2TagBytes(tag), size);
    if (tagBytes <= kId3v2HeaderBytes || tagBytes > kMaxId3v2TagBytes) {
        return;
    }
    tag.resize(static_cast<size_t>(tagBytes));
    const uint64_t got = source.Read(tag.data() + kId3v2HeaderBytes, tagBytes - kId3v2HeaderBytes);
    tag.resize(static_cast<size_t>(kId3v2HeaderBytes + got));
    ParseId3v2(tag, texts);
}

} // namespace sonavel::plugin
