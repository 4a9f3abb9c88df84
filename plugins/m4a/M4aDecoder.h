#pragma once

#include "Mp4Timing.h"
#include "PcmDecoder.h"
#include "PendingFrames.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

namespace sonavel::m4a {

// The M4A reader: libavformat's MP4 demuxer over the plug-in's byte source and libavcodec's ALAC or
// AAC decoder. ALAC comes out in the file's own bits, AAC as the decoder's 32-bit float samples.
// The encoder delay of AAC (edit list or iTunSMPB) is cut by the demuxer and decoder, its padding
// by the track's length, so the frames delivered are exactly the track's. Decoding runs forward
// from the last position; elsewhere it seeks to a packet before the frame and decodes up to it.
class M4aDecoder : public pcm::PcmDecoder {
public:
    M4aDecoder();
    ~M4aDecoder() override;

    pcm::PluginTexts Texts() const override;
    int32_t Parse(plugin::PluginSource& source, pcm::PcmStream& stream) override;
    int32_t Decode(uint64_t first, uint32_t count, uint8_t* out, uint32_t* written) override;
    void Close() override;

private:
    enum class Step { Frame, End, Error };

    static int OnRead(void* self, uint8_t* buffer, int size);
    static int64_t OnSeek(void* self, int64_t offset, int whence);

    bool OpenDemuxer();
    bool ChooseStream(pcm::PcmStream& stream);
    bool OpenCodec(pcm::PcmStream& stream);
    bool FindLength(pcm::PcmStream& stream);
    bool ApplyItunesGapless(pcm::PcmStream& stream);
    // The box timing of the chosen track; null when the movie box was not read.
    const TrackTiming* Timing() const;
    void ReadTexts(pcm::PcmStream& stream);
    bool SeekTo(uint64_t frame);
    // Decodes the next frame and keeps its samples from nextFrame_ on in pending_.
    Step DecodeNext();
    Step ReceiveOrFeed();
    bool KeepFrame();
    uint32_t TakePending(uint8_t* out, uint32_t count);
    int64_t SampleOf(int64_t pts) const;

    plugin::PluginSource* source_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int streamIndex_ = -1;
    bool isAac_ = false;
    // Set once the decoder was told that no more packets come.
    bool flushed_ = false;
    bool originKnown_ = false;
    uint32_t rate_ = 0;
    uint32_t channels_ = 0;
    uint32_t bytes_ = 0;
    uint32_t frameBytes_ = 0;
    // The decoder's sample number of the track's first frame: the delay that is cut.
    int64_t origin_ = 0;
    // The track's frame after the last decoded one, for frames that come without a time.
    int64_t decodedEnd_ = 0;
    std::vector<TrackTiming> timings_;
    // Decoded frames not yet delivered; the first is frame nextFrame_.
    pcm::PendingFrames pending_;
    uint64_t nextFrame_ = 0;
};

} // namespace sonavel::m4a
