/*
 * Turns a cue sheet into a list of tracks, each a range of frames in an audio file. Open reads the
 * sheet, at most 4 MiB, and Parse hands it line by line to ParseLine. ParseLine keeps the current
 * file and track in a ParseState and fills tracks_, which is indexed by track number minus one. A
 * FILE line opens its audio file with a wave, MP3 or plug-in source to learn its length and
 * format. Finish then ends each track at the next track's start or at its file's end. The first
 * failing line ends the parse.
 */
#include "sources/MusicDataCue.h"

#include "text/StringTable.h"
#include "text/TextFormat.h"
#include "platform/FileExtension.h"
#include "platform/File.h"
#include "platform/Utf.h"
#include "sources/CueSheetText.h"
#include "text/MusicResult.h"
#include "sources/SourceFactory.h"

#include <algorithm>
#include <map>
#include <vector>

namespace sonavel {

namespace {

// Sheets are small; a larger file is not a cue sheet.
constexpr uint64_t kMaxSheetBytes = 4u << 20;

bool CommandIs(const std::u16string& token, std::u16string_view command)
{
    return EqualsIgnoringCase(token, command);
}

// Points a track at an audio file, keeping its title and artist: the whole file, until its start
// and end are known.
void SetTrackFile(MusicTrackInfo& track, const MusicTrackInfo& file)
{
    std::u16string title = std::move(track.title);
    std::u16string artist = std::move(track.artist);
    CopyTrackFields(file, track);
    track.path = file.path;
    track.displayName = file.displayName;
    track.title = std::move(title);
    track.artist = std::move(artist);
    track.startFrame = 0;
    track.endFrame = file.lengthFrames;
}

} // namespace

struct CMusicDataCue::ParseState {
    std::u16string folder;
    // The number of the last TRACK line, 0 before any; numbers outside 1 to kMaxTracks are kept
    // here but get no record.
    int current = 0;
    // PERFORMER given before the first TRACK, the starting artist of every track.
    std::u16string albumPerformer;
    bool haveFile = false;
    // The audio file of the last FILE line, as its source described it, with the sheet's path.
    MusicTrackInfo file;
    // One source per kind, reused for every file of that kind.
    std::map<int32_t, std::unique_ptr<CMusicData>> sources;
    // Plug-in sources live until parsing ends.
    std::vector<std::unique_ptr<CMusicData>> pluginSources;
};

CMusicDataCue::CMusicDataCue(SourceContext context)
    : context_(std::move(context)), fileType_{LoadString(strings::kCueSheet).data(), u"cue"}
{
}

CMusicDataCue::~CMusicDataCue() = default;

const MusicFileType* CMusicDataCue::GetFileType()
{
    return &fileType_;
}

int32_t CMusicDataCue::Open(const MusicOpenParams* params)
{
    if (params == nullptr) {
        return kResultBadArgument;
    }
    trackCount_ = 0;
    ReadOnlyFile file;
    if (file.Open(params->path) != ReadOnlyFile::OpenError::None) {
        return kResultCannotOpen;
    }
    if (file.Size() > kMaxSheetBytes) {
        return kResultBroken;
    }
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    if (file.ReadAt(0, std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) != static_cast<int64_t>(bytes.size())) {
        return kResultCannotOpen;
    }
    // The sheet's folder, up to and including the last slash, resolves relative FILE names; a path
    // without a slash gives an empty folder.
    const size_t slash = params->path.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? std::u16string{} : params->path.substr(0, slash + 1);
    return Parse(DecodeCueSheet(bytes), folder);
}

int32_t CMusicDataCue::Parse(const std::u16string& text, const std::u16string& folder)
{
    trackCount_ = 0;
    pathAtFault_.clear();
    tracks_.fill(MusicTrackInfo{});
    pregap_.fill(0);
    ParseState state;
    state.folder = folder;
    size_t start = 0;
    // <= so that a last line without a newline is parsed too; the empty piece after a final
    // newline has no tokens and is skipped.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(u'\n', start), text.size());
        // The first line that fails ends the parse with its result, and trackCount_ stays 0.
        if (const int32_t result = ParseLine(SplitCueLine(std::u16string_view(text).substr(start, end - start)), state);
            result != kResultOk) {
            return result;
        }
        start = end + 1;
    }
    return Finish(state);
}

