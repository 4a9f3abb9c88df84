#include "M4aDecoder.h"

#include "Mp4Timing.h"
#include "SamplePacking.h"
#include "plugin-api/PlayerPluginIF.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace sonavel::m4a {

namespace {

constexpr int kIoBufferBytes = 64 * 1024;
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMaxRate = 768000;
// Hostile sample tables and codec headers ask libav for blocks far beyond what any real track needs.
constexpr size_t kMaxBlockBytes = size_t{256} << 20;
// An ALAC frame of more samples than this is refused before the decoder sizes its buffers for it.
constexpr uint32_t kMaxAlacFrameSamples = 1u << 20;
// AAC frames overlap their neighbours: a seek starts decoding this many samples early, so that the
// frame sought comes out as a continuous decode gives it (but for the noise that perceptual noise
// substitution draws, which follows the decoder's whole history).
constexpr int64_t kAacPreroll = 2048;
// Hostile durations stay far from 64-bit overflow; days of audio at the highest rate fit.
constexpr int64_t kMaxTrackFrames = int64_t{1} << 40;
// Encoders delay AAC by about two thousand samples; a larger delay in a gapless text is not one.
constexpr uint64_t kMaxItunesDelay = 1u << 16;

M4aDecoder& Self(void* self)
{
    return *static_cast<M4aDecoder*>(self);
}

uint32_t LoadBe32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// iTunes' gapless text (" 0 delay padding count ...", hexadecimal): the encoder delay and the
// track's length; zeros when absent or unreadable.
struct ItunesGapless {
    uint64_t delay = 0;
    uint64_t count = 0;
};

ItunesGapless ReadItunesGapless(const AVDictionary* metadata)
{
    const AVDictionaryEntry* entry = av_dict_get(metadata, "iTunSMPB", nullptr, 0);
    if (entry == nullptr || entry->value == nullptr) {
        return {};
    }
    const char* text = entry->value;
    uint64_t fields[4] = {};
    for (uint64_t& field : fields) {
        char* end = nullptr;
        field = std::strtoull(text, &end, 16);
        if (end == text) {
            return {};
        }
        text = end;
    }
    return {fields[1], fields[3]};
}

} // namespace

M4aDecoder::M4aDecoder()
{
    // Settings of the whole library, which only this plug-in uses in the process: made once,
    // before any instance decodes.
    static const bool configured = [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(kMaxBlockBytes);
        return true;
    }();
    (void)configured;
}

M4aDecoder::~M4aDecoder()
{
    Close();
}

pcm::PluginTexts M4aDecoder::Texts() const
{
    // AAC is named as what it is, so the display does not light the lossless label for it.
    return {u"M4A Plugin", isAac_ ? u"AAC" : u"M4A", u"1.0.0"};
}

void M4aDecoder::Close()
{
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    if (io_ != nullptr) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    source_ = nullptr;
    streamIndex_ = -1;
    isAac_ = flushed_ = originKnown_ = false;
    rate_ = channels_ = bytes_ = frameBytes_ = 0;
    origin_ = decodedEnd_ = 0;
    timings_.clear();
    pending_.Clear();
    nextFrame_ = 0;
}

int M4aDecoder::OnRead(void* self, uint8_t* buffer, int size)
{
    plugin::PluginSource& source = *Self(self).source_;
    // A memory image reads all or nothing, so ask only for what is left.
    const uint64_t wanted = std::min<uint64_t>(static_cast<uint64_t>(std::max(size, 0)), source.Remaining());
    const uint64_t got = wanted > 0 ? source.Read(buffer, wanted) : 0;
    return got > 0 ? static_cast<int>(got) : AVERROR_EOF;
}

int64_t M4aDecoder::OnSeek(void* self, int64_t offset, int whence)
{
    plugin::PluginSource& source = *Self(self).source_;
    const auto size = static_cast<int64_t>(source.Size());
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        target = static_cast<int64_t>(source.Position()) + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > size || !source.GoTo(static_cast<uint64_t>(target))) {
        return -1;
    }
    return target;
}

