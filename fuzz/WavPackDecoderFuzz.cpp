// Feeds arbitrary bytes to the WavPack plug-in: libwavpack's block parsing and decoding of PCM and
// DSD over the plug-in's byte source, the APEv2 tags, seeks and reads in both output modes.
#include "FileInfoWavPackDsd.h"
#include "PluginDsd.h"
#include "PluginFuzzing.h"
#include "PluginPcm.h"
#include "PluginPcmOrDsd.h"
#include "WavPackDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sonavel::fuzz::FuzzPlugin(
        [] {
            return std::unique_ptr<CPlayerPluginIF>(sonavel::plugin::MakePcmOrDsdPlugin(
                sonavel::pcm::MakePcmPlugin<sonavel::wavpack::WavPackDecoder>,
                sonavel::dsd::MakeDsdPlugin<sonavel::dsd::CFileInfo_WavPackDsd>));
        },
        "wv", data, size);
    return 0;
}