int32_t CMusicDataCue::OpenAudioFile(const std::u16string& name, ParseState& state)
{
    std::u16string path = name;
    // Sheets written on Windows separate folders with backslashes.
    std::replace(path.begin(), path.end(), u'\\', u'/');
    // Only a path that does not start with a slash is joined to the sheet's folder.
    if (path.empty() || path[0] != u'/') {
        path = state.folder + path;
    }
    const std::u16string extension = ExtensionOf(path);
    // Only the extensions "wav" and "mp3" pick built-in sources; any other extension goes to
    // plug-ins.
    const int32_t kind = extension == u"wav" ? kSourceWave : extension == u"mp3" ? kSourceMp3 : kSourcePlugin;
    CMusicData* source = nullptr;
    // Each plug-in file gets a new source, kept in pluginSources until parsing ends. Wave and MP3
    // sources are created once and reopened for each later file of their kind.
    if (kind == kSourcePlugin) {
        state.pluginSources.push_back(CreateSourceOfType(kind, path, context_));
        source = state.pluginSources.back().get();
    } else {
        auto& reused = state.sources[kind];
        if (!reused) {
            reused = CreateSourceOfType(kind, path, context_);
        }
        source = reused.get();
    }
    MusicOpenParams params;
    params.path = path;
    MusicTrackInfo info;
    info.path = path;
    // A missing source, a failed open or track query, or a file of zero frames breaks the whole
    // sheet and names the file in pathAtFault_.
    if (source == nullptr || source->Open(&params) != kResultOk || source->GetTrackInfo(0, &info) != kResultOk ||
        info.lengthFrames == 0) {
        pathAtFault_ = path;
        return kResultBroken;
    }
    // The sheet's resolved path replaces whatever path the source reported.
    info.path = path;
    info.displayName = FileNameOf(path);
    state.file = std::move(info);
    state.haveFile = true;
    return kResultOk;
}

int32_t CMusicDataCue::ParseLine(const std::vector<std::u16string>& tokens, ParseState& state)
{
    if (tokens.empty() || CommandIs(tokens[0], u"REM")) {
        return kResultOk;
    }
    const std::u16string& command = tokens[0];
    // Lines within a track numbered outside 1 to kMaxTracks are parsed but change no record.
    const bool inTrack = state.current >= 1 && state.current <= kMaxTracks;
    MusicTrackInfo* track = inTrack ? &tracks_[static_cast<size_t>(state.current - 1)] : nullptr;
    if (CommandIs(command, u"PERFORMER")) {
        if (tokens.size() < 2) {
            return kResultBroken;
        }
        if (track != nullptr) {
            track->artist = tokens[1];
        } else if (state.current == 0) {
            state.albumPerformer = tokens[1];
        }
    } else if (CommandIs(command, u"TITLE")) {
        if (tokens.size() < 2) {
            return kResultBroken;
        }
        if (track != nullptr) {
            track->title = tokens[1];
        }
    } else if (CommandIs(command, u"FILE")) {
        // FILE needs exactly a name and a type; a file that fails to open aborts the parse.
        if (tokens.size() != 3) {
            return kResultBroken;
        }
        return OpenAudioFile(tokens[1], state);
    } else if (CommandIs(command, u"TRACK")) {
        // TRACK needs the AUDIO type and an earlier FILE line.
        if (tokens.size() != 3 || !CommandIs(tokens[2], u"AUDIO") || !state.haveFile) {
            return kResultBroken;
        }
        state.current = static_cast<int32_t>(LeadingDecimal(tokens[1], INT32_MAX));
        if (state.current >= 1 && state.current <= kMaxTracks) {
            MusicTrackInfo& record = tracks_[static_cast<size_t>(state.current - 1)];
            // Each TRACK line starts its record afresh. The record covers the whole current file,
            // is titled from the string table with its number, is credited to the album performer
            // and has no pregap.
            record = MusicTrackInfo{};
            SetTrackFile(record, state.file);
            record.title = FormatText(LoadString(strings::kCueTrackTitle), {int64_t{state.current}});
            record.artist = state.albumPerformer;
            pregap_[static_cast<size_t>(state.current - 1)] = 0;
        }
    } else if (CommandIs(command, u"INDEX")) {
        if (!inTrack || tokens.size() < 3) {
            return kResultOk;
        }
        // An index number with any non-digit becomes -1 and, like any number other than 0 or 1,
        // breaks the sheet.
        const bool digits = !tokens[1].empty() && tokens[1].find_first_not_of(u"0123456789") == std::u16string::npos;
        const int32_t number = digits ? static_cast<int32_t>(LeadingDecimal(tokens[1], INT32_MAX)) : -1;
        const uint32_t time = ParseCueTime(tokens[2]);
        if (number == 0) {
            pregap_[static_cast<size_t>(state.current - 1)] = time;
        } else if (number == 1) {
            // A FILE line between INDEX 00 and INDEX 01 (as EAC writes sheets) moves the track to
            // that file; its pregap lies in the previous file and stays with the previous track.
            if (!EqualsIgnoringCase(track->path, state.file.path)) {
                SetTrackFile(*track, state.file);
                pregap_[static_cast<size_t>(state.current - 1)] = 0;
            }
            track->startFrame = time;
        } else {
            return kResultBroken;
        }
    }
    return kResultOk;
}

