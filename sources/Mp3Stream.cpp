/*
 * Locates the audio frames of an MP3 file and counts them. Parse runs the steps in a fixed order.
 * ReadTags cuts the ID3v2 tag from the front of the audio region and an ID3v1 tag from its back,
 * FindFirstFrame moves audioStart to a first frame that a second one confirms, and the first
 * frame's Xing/LAME or VBRI data is then read. A full parse takes the frame count from the iTunes
 * comment, the LAME tag or VBRI, and walks frame headers when none of them gives one. Walk and
 * FindFrame rely on the seek table that Parse seeds with frame 0, whose offsets are relative to
 * audioStart.
 */
#include "sources/Mp3Stream.h"

#include "sources/Mp3VbrHeaders.h"
#include "tags/Id3v2Reader.h"

#include <algorithm>

namespace sonavel {

namespace {

constexpr uint32_t kSearchBytes = 1u << 20;
constexpr uint32_t kPairViewBytes = 0x4000;
constexpr uint32_t kFirstFrameViewBytes = 8192;
constexpr uint32_t kId3v1MaxBytes = 355;
constexpr uint32_t kWalkToEnd = UINT32_MAX;

} // namespace

void Mp3Stream::ReadTags()
{
    Mp3Tags v2;
    bool v2Present = false;
    id3v2Bytes = Id3v2TagBytes(reader_.View(0, 10));
    if (id3v2Bytes > audioSize) {
        // A tag that claims more than the file holds leaves no audio behind it.
        audioStart = audioSize;
        audioSize = 0;
        return;
    }
    if (id3v2Bytes > 0) {
        if (id3v2Bytes <= kMaxId3v2TagBytes && reader_.EnsureBuffer(static_cast<uint32_t>(id3v2Bytes))) {
            v2Present = ParseId3v2Tag(reader_.View(0, static_cast<uint32_t>(id3v2Bytes)), v2);
        }
        // The tag's bytes are never audio, also when its frames cannot be read.
        audioStart += id3v2Bytes;
        audioSize -= id3v2Bytes;
    }
    // Up to 355 bytes at the region's end are read, enough for an ID3v1 tag with a TAG+ block in
    // front of it; a short read leaves the region as it is.
    const uint32_t endBytes = static_cast<uint32_t>(std::min<uint64_t>(audioSize, kId3v1MaxBytes));
    const auto end = reader_.View(audioStart + audioSize - endBytes, endBytes);
    if (end.size() == endBytes) {
        audioSize -= ParseId3v1Tag(end, tags);
    }
    // When the ID3v2 tag parsed, its texts and gapless data replace those of the ID3v1 tag, whose
    // bytes were still cut from the region.
    if (v2Present) {
        tags.title = std::move(v2.title);
        tags.artist = std::move(v2.artist);
        tags.album = std::move(v2.album);
        tags.trackNumber = v2.trackNumber;
        tags.hasItunes = v2.hasItunes;
        tags.itunesDelay = v2.itunesDelay;
        tags.itunesPadding = v2.itunesPadding;
        tags.itunesSamples = v2.itunesSamples;
    }
}

bool Mp3Stream::FindFirstFrame()
{
    const uint32_t range = static_cast<uint32_t>(std::min<uint64_t>(audioSize, kSearchBytes));
    const auto window = reader_.View(audioStart, range);
    for (size_t o = 0; o + 4 <= window.size(); ++o) {
        Mp3FrameHeader header;
        Mp3FrameHeader next;
        if (!DecodeFrameHeader(LoadBe32(window.data() + o), header)) {
            continue;
        }
        // A header is taken only when another valid header follows its frame and both frames fit
        // the view. For example, a 417-byte frame at o needs a header at o+417, and 417 plus the
        // next frame's size must not exceed the view, so one stray match is not enough.
        const size_t view = std::min<size_t>(kPairViewBytes, window.size() - o);
        const size_t second = header.frameBytes;
        if (second + 4 > view || !DecodeFrameHeader(LoadBe32(window.data() + o + second), next) ||
            second + next.frameBytes > view) {
            continue;
        }
        audioStart += o;
        audioSize -= o;
        first = header;
        return true;
    }
    return false;
}

Mp3Stream::SeekEntry Mp3Stream::Walk(uint32_t n)
{
    const uint32_t spf = first.samplesPerFrame;
    // The last entry at or before frame n; walking to the end starts from the last entry.
    const auto after = std::upper_bound(table_.begin(), table_.end(), n,
                                        [](uint32_t frame, const SeekEntry& entry) { return frame < entry.frame; });
    SeekEntry current = after == table_.begin() ? table_.front() : *std::prev(after);
    Mp3FrameHeader header;
    DecodeFrameHeader(current.header, header);
    while (current.frame < n) {
        const uint64_t nextOffset = current.offset + header.frameBytes;
        const auto bytes = reader_.View(audioStart + nextOffset, 4);
        Mp3FrameHeader next;
        // The walk stops at a short read, a bad header or a frame that would run past the region's
        // end, so a cut-off last frame is never counted.
        if (bytes.size() < 4 || !DecodeFrameHeader(LoadBe32(bytes.data()), next) || nextOffset + next.frameBytes > audioSize) {
            break;
        }
        header = next;
        current = {nextOffset, current.frame + 1, next.word};
        // Entry k is added at frame k*sampleRate/spf, about one per second of audio: at 44100 Hz
        // with 1152 samples per frame, entry 1 lands on frame 38 and entry 2 on frame 76. Only a
        // walk that passes the last entry can match, because the table's size names the next entry
        // due.
        if (uint64_t{table_.size()} * first.sampleRate / spf == current.frame) {
            table_.push_back(current);
        }
    }
    return current;
}

bool Mp3Stream::FindFrame(uint32_t n, SeekEntry& out)
{
    if (table_.empty()) {
        return false;
    }
    out = Walk(n);
    return out.frame == n;
}

void Mp3Stream::DropFirstFrame(uint32_t newFirstHeader)
{
    audioStart += first.frameBytes;
    audioSize -= first.frameBytes;
    DecodeFrameHeader(newFirstHeader, first);
    // Offsets and frame numbers are relative to the first frame, so the table restarts with the
    // new first frame as frame 0 and all earlier entries are dropped.
    table_.assign(1, SeekEntry{0, 0, newFirstHeader});
}

bool Mp3Stream::CountFrames(bool xingFrame, uint32_t xingFrames, uint32_t musicLength, bool hasVbri, uint32_t vbriFrames)
{
    const uint32_t spf = first.samplesPerFrame;
    const uint64_t itunesTotal = uint64_t{tags.itunesDelay} + tags.itunesPadding + tags.itunesSamples;
    // The iTunes numbers win only when delay and padding are both nonzero and the three add up to
    // whole frames. For example, delay 2112, padding 1000 and 112088 samples make 115200, which is
    // 100 frames of 1152. They also replace the LAME delay and padding that Parse set.
    if (tags.hasItunes && tags.itunesDelay != 0 && tags.itunesPadding != 0 && itunesTotal % spf == 0 &&
        itunesTotal / spf <= UINT32_MAX) {
        totalFrames = static_cast<uint32_t>(itunesTotal / spf);
        encoderDelay = tags.itunesDelay;
        encoderPadding = tags.itunesPadding;
    } else if (hasLameTag) {
        totalFrames = xingFrames;
        // A LAME music length shorter than the region cuts the trailing bytes from it.
        if (musicLength != 0 && musicLength < audioSize) {
            audioSize = musicLength;
        }
    } else if (hasVbri) {
        totalFrames = vbriFrames;
    }
    // The decoder never outputs a Xing/Info frame, so it is never counted as audio.
    if (xingFrame) {
        SeekEntry second;
        // With a Xing/Info frame the stream needs a second frame; without one the parse fails.
        if (!FindFrame(1, second)) {
            return false;
        }
        DropFirstFrame(second.header);
    }
    if (totalFrames == 0) {
        // When no header gives a count, every frame is walked; the last frame's number plus one is
        // the count.
        totalFrames = Walk(kWalkToEnd).frame + 1;
    }
    totalSamples = uint64_t{totalFrames} * spf;
    return true;
}

bool Mp3Stream::Parse(bool full)
{
    audioStart = 0;
    audioSize = reader_.Size();
    ReadTags();
    if (!FindFirstFrame()) {
        return false;
    }
    table_.assign(1, SeekEntry{0, 0, first.word});
    const auto frame = reader_.View(audioStart, kFirstFrameViewBytes);
    const XingInfo xing = ParseXingHeader(frame, first);
    hasLameTag = xing.hasLame;
    if (hasLameTag) {
        encoderDelay = xing.delay;
        encoderPadding = xing.padding;
    }
    // VBRI data is looked for only when there is no LAME tag.
    const auto vbri = hasLameTag ? std::nullopt : ParseVbriFrameCount(frame, first);
    // A quick parse stops here and leaves totalFrames and totalSamples unset.
    if (!full) {
        return true;
    }
    return CountFrames(xing.found, xing.frames, xing.musicLength, vbri.has_value(), vbri.value_or(0));
}

} // namespace sonavel