int32_t M4aDecoder::Parse(plugin::PluginSource& source, pcm::PcmStream& stream)
{
    Close();
    source_ = &source;
    timings_ = ReadTrackTimings(source);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr || !source.GoTo(0) || !OpenDemuxer() ||
        !ChooseStream(stream) || !OpenCodec(stream)) {
        Close();
        return PPI_FAIL;
    }
    // The first frame proves the stream decodes and tells where the decoder's count of samples
    // puts the track's start.
    if (DecodeNext() != Step::Frame || !FindLength(stream)) {
        Close();
        return PPI_FAIL;
    }
    ReadTexts(stream);
    return PPI_OK;
}

bool M4aDecoder::OpenDemuxer()
{
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr) {
        return false;
    }
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, this, OnRead, nullptr, OnSeek);
    if (io_ == nullptr) {
        av_free(buffer);
        return false;
    }
    format_ = avformat_alloc_context();
    if (format_ == nullptr) {
        return false;
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only the MP4 demuxer is asked: no probing of other formats over a hostile file.
    return avformat_open_input(&format_, nullptr, av_find_input_format("mp4"), nullptr) == 0;
}

bool M4aDecoder::ChooseStream(pcm::PcmStream& stream)
{
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVCodecParameters& p = *format_->streams[i]->codecpar;
        const bool wanted = streamIndex_ < 0 && p.codec_type == AVMEDIA_TYPE_AUDIO &&
                            (p.codec_id == AV_CODEC_ID_ALAC || p.codec_id == AV_CODEC_ID_AAC);
        if (wanted) {
            streamIndex_ = static_cast<int>(i);
        } else {
            format_->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    if (streamIndex_ < 0) {
        return false;
    }
    const AVCodecParameters& p = *format_->streams[streamIndex_]->codecpar;
    if (p.sample_rate <= 0 || static_cast<uint32_t>(p.sample_rate) > kMaxRate ||
        p.ch_layout.nb_channels <= 0 || static_cast<uint32_t>(p.ch_layout.nb_channels) > kMaxChannels) {
        return false;
    }
    isAac_ = p.codec_id == AV_CODEC_ID_AAC;
    // ALAC's header (behind its 12-byte atom header) starts with the samples per frame.
    if (!isAac_ && (p.extradata == nullptr || p.extradata_size < 16 || LoadBe32(p.extradata + 12) == 0 ||
                    LoadBe32(p.extradata + 12) > kMaxAlacFrameSamples)) {
        return false;
    }
    rate_ = static_cast<uint32_t>(p.sample_rate);
    channels_ = static_cast<uint32_t>(p.ch_layout.nb_channels);
    stream.sampleRate = rate_;
    stream.channels = static_cast<uint16_t>(channels_);
    return true;
}

bool M4aDecoder::OpenCodec(pcm::PcmStream& stream)
{
    const AVStream& st = *format_->streams[streamIndex_];
    const AVCodec* decoder = avcodec_find_decoder(st.codecpar->codec_id);
    avcodec_free_context(&codec_);
    codec_ = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
    if (codec_ == nullptr || avcodec_parameters_to_context(codec_, st.codecpar) < 0) {
        return false;
    }
    // The decoder moves frame times past the delay it cuts only when it knows their time base.
    codec_->pkt_timebase = st.time_base;
    codec_->thread_count = 1;
    if (avcodec_open2(codec_, decoder, nullptr) < 0) {
        return false;
    }
    if (isAac_) {
        stream.isFloat = true;
        bytes_ = 4;
    } else {
        const int bits = codec_->bits_per_raw_sample;
        if (bits != 16 && bits != 20 && bits != 24 && bits != 32) {
            return false;
        }
        bytes_ = static_cast<uint32_t>(bits + 7) / 8;
    }
    stream.bytesPerSample = static_cast<uint16_t>(bytes_);
    frameBytes_ = bytes_ * channels_;
    pending_.SetFrameBytes(frameBytes_);
    return true;
}

const TrackTiming* M4aDecoder::Timing() const
{
    const auto index = static_cast<size_t>(streamIndex_);
    return index < timings_.size() ? &timings_[index] : nullptr;
}

bool M4aDecoder::FindLength(pcm::PcmStream& stream)
{
    const AVStream& st = *format_->streams[streamIndex_];
    const int64_t start = st.start_time != AV_NOPTS_VALUE ? SampleOf(st.start_time) : 0;
    int64_t end = 0;
    if (st.duration == AV_NOPTS_VALUE || st.duration <= 0 || std::abs(start) > kMaxTrackFrames ||
        SampleOf(st.duration) > kMaxTrackFrames ||
        __builtin_add_overflow(SampleOf(st.duration), start, &end) || end <= origin_) {
        return false;
    }
    stream.totalFrames = static_cast<uint64_t>(end - origin_);
    // An edit that runs to the media's end, on a clock coarser than the samples: the media's own
    // length, less the delay the edit skips, is the exact one.
    const TrackTiming* t = Timing();
    if (t != nullptr && t->hasEdit && t->mediaScale == rate_ && t->movieScale > 0 && t->editStart >= 0 &&
        t->mediaDuration > static_cast<uint64_t>(t->editStart)) {
        const uint64_t exact = t->mediaDuration - static_cast<uint64_t>(t->editStart);
        const uint64_t tick = (rate_ + t->movieScale - 1) / t->movieScale;
        const uint64_t edited = stream.totalFrames;
        if ((exact > edited ? exact - edited : edited - exact) <= tick) {
            stream.totalFrames = exact;
        }
    }
    return !isAac_ || ApplyItunesGapless(stream);
}

bool M4aDecoder::ApplyItunesGapless(pcm::PcmStream& stream)
{
    // iTunes' gapless text gives delay and length where no edit list does. The demuxer cuts the
    // delay it names for some files; where it did not, decoding starts again past the delay.
    const ItunesGapless gapless = ReadItunesGapless(format_->metadata);
    if (gapless.count == 0) {
        return true;
    }
    const TrackTiming* t = Timing();
    const bool edited = t != nullptr && t->hasEdit && t->editStart != 0;
    if (gapless.delay < kMaxItunesDelay && origin_ == 0 && !edited && stream.totalFrames > gapless.delay) {
        origin_ = static_cast<int64_t>(gapless.delay);
        stream.totalFrames -= gapless.delay;
        // A fresh decoder: the noise AAC substitutes follows its whole history.
        if (!OpenCodec(stream) || !SeekTo(0)) {
            return false;
        }
    }
    stream.totalFrames = std::min(stream.totalFrames, gapless.count);
    return true;
}

void M4aDecoder::ReadTexts(pcm::PcmStream& stream)
{
    const AVDictionary* sets[] = {format_->metadata, format_->streams[streamIndex_]->metadata};
    for (auto [key, target] : {std::pair{"title", &stream.title}, {"artist", &stream.artist}}) {
        for (const AVDictionary* set : sets) {
            const AVDictionaryEntry* entry = av_dict_get(set, key, nullptr, 0);
            if (target->Empty() && entry != nullptr && entry->value != nullptr && entry->value[0] != '\0') {
                plugin::SetTextForHost(*target, reinterpret_cast<const uint8_t*>(entry->value),
                                       std::strlen(entry->value), 3);
            }
        }
    }
}

int64_t M4aDecoder::SampleOf(int64_t pts) const
{
    return av_rescale_q(pts, format_->streams[streamIndex_]->time_base,
                        AVRational{1, static_cast<int>(rate_)});
}

M4aDecoder::Step M4aDecoder::ReceiveOrFeed()
{
    for (;;) {
        const int received = avcodec_receive_frame(codec_, frame_);
        if (received == 0) {
            return Step::Frame;
        }
        if (received == AVERROR_EOF) {
            return Step::End;
        }
        if (received != AVERROR(EAGAIN)) {
            return Step::Error;
        }
        int read = 0;
        while ((read = av_read_frame(format_, packet_)) == 0 && packet_->stream_index != streamIndex_) {
            av_packet_unref(packet_);
        }
        if (read < 0) {
            // The end of the file, or a file cut short: what the decoder holds still comes out.
            if (flushed_) {
                return Step::End;
            }
            flushed_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        // A packet cut short by the end of the file would decode to noise, not to the track's sound.
        const int sent =
            (packet_->flags & AV_PKT_FLAG_CORRUPT) != 0 ? 0 : avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        // A damaged packet is passed over; the samples around it still play.
        if (sent < 0 && sent != AVERROR_INVALIDDATA) {
            return Step::Error;
        }
    }
}

M4aDecoder::Step M4aDecoder::DecodeNext()
{
    for (;;) {
        const Step step = ReceiveOrFeed();
        if (step != Step::Frame) {
            return step;
        }
        const bool kept = KeepFrame();
        av_frame_unref(frame_);
        if (!kept) {
            return Step::Error;
        }
        if (!pending_.Empty()) {
            return Step::Frame;
        }
    }
}

bool M4aDecoder::KeepFrame()
{
    const AVFrame& f = *frame_;
    if (f.sample_rate != static_cast<int>(rate_) || f.ch_layout.nb_channels != static_cast<int>(channels_) ||
        f.nb_samples <= 0) {
        return false;
    }
    const auto format = static_cast<AVSampleFormat>(f.format);
    const bool isFloat = format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP;
    const bool is16 = format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P;
    const bool is32 = format == AV_SAMPLE_FMT_S32 || format == AV_SAMPLE_FMT_S32P;
    if (isFloat != isAac_ || (!isFloat && !is16 && !is32) || (is16 && bytes_ != 2)) {
        return false;
    }
    const int64_t pts = f.best_effort_timestamp;
    // The first frame after opening sets where the track starts in the decoder's count.
    if (!originKnown_) {
        origin_ = pts != AV_NOPTS_VALUE ? SampleOf(pts) : 0;
        originKnown_ = true;
    }
    const int64_t index = pts != AV_NOPTS_VALUE ? SampleOf(pts) - origin_ : decodedEnd_;
    decodedEnd_ = index + f.nb_samples;
    const auto skip =
        static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(nextFrame_) - index, 0, f.nb_samples));
    const size_t frames = static_cast<size_t>(f.nb_samples) - skip;
    uint8_t* const block = pending_.Append(frames);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    for (uint32_t c = 0; c < channels_; ++c) {
        const uint8_t* base = planar ? f.extended_data[c] : f.extended_data[0];
        const size_t first = planar ? skip : skip * channels_ + c;
        const size_t stride = planar ? 1 : channels_;
        uint8_t* out = block + size_t{c} * bytes_;
        if (is16) {
            pcm::PackSamples(reinterpret_cast<const int16_t*>(base) + first, frames, stride, 16, 2, out,
                             frameBytes_);
        } else {
            pcm::PackSamples(reinterpret_cast<const int32_t*>(base) + first, frames, stride, 0,
                             static_cast<int>(bytes_), out, frameBytes_);
        }
    }
    return true;
}

