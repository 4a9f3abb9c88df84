/*
 * Presents one MP3 file as a single track of 16-bit PCM. Open reads the file through a
 * CSmartFileReader and has Mp3Stream parse its frames and tags. Outside quick mode it then builds
 * an Mp3Decoder over the reader and stream and takes the playable length as the total sample count
 * minus encoder delay and padding. SetRange only records a frame75 range and marks a reposition.
 * The next ReadNext seeks once and then decodes up to one second of samples per call.
 */
#include "sources/MusicDataMP3.h"

#include "text/StringTable.h"
#include "sources/Mp3Decoder.h"
#include "sources/Mp3Stream.h"
#include "text/MusicResult.h"
#include "sources/SmartFileReader.h"

#include <algorithm>

namespace sonavel {

namespace {

// Files of 4 GiB or more are refused with kResultTooLarge.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 32;

// Decoder output is always 16-bit interleaved, so a sample frame is 2 bytes per channel; stereo at
// 44100 Hz gives nBlockAlign 4 and nAvgBytesPerSec 176400.
WAVEFORMATEX PcmFormat(const Mp3FrameHeader& header)
{
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = header.channels;
    format.nSamplesPerSec = header.sampleRate;
    format.nBlockAlign = static_cast<uint16_t>(2 * header.channels);
    format.nAvgBytesPerSec = header.sampleRate * format.nBlockAlign;
    format.wBitsPerSample = 16;
    return format;
}

} // namespace

CMusicDataMP3::CMusicDataMP3(bool quickMode)
    : quickMode_(quickMode), fileType_{LoadString(strings::kMp3File).data(), u"mp3"}
{
    info_.sourceType = kSourceMp3;
    info_.formatName = u"MP3";
}

CMusicDataMP3::~CMusicDataMP3() = default;

const MusicFileType* CMusicDataMP3::GetFileType()
{
    return &fileType_;
}

// Drops the objects in reverse of the order Open builds them, since each later one is built over
// the earlier ones; a null decoder_ is what makes SetRange and ReadNext fail.
void CMusicDataMP3::Close()
{
    decoder_.reset();
    stream_.reset();
    reader_.reset();
    usable_ = 0;
}

int32_t CMusicDataMP3::Open(const MusicOpenParams* params)
{
    if (params == nullptr) {
        return kResultBadArgument;
    }
    // A repeated Open first releases everything from the previous file.
    Close();
    info_.path = params->path;
    reader_ = std::make_unique<CSmartFileReader>();
    if (!reader_->Open(params->path)) {
        Close();
        return kResultCannotOpen;
    }
    if (reader_->Size() >= kMaxFileBytes) {
        Close();
        return kResultTooLarge;
    }
    stream_ = std::make_unique<Mp3Stream>(*reader_);
    if (!stream_->Parse(!quickMode_)) {
        // Behind an ID3v2 tag the file is an MP3 file whose audio is missing or broken.
        const bool tagged = stream_->id3v2Bytes > 0;
        Close();
        return tagged ? kResultBroken : kResultCannotOpen;
    }
    info_.format = PcmFormat(stream_->first);
    // Quick mode wants only the format: everything is released and no length is filled in, so a
    // later SetRange or ReadNext returns kResultCannotOpen.
    if (quickMode_) {
        Close();
        return kResultOk;
    }
    decoder_ = std::make_unique<Mp3Decoder>(*reader_, *stream_);
    if (!decoder_->Open()) {
        Close();
        return kResultCannotOpen;
    }
    // Silence is measured only when the stream reports neither delay nor padding, at the caller's
    // threshold or else -96 dB.
    if (stream_->encoderDelay == 0 && stream_->encoderPadding == 0) {
        decoder_->MeasureSilence(params->useThreshold ? params->thresholdDb : -96.0);
    }
    // With 1,000,000 samples, a delay of 576 and padding of 1000, usable_ is 998,424; a trim at
    // least as large as the total leaves 0.
    const uint64_t trimmed = uint64_t{stream_->encoderDelay} + stream_->encoderPadding;
    usable_ = stream_->totalSamples > trimmed ? stream_->totalSamples - trimmed : 0;
    const uint32_t rate = info_.format.nSamplesPerSec;
    // Rounds up, with 75 frames per second: 44101 samples at 44100 Hz give 76 frames, so a partial
    // last frame still counts.
    const uint64_t lengthFrames = (usable_ * kFramesPerSecond + rate - 1) / rate;
    if (usable_ == 0 || lengthFrames > UINT32_MAX) {
        Close();
        return kResultBroken;
    }
    info_.dataBytes = usable_ * info_.format.nBlockAlign;
    info_.lengthFrames = static_cast<uint32_t>(lengthFrames);
    info_.startFrame = 0;
    // endFrame is inclusive, the last frame of the track.
    info_.endFrame = info_.lengthFrames - 1;
    info_.title = stream_->tags.title;
    info_.artist = stream_->tags.artist;
    info_.album = stream_->tags.album;
    info_.trackNumber = stream_->tags.trackNumber;
    // The default range is the whole track, and the pending reposition makes the first ReadNext
    // seek to its start.
    rangeFirst_ = 0;
    rangeLast_ = info_.endFrame;
    cursorOffset_ = 0;
    repositionPending_ = true;
    return kResultOk;
}

int32_t CMusicDataMP3::GetTrackCount(int* count)
{
    if (count == nullptr) {
        return kResultBadArgument;
    }
    *count = 1;
    return kResultOk;
}

int32_t CMusicDataMP3::GetTrackInfo(int index, MusicTrackInfo* out)
{
    if (index != 0 || out == nullptr) {
        return kResultBadArgument;
    }
    out->path = info_.path;
    CopyTrackFields(info_, *out);
    out->album = info_.album;
    out->trackNumber = info_.trackNumber;
    return kResultOk;
}

int32_t CMusicDataMP3::SetRange(uint32_t firstFrame, uint32_t lastFrame, uint32_t offsetFrames)
{
    if (!decoder_) {
        return kResultCannotOpen;
    }
    rangeFirst_ = firstFrame;
    rangeLast_ = lastFrame;
    // The offset is clamped to lastFrame + 1, computed in 64 bits.
    cursorOffset_ = static_cast<uint32_t>(std::min<uint64_t>(offsetFrames, uint64_t{lastFrame} + 1));
    repositionPending_ = true;
    return kResultOk;
}

int32_t CMusicDataMP3::ReadNext(void** block, uint32_t* bytes)
{
    if (block == nullptr || bytes == nullptr) {
        return kResultBadArgument;
    }
    *block = nullptr;
    *bytes = 0;
    if (!decoder_) {
        return kResultCannotOpen;
    }
    const uint32_t rate = info_.format.nSamplesPerSec;
    // The seek is deferred to the first read after Open or SetRange and targets the sample at
    // rangeFirst_ + cursorOffset_.
    if (repositionPending_) {
        if (!decoder_->Seek(FrameToSample(uint64_t{rangeFirst_} + cursorOffset_, rate))) {
            return kResultCannotOpen;
        }
        repositionPending_ = false;
    }
    // The end is the first sample after lastFrame, capped at usable_ so the trimmed padding is
    // never delivered.
    const uint64_t endSample = std::min(FrameToSample(uint64_t{rangeLast_} + 1, rate), usable_);
    const uint64_t position = decoder_->Position();
    if (endSample <= position) {
        return kResultEndOfRange;
    }
    // At most one second of samples per block; stereo at 44100 Hz is 176400 bytes.
    const uint64_t wanted = std::min<uint64_t>(endSample - position, rate);
    const uint32_t align = info_.format.nBlockAlign;
    auto* target = static_cast<uint8_t*>(AllocBuffer(static_cast<uint32_t>(wanted * align)));
    if (target == nullptr) {
        return kResultNoMemory;
    }
    uint64_t decoded = 0;
    // decoded may be less than wanted, and the reported size follows decoded, not the buffer size.
    if (!decoder_->Decode(std::span(target, static_cast<size_t>(wanted * align)), wanted, decoded)) {
        FreeBuffer(target);
        return kResultReadError;
    }
    if (decoded == 0) {
        // The stream ran out before the samples its header counts.
        FreeBuffer(target);
        return kResultEndsEarly;
    }
    *block = target;
    *bytes = static_cast<uint32_t>(decoded * align);
    return kResultOk;
}

// Whole-file reads are not offered here; data comes only through SetRange and ReadNext.
int32_t CMusicDataMP3::ReadAll(void**, uint32_t*)
{
    return kResultBadArgument;
}

} // namespace sonavel
