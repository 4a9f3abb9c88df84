#include "WavPackDecoder.h"

#include "SamplePacking.h"
#include "plugin-api/PlayerPluginIF.h"

namespace sonavel::wavpack {

pcm::PluginTexts WavPackDecoder::Texts() const
{
    return {u"WavPack Plugin", u"WV", u"1.0.0"};
}

void WavPackDecoder::Close()
{
    file_.Close();
    words_.clear();
}

int32_t WavPackDecoder::Parse(plugin::PluginSource& source, pcm::PcmStream& stream)
{
    if (!file_.Open(source) || file_.IsDsd()) {
        file_.Close();
        return PPI_FAIL;
    }
    stream.sampleRate = file_.Rate();
    stream.channels = static_cast<uint16_t>(file_.Channels());
    stream.bytesPerSample = static_cast<uint16_t>(file_.Bytes());
    stream.isFloat = file_.IsFloat();
    stream.totalFrames = file_.Length();
    file_.ReadTexts(stream.title, stream.artist);
    return PPI_OK;
}

int32_t WavPackDecoder::Decode(uint64_t first, uint32_t count, uint8_t* out, uint32_t* written)
{
    *written = 0;
    const size_t words = size_t{count} * file_.Channels();
    if (words_.size() < words) {
        words_.resize(words);
    }
    if (!file_.Unpack(first, count, words_.data(), written)) {
        return PPI_FAIL;
    }
    // Integer samples lie right-justified in their bytes, float ones are the bits of the float.
    const uint32_t bytes = file_.Bytes();
    const uint32_t shift = file_.IsFloat() ? 0 : 32 - 8 * bytes;
    pcm::PackSamples(words_.data(), size_t{*written} * file_.Channels(), 1, shift, static_cast<int>(bytes),
                     out, bytes);
    return PPI_OK;
}

} // namespace sonavel::wavpack
