// Feeds arbitrary bytes to the ID3v2 reader as a tag: every frame it hands over is read through to
// its last byte, and a tag it calls absent must not have handed over any frame.
#include "tags/Id3v2Reader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    size_t frames = 0;
    volatile uint8_t sum = 0;
    const sonavel::Id3v2Walk walk = sonavel::ReadId3v2Frames(bytes, [&](const sonavel::Id3v2Frame& frame) {
        ++frames;
        if (frame.id.size() != 3 && frame.id.size() != 4) {
            std::abort();
        }
        for (const uint8_t byte : frame.content) {
            sum = static_cast<uint8_t>(sum + byte);
        }
    });
    if (walk == sonavel::Id3v2Walk::kAbsent && frames != 0) {
        std::abort();
    }
    return 0;
}
