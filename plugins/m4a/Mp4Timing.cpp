#include "Mp4Timing.h"

#include "ByteOrder.h"

#include <cstring>
#include <functional>
#include <span>

namespace sonavel::m4a {

namespace {

// Hours of audio need a few megabytes of sample tables.
constexpr uint64_t kMaxMovieBytes = uint64_t{64} << 20;

using Bytes = std::span<const uint8_t>;

bool IsType(const uint8_t* p, const char* type)
{
    return std::memcmp(p, type, 4) == 0;
}

// Calls `visit` with the type and body of each box inside `data`; a box that claims more than is
// left ends the walk.
void ForEachBox(Bytes data, const std::function<void(const uint8_t* type, Bytes body)>& visit)
{
    size_t at = 0;
    while (data.size() - at >= 8) {
        uint64_t size = plugin::LoadBe(data.data() + at, 4);
        size_t header = 8;
        if (size == 1) {
            if (data.size() - at < 16) {
                return;
            }
            size = plugin::LoadBe(data.data() + at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        if (size < header || size > data.size() - at) {
            return;
        }
        visit(data.data() + at + 4, data.subspan(at + header, static_cast<size_t>(size) - header));
        at += static_cast<size_t>(size);
    }
}

// A full box's version-dependent field: 4 bytes at `offset0` in version 0, 8 at `offset1` otherwise.
bool ReadVersioned(Bytes body, size_t offset0, size_t offset1, uint64_t& value)
{
    const bool wide = !body.empty() && body[0] == 1;
    const size_t offset = wide ? offset1 : offset0;
    const int bytes = wide ? 8 : 4;
    if (body.size() < offset + bytes) {
        return false;
    }
    value = plugin::LoadBe(body.data() + offset, bytes);
    return true;
}

bool ReadScale(Bytes body, uint32_t& scale)
{
    uint64_t value = 0;
    if (!ReadVersioned(body, 12, 20, value)) {
        return false;
    }
    scale = static_cast<uint32_t>(value);
    return true;
}

void ReadMedia(Bytes mdia, TrackTiming& timing)
{
    ForEachBox(mdia, [&timing](const uint8_t* type, Bytes body) {
        if (IsType(type, "mdhd") && ReadScale(body, timing.mediaScale)) {
            ReadVersioned(body, 16, 24, timing.mediaDuration);
        }
    });
}

void ReadEdits(Bytes edts, TrackTiming& timing)
{
    ForEachBox(edts, [&timing](const uint8_t* type, Bytes body) {
        if (!IsType(type, "elst") || body.size() < 8 || plugin::LoadBe(body.data() + 4, 4) == 0) {
            return;
        }
        const bool wide = body[0] == 1;
        const size_t field = wide ? 8 : 4;
        if (body.size() < 8 + 2 * field) {
            return;
        }
        timing.editDuration = plugin::LoadBe(body.data() + 8, static_cast<int>(field));
        const uint64_t start = plugin::LoadBe(body.data() + 8 + field, static_cast<int>(field));
        // Media times are signed: -1 marks an empty edit.
        timing.editStart =
            wide ? static_cast<int64_t>(start) : static_cast<int32_t>(static_cast<uint32_t>(start));
        timing.hasEdit = true;
    });
}

std::vector<TrackTiming> ReadMovie(Bytes moov)
{
    std::vector<TrackTiming> tracks;
    uint32_t movieScale = 0;
    ForEachBox(moov, [&](const uint8_t* type, Bytes body) {
        if (IsType(type, "mvhd")) {
            ReadScale(body, movieScale);
        } else if (IsType(type, "trak")) {
            TrackTiming& timing = tracks.emplace_back();
            ForEachBox(body, [&timing](const uint8_t* inner, Bytes box) {
                if (IsType(inner, "mdia")) {
                    ReadMedia(box, timing);
                } else if (IsType(inner, "edts")) {
                    ReadEdits(box, timing);
                }
            });
        }
    });
    for (TrackTiming& timing : tracks) {
        timing.movieScale = movieScale;
    }
    return tracks;
}

} // namespace

std::vector<TrackTiming> ReadTrackTimings(plugin::PluginSource& source)
{
    uint64_t at = 0;
    while (source.Size() - at >= 8 && source.GoTo(at)) {
        uint8_t header[16];
        if (!source.ReadAll(header, 8)) {
            return {};
        }
        uint64_t size = plugin::LoadBe(header, 4);
        uint64_t headerBytes = 8;
        if (size == 1) {
            if (!source.ReadAll(header + 8, 8)) {
                return {};
            }
            size = plugin::LoadBe(header + 8, 8);
            headerBytes = 16;
        } else if (size == 0) {
            size = source.Size() - at;
        }
        if (size < headerBytes || size > source.Size() - at) {
            return {};
        }
        if (IsType(header + 4, "moov")) {
            if (size - headerBytes > kMaxMovieBytes) {
                return {};
            }
            std::vector<uint8_t> moov(static_cast<size_t>(size - headerBytes));
            if (!source.ReadAll(moov.data(), moov.size())) {
                return {};
            }
            return ReadMovie(moov);
        }
        at += size;
    }
    return {};
}

} // namespace sonavel::m4a
