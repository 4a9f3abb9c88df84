/*
 * Picks the source object for a track, either from a file's extension when it is first opened or
 * from the source type an entry stored. Cue sheets get a source built from the whole context,
 * "wav" and "mp3" map to the built-in types, and every other extension becomes a plug-in source.
 */
#include "sources/SourceFactory.h"

#include "platform/FileExtension.h"
#include "sources/MusicDataCDDA.h"
#include "sources/MusicDataCue.h"
#include "sources/MusicDataMP3.h"
#include "sources/MusicDataPlugin.h"
#include "sources/MusicDataWave.h"

namespace sonavel {

std::unique_ptr<CMusicData> CreateSourceOfType(int32_t sourceType, std::u16string_view path,
                                               const SourceContext& context)
{
    switch (sourceType) {
    case kSourceCdda:
        // The factory is called once per source, so each CD source gets a transport of its own.
        return std::make_unique<CMusicDataCDDA>(context.cdTransport());
    case kSourceWave:
        return std::make_unique<CMusicDataWave>();
    case kSourceMp3:
        return std::make_unique<CMusicDataMP3>();
    case kSourcePlugin:
        return std::make_unique<CMusicDataPlugin>(context.plugins, path);
    default:
        return nullptr;
    }
}

std::unique_ptr<CMusicData> CreateSourceForPath(std::u16string_view path, const SourceContext& context)
{
    const std::u16string extension = ExtensionOf(path);
    if (extension == u"cue") {
        return std::make_unique<CMusicDataCue>(context);
    }
    if (extension == u"wav") {
        return CreateSourceOfType(kSourceWave, path, context);
    }
    if (extension == u"mp3") {
        return CreateSourceOfType(kSourceMp3, path, context);
    }
    // This never returns null, because the plug-in case always makes an object; an unreadable file
    // fails later, in Open.
    return CreateSourceOfType(kSourcePlugin, path, context);
}

} // namespace sonavel
