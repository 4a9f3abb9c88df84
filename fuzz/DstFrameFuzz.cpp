// Feeds arbitrary frames to the DST frame decoder: the first byte picks the channel count, the
// second the frame length, the rest is the frame.
#include "DstFrameDecoder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // DSD64's 4704 bytes a channel, the shortest frame the syntax allows, and two between.
    constexpr uint32_t kFrameBytes[] = {4704, 256, 1024, 9408};
    if (size < 2) {
        return 0;
    }
    sonavel::dst::CDstFrameDecoder decoder;
    if (!decoder.Configure(static_cast<uint16_t>(1 + data[0] % 6), kFrameBytes[data[1] % 4])) {
        return 0;
    }
    std::vector<uint8_t> dsd(decoder.DecodedBytes());
    decoder.Decode(std::span<const uint8_t>(data + 2, size - 2), dsd);
    return 0;
}
