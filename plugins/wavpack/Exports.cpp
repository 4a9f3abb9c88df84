// The two entry points the player looks up in the plug-in library.
#include "FileInfoWavPackDsd.h"
#include "PluginDsd.h"
#include "PluginPcm.h"
#include "PluginPcmOrDsd.h"
#include "WavPackDecoder.h"

extern "C" __attribute__((visibility("default"))) CPlayerPluginIF* ppi_MakeInstance()
{
    return sonavel::plugin::MakePcmOrDsdPlugin(
        sonavel::pcm::MakePcmPlugin<sonavel::wavpack::WavPackDecoder>,
        sonavel::dsd::MakeDsdPlugin<sonavel::dsd::CFileInfo_WavPackDsd>);
}

extern "C" __attribute__((visibility("default"))) void ppi_ReleaseInstance(CPlayerPluginIF* instance)
{
    delete instance;
}
