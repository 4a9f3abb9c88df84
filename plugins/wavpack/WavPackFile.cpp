#include "WavPackFile.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sonavel::wavpack {

namespace {

constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMaxPcmRate = 768000;
constexpr uint32_t kMaxDsdRate = 45158400;
constexpr int kMaxTagBytes = 4096;

plugin::PluginSource& Source(void* id)
{
    return *static_cast<plugin::PluginSource*>(id);
}

} // namespace

int32_t WavPackFile::ReadBytes(void* id, void* data, int32_t count)
{
    plugin::PluginSource& source = Source(id);
    // A memory image reads all or nothing, so ask only for what is left.
    const uint64_t wanted = std::min<uint64_t>(static_cast<uint64_t>(std::max(count, 0)), source.Remaining());
    return wanted > 0 ? static_cast<int32_t>(source.Read(data, wanted)) : 0;
}

int64_t WavPackFile::GetPosition(void* id)
{
    return static_cast<int64_t>(Source(id).Position());
}

int WavPackFile::SetPositionAbsolute(void* id, int64_t position)
{
    plugin::PluginSource& source = Source(id);
    return position >= 0 && static_cast<uint64_t>(position) <= source.Size() &&
                   source.GoTo(static_cast<uint64_t>(position))
               ? 0
               : -1;
}

int WavPackFile::SetPositionRelative(void* id, int64_t delta, int mode)
{
    plugin::PluginSource& source = Source(id);
    const auto size = static_cast<int64_t>(source.Size());
    switch (mode) {
    case SEEK_SET:
        return SetPositionAbsolute(id, delta);
    case SEEK_CUR:
        return delta < -size || delta > size
                   ? -1
                   : SetPositionAbsolute(id, static_cast<int64_t>(source.Position()) + delta);
    case SEEK_END:
        return delta < -size || delta > 0 ? -1 : SetPositionAbsolute(id, size + delta);
    default:
        return -1;
    }
}

int WavPackFile::PushBackByte(void* id, int c)
{
    // The byte pushed back is always the one just read.
    plugin::PluginSource& source = Source(id);
    return source.Position() > 0 && source.GoTo(source.Position() - 1) ? c : EOF;
}

int64_t WavPackFile::GetLength(void* id)
{
    return static_cast<int64_t>(Source(id).Size());
}

void WavPackFile::OpenCorrection(const plugin::PluginSource& source)
{
    if (source.Path().empty()) {
        return;
    }
    for (const char* suffix : {"c", "C"}) {
        if (correction_.OpenFile(source.Path() + suffix, plugin::kMaxFileBytes) == 0) {
            return;
        }
        correction_.Close();
    }
}

bool WavPackFile::Open(plugin::PluginSource& source)
{
    Close();
    OpenCorrection(source);
    static WavpackStreamReader64 reader = [] {
        WavpackStreamReader64 r{};
        r.read_bytes = ReadBytes;
        r.get_pos = GetPosition;
        r.set_pos_abs = SetPositionAbsolute;
        r.set_pos_rel = SetPositionRelative;
        r.push_back_byte = PushBackByte;
        r.get_length = GetLength;
        r.can_seek = CanSeek;
        return r;
    }();
    const bool withCorrection = correction_.GetKind() != plugin::PluginSource::Kind::None;
    char error[80] = {};
    context_ = WavpackOpenFileInputEx64(&reader, &source, withCorrection ? &correction_ : nullptr, error,
                                        OPEN_TAGS | OPEN_DSD_NATIVE | (withCorrection ? OPEN_WVC : 0), 0);
    if (context_ == nullptr) {
        Close();
        return false;
    }
    const int64_t samples = WavpackGetNumSamples64(context_);
    isDsd_ = (WavpackGetQualifyMode(context_) & QMODE_DSD_AUDIO) != 0;
    isFloat_ = (WavpackGetMode(context_) & MODE_FLOAT) != 0;
    channels_ = static_cast<uint32_t>(std::max(WavpackGetNumChannels(context_), 0));
    rate_ = isDsd_ ? WavpackGetNativeSampleRate(context_) : WavpackGetSampleRate(context_);
    bits_ = static_cast<uint32_t>(std::max(WavpackGetBitsPerSample(context_), 0));
    bytes_ = static_cast<uint32_t>(std::max(WavpackGetBytesPerSample(context_), 0));
    const bool layoutTaken = channels_ >= 1 && channels_ <= kMaxChannels && rate_ > 0 &&
                             rate_ <= (isDsd_ ? kMaxDsdRate : kMaxPcmRate) &&
                             (isDsd_ || (bytes_ >= 1 && bytes_ <= 4 && bits_ >= 1 && bits_ <= 8 * bytes_)) &&
                             (!isFloat_ || bytes_ == 4);
    // A stream of unknown length (written to a pipe) has no place for a seek or a length to show.
    if (samples <= 0 || !layoutTaken) {
        Close();
        return false;
    }
    length_ = static_cast<uint64_t>(samples);
    // The block opening read; a stream of another kind answers -1, and pieces are then not cut.
    const uint32_t blockSamples = WavpackGetNumSamplesInFrame(context_);
    blockSamples_ = blockSamples != UINT32_MAX ? blockSamples : 0;
    return true;
}

void WavPackFile::Close()
{
    if (context_ != nullptr) {
        WavpackCloseFile(context_);
    }
    context_ = nullptr;
    correction_.Close();
    isDsd_ = isFloat_ = false;
    channels_ = rate_ = bits_ = bytes_ = 0;
    length_ = nextSample_ = 0;
    blockSamples_ = 0;
    damaged_.reset();
}

void WavPackFile::ReadTexts(plugin::TagText& title, plugin::TagText& artist)
{
    std::vector<char> value(kMaxTagBytes);
    for (auto [key, target] : {std::pair{"title", &title}, {"artist", &artist}}) {
        const int length = WavpackGetTagItem(context_, key, value.data(), kMaxTagBytes);
        if (length > 0) {
            const auto size = std::min<size_t>(static_cast<size_t>(length), std::strlen(value.data()));
            plugin::SetTextForHost(*target, reinterpret_cast<const uint8_t*>(value.data()), size, 3);
        }
    }
}

bool WavPackFile::Unpack(uint64_t first, uint32_t count, int32_t* out, uint32_t* got)
{
    *got = 0;
    damaged_.reset();
    if (context_ == nullptr) {
        return false;
    }
    if (first != nextSample_) {
        if (!WavpackSeekSample64(context_, static_cast<int64_t>(first))) {
            // The decoder's position is unknown now; the next unpack seeks again.
            nextSample_ = UINT64_MAX;
            return false;
        }
        nextSample_ = first;
    }
    while (*got < count) {
        // libwavpack counts a damaged block when it starts on it; a piece that stays inside one
        // block of the encoder's length starts where such a block does.
        const uint64_t at = nextSample_ + *got;
        uint32_t piece = count - *got;
        if (blockSamples_ > 0) {
            piece = static_cast<uint32_t>(std::min<uint64_t>(piece, blockSamples_ - at % blockSamples_));
        }
        const int errors = WavpackGetNumErrors(context_);
        const uint32_t unpacked = WavpackUnpackSamples(context_, out + size_t{*got} * channels_, piece);
        if (WavpackGetNumErrors(context_) != errors && !damaged_) {
            damaged_ = at;
        }
        if (unpacked == 0) {
            break;
        }
        *got += unpacked;
    }
    nextSample_ += *got;
    return true;
}

} // namespace sonavel::wavpack