int32_t CMusicDataCue::Finish(const ParseState& state)
{
    // The last TRACK number sets the count, so every number below it must have appeared.
    const int count = std::min(state.current, kMaxTracks);
    if (count <= 0) {
        trackCount_ = 0;
        return kResultOk;
    }
    // A marker after the last track, holding the last file's path with that file's length as both
    // start and pregap, gives the last track its end. For example, a 10000-frame file whose last
    // track starts at 7500 ends that track at 9999 with 2500 frames. tracks_ and pregap_ need
    // kMaxTracks + 1 entries for this.
    MusicTrackInfo& marker = tracks_[static_cast<size_t>(count)];
    marker.path = state.file.path;
    marker.startFrame = state.file.lengthFrames;
    pregap_[static_cast<size_t>(count)] = state.file.lengthFrames;
    for (int k = 0; k < count; ++k) {
        MusicTrackInfo& track = tracks_[static_cast<size_t>(k)];
        const MusicTrackInfo& next = tracks_[static_cast<size_t>(k + 1)];
        // Tracks numbered with gaps leave empty records; they belong to no file.
        if (track.path.empty()) {
            return kResultBroken;
        }
        uint64_t end = 0;
        if (EqualsIgnoringCase(next.path, track.path)) {
            // Within one file a track ends where the next one's pregap begins, or at the next
            // one's INDEX 01 when its pregap is zero. For example, a next INDEX 00 at 5000 and
            // INDEX 01 at 5150 end this track at frame 4999.
            const uint32_t boundary = pregap_[static_cast<size_t>(k + 1)] != 0 ? pregap_[static_cast<size_t>(k + 1)] : next.startFrame;
            end = boundary;
        } else {
            // When the next track lies in another file, this track ends at its own lengthFrames.
            end = track.lengthFrames;
        }
        // A track must start before it ends, inside its file.
        if (end <= track.startFrame) {
            return kResultBroken;
        }
        track.endFrame = static_cast<uint32_t>(end - 1);
        track.lengthFrames = track.endFrame - track.startFrame + 1;
    }
    trackCount_ = count;
    return kResultOk;
}

int32_t CMusicDataCue::GetTrackCount(int* count)
{
    if (count == nullptr) {
        return kResultBadArgument;
    }
    *count = trackCount_;
    return kResultOk;
}

int32_t CMusicDataCue::GetTrackInfo(int index, MusicTrackInfo* out)
{
    if (out == nullptr || index < 0 || index >= trackCount_) {
        return kResultBadArgument;
    }
    const MusicTrackInfo& track = tracks_[static_cast<size_t>(index)];
    out->path = track.path;
    out->displayName = track.displayName;
    CopyTrackFields(track, *out);
    return kResultOk;
}

std::u16string CMusicDataCue::PathAtFault() const
{
    return pathAtFault_;
}

// Hands out no block and reports success: the sheet's tracks carry the paths of their audio files.
int32_t CMusicDataCue::ReadAll(void** block, uint32_t* bytes)
{
    if (block != nullptr) {
        *block = nullptr;
    }
    if (bytes != nullptr) {
        *bytes = 0;
    }
    return kResultOk;
}

} // namespace sonavel