uint32_t M4aDecoder::TakePending(uint8_t* out, uint32_t count)
{
    const uint32_t taken = pending_.Take(out, count);
    nextFrame_ += taken;
    return taken;
}

bool M4aDecoder::SeekTo(uint64_t frame)
{
    pending_.Clear();
    flushed_ = false;
    // Near the start the preroll reaches into the delay before the track, where the decoder starts.
    const int64_t from = static_cast<int64_t>(frame) - (isAac_ ? kAacPreroll : 0);
    const AVStream& st = *format_->streams[streamIndex_];
    const int64_t ts = av_rescale_q(from + origin_, AVRational{1, static_cast<int>(rate_)}, st.time_base);
    if (avformat_seek_file(format_, streamIndex_, INT64_MIN, ts, ts, 0) < 0) {
        return false;
    }
    avcodec_flush_buffers(codec_);
    nextFrame_ = frame;
    decodedEnd_ = from;
    return true;
}

int32_t M4aDecoder::Decode(uint64_t first, uint32_t count, uint8_t* out, uint32_t* written)
{
    *written = 0;
    if (codec_ == nullptr || frameBytes_ == 0) {
        return PPI_FAIL;
    }
    if (first != nextFrame_ && !SeekTo(first)) {
        // The demuxer's position is unknown now; the next decode seeks again.
        nextFrame_ = UINT64_MAX;
        return PPI_FAIL;
    }
    uint32_t done = TakePending(out, count);
    while (done < count) {
        const Step step = DecodeNext();
        if (step == Step::End) {
            break;
        }
        if (step == Step::Error) {
            nextFrame_ = UINT64_MAX;
            return PPI_FAIL;
        }
        done += TakePending(out + size_t{done} * frameBytes_, count - done);
    }
    *written = done;
    return PPI_OK;
}

} // namespace sonavel::m4a
