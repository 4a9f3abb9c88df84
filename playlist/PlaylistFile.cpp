/*
 * Converts between the playlist and .ppl text. Writing joins each entry's seven fields with
 * commas, with path, title and artist quoted and inner quotes doubled. It puts a byte-order mark
 * first and replaces the file atomically. Reading skips that mark and splits at line feeds, then
 * scans each line with a small state machine. It keeps lines of exactly seven fields whose file a
 * source can open, relearning the format from the file itself.
 */
#include "playlist/PlaylistFile.h"

#include "config/ConfigFileIo.h"
#include "text/TextFormat.h"
#include "playlist/PlaylistCtrlImpl.h"
#include "platform/CodePage.h"
#include "platform/FileExtension.h"
#include "platform/Utf.h"
#include "sources/MusicDataMP3.h"
#include "text/MusicResult.h"
#include "sources/SourceFactory.h"

#include <string>

namespace sonavel {

namespace {

// Counted in UTF-16 units; longer file names get an empty display name.
constexpr size_t kMaxNameCharacters = 255;

std::u16string Quoted(std::u16string_view text)
{
    std::u16string out = u"\"";
    for (const char16_t c : text) {
        out.push_back(c);
        // Example: the text a"b is written as "a""b".
        if (c == u'"') {
            out.push_back(u'"');
        }
    }
    out.push_back(u'"');
    return out;
}

std::u16string Decimal(uint64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Drops the surrounding quotes and turns every doubled quote into one, so that any text
// written by Quoted comes back unchanged (also one made only of quotes).
std::u16string Unquote(std::u16string_view field)
{
    if (field.empty() || field.front() != u'"') {
        return std::u16string(field);
    }
    field.remove_prefix(1);
    // A missing closing quote is tolerated, as for a quoted field cut off at the line end.
    if (!field.empty() && field.back() == u'"') {
        field.remove_suffix(1);
    }
    std::u16string out;
    for (size_t i = 0; i < field.size(); ++i) {
        out.push_back(field[i]);
        // Example: "a""b" loses its outer quotes, then the doubled quote collapses, giving a"b.
        if (field[i] == u'"' && i + 1 < field.size() && field[i + 1] == u'"') {
            ++i;
        }
    }
    return out;
}

std::u16string DisplayNameOf(const std::u16string& path)
{
    const std::u16string name = FileNameOf(path);
    return name.size() > kMaxNameCharacters ? std::u16string{} : PathForDisplay(name);
}

// Opens the entry's file once for its current format; false when it cannot be opened.
bool LearnFormat(MusicTrackInfo& entry, const SourceContext& sources)
{
    std::unique_ptr<CMusicData> source;
    // Files with the mp3 extension get CMusicDataMP3 directly; everything else goes through the
    // source factory.
    if (ExtensionOf(entry.path) == u"mp3") {
        source = std::make_unique<CMusicDataMP3>(true);
    } else {
        source = CreateSourceForPath(entry.path, sources);
    }
    MusicOpenParams params;
    params.path = entry.path;
    if (!source || source->Open(&params) != kResultOk) {
        return false;
    }
    // Only the format fields are taken over; title, artist and frame counts from the playlist line
    // stay as read.
    MusicTrackInfo info;
    info.path = entry.path;
    source->GetTrackInfo(0, &info);
    entry.formatName = info.formatName;
    entry.format = info.format;
    entry.isDsd = info.isDsd;
    return true;
}

} // namespace

std::u16string PlaylistFileLine(const MusicTrackInfo& entry)
{
    // The field order is the one ReadPlaylistFile reads as fields 0 to 6; only path, title and
    // artist are quoted, so only they may hold commas.
    return Quoted(entry.path) + u"," + Decimal(static_cast<uint32_t>(entry.sourceType)) + u"," + Quoted(entry.title) + u"," +
           Quoted(entry.artist) + u"," + Decimal(entry.lengthFrames) + u"," + Decimal(entry.startFrame) + u"," +
           Decimal(entry.endFrame);
}

std::vector<std::u16string> SplitPlaylistFileLine(std::u16string_view line)
{
    enum State { Between, Unquoted, Quoted, QuoteSeen, Stopped };
    std::vector<std::u16string> fields;
    State state = Between;
    size_t begin = 0;
    auto endField = [&](size_t at) {
        fields.emplace_back(Unquote(line.substr(begin, at - begin)));
        state = Between;
    };
    size_t i = 0;
    for (; i < line.size() && state != Stopped; ++i) {
        const char16_t c = line[i];
        switch (state) {
        case Between:
            // Commas here are skipped, so an empty unquoted field yields no field at all; text
            // fields survive empty only because they are always written quoted.
            if (c != u',') {
                if (fields.size() == kPlaylistFileFields) {
                    // An eighth field begins: the line cannot be an entry.
                    fields.emplace_back();
                    return fields;
                }
                begin = i;
                state = c == u'"' ? Quoted : Unquoted;
            }
            break;
        case Unquoted:
            if (c == u',') {
                endField(i);
            } else if (c == u'"') {
                // A quote inside an unquoted field stops the scan; that field is dropped and the
                // fields before it are returned.
                state = Stopped;
            }
            break;
        case Quoted:
            if (c == u'"') {
                state = QuoteSeen;
            }
            break;
        case QuoteSeen:
            if (c == u',') {
                endField(i);
            } else if (c == u'"') {
                state = Quoted;
            } else {
                state = Stopped;
            }
            break;
        case Stopped:
            break;
        }
    }
    // A field still open at the line end is closed here, including an unterminated quoted one.
    if (state == Unquoted || state == Quoted || state == QuoteSeen) {
        endField(line.size());
    }
    return fields;
}

bool WritePlaylistFile(CPlaylistCtrlImpl& playlist, const std::u16string& path)
{
    // The UTF-8 byte-order mark comes first; the reader skips it when present.
    std::string text = "\xEF\xBB\xBF";
    const int32_t count = playlist.GetEntryCount();
    for (int32_t i = 0; i < count; ++i) {
        MusicTrackInfo entry;
        playlist.GetEntry(i, &entry);
        text += PathToNative(PlaylistFileLine(entry));
        // Lines end in CR LF; the reader cuts any trailing CR or LF.
        text += "\r\n";
    }
    if (!WriteFileAtomically(PathToNative(path), text)) {
        return false;
    }
    // Only a successful write clears the flag, so a failed save leaves the playlist marked
    // modified.
    playlist.SetModified(false);
    return true;
}

bool ReadPlaylistFile(const std::u16string& path, const SourceContext& sources,
                      std::vector<MusicTrackInfo>& out)
{
    out.clear();
    const auto text = ReadConfigText(PathToNative(path), kMaxPlaylistFileBytes);
    if (!text) {
        return false;
    }
    std::string_view bytes(*text);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    const std::u16string wide = PathFromNative(bytes);
    size_t start = 0;
    while (start < wide.size()) {
        size_t end = wide.find(u'\n', start);
        if (end == std::u16string::npos) {
            end = wide.size();
        }
        std::u16string_view line(wide.data() + start, end - start);
        // Removing trailing CRs handles both CR LF and bare LF lines.
        while (!line.empty() && (line.back() == u'\r' || line.back() == u'\n')) {
            line.remove_suffix(1);
        }
        start = end + 1;
        const auto fields = SplitPlaylistFileLine(line);
        // Blank lines give no fields and are skipped like malformed ones.
        if (fields.size() != kPlaylistFileFields) {
            continue;
        }
        MusicTrackInfo entry;
        entry.path = fields[0];
        entry.sourceType = static_cast<int32_t>(LeadingDecimal(fields[1]));
        entry.title = fields[2];
        entry.artist = fields[3];
        entry.lengthFrames = LeadingDecimal(fields[4]);
        entry.startFrame = LeadingDecimal(fields[5]);
        entry.endFrame = LeadingDecimal(fields[6]);
        // The display name is derived from the path and is not stored in the file.
        entry.displayName = DisplayNameOf(entry.path);
        if (LearnFormat(entry, sources)) {
            out.push_back(std::move(entry));
        }
    }
    return true;
}

} // namespace sonavel
