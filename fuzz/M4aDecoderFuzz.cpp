// Feeds arbitrary bytes to the M4A plug-in: the movie box walk for track timing, libavformat's MP4
// demuxer and libavcodec's ALAC and AAC decoders over the plug-in's byte source, tags, seeks and reads.
#include "M4aDecoder.h"
#include "PluginFuzzing.h"
#include "PluginPcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sonavel::fuzz::FuzzPlugin(
        [] {
            return std::make_unique<sonavel::pcm::CPlugin_PCM>(std::make_unique<sonavel::m4a::M4aDecoder>());
        },
        "m4a", data, size);
    return 0;
}
