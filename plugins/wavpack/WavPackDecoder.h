#pragma once

#include "PcmDecoder.h"
#include "WavPackFile.h"

#include <cstdint>
#include <vector>

namespace sonavel::wavpack {

// The WavPack PCM reader: integer samples of 1 to 32 bits and 32-bit float, lossless, lossy or
// hybrid with its correction file. DSD streams are left to the DSD reader.
class WavPackDecoder : public pcm::PcmDecoder {
public:
    pcm::PluginTexts Texts() const override;
    int32_t Parse(plugin::PluginSource& source, pcm::PcmStream& stream) override;
    int32_t Decode(uint64_t first, uint32_t count, uint8_t* out, uint32_t* written) override;
    std::optional<uint64_t> FirstDamagedFrame() const override { return file_.FirstDamagedSample(); }
    void Close() override;

private:
    WavPackFile file_;
    // Unpacked samples, one 32-bit word each, kept from read to read.
    std::vector<int32_t> words_;
};

} // namespace sonavel::wavpack
