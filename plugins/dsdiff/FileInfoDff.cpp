#include "FileInfoDff.h"

#include "ByteOrder.h"
#include "plugin-api/PlayerPluginIF.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sonavel::dsd {

using plugin::LoadBe;

namespace {

// Longer texts are cut; the rest of their chunk is skipped.
constexpr uint64_t kMaxTextBytes = 64 * 1024;
// Sizes above this cannot belong to a real file and would overflow position arithmetic.
constexpr uint64_t kMaxChunkSize = uint64_t{1} << 62;

bool IsId(const uint8_t* id, const char* wanted)
{
    return std::memcmp(id, wanted, 4) == 0;
}

} // namespace

int32_t CFileInfo_DFF::FrameGranularity(int32_t* out)
{
    if (out == nullptr) {
        return PPI_BAD_ARGUMENT;
    }
    *out = 1;
    return PPI_OK;
}

bool CFileInfo_DFF::FetchInterleaved(uint64_t start, uint64_t n, uint8_t* target, uint64_t* got)
{
    if (compression_ != Compression::kDst) {
        return CFileInfo_DSD::FetchInterleaved(start, n, target, got);
    }
    if (!dst_.Fetch(source, start, n, target)) {
        return false;
    }
    *got = n;
    return true;
}

bool CFileInfo_DFF::ReadCompression(uint64_t size)
{
    uint8_t type[4];
    if (size < 4 || !source.ReadAll(type, 4)) {
        return false;
    }
    if (IsId(type, "DSD ")) {
        compression_ = Compression::kNone;
    } else if (IsId(type, "DST ")) {
        compression_ = Compression::kDst;
    } else {
        compression_ = Compression::kOther;
        // The player only says the file cannot be played; the type it does not know goes to the log.
        char printable[5] = {};
        for (int i = 0; i < 4; ++i) {
            printable[i] = std::isprint(type[i]) != 0 ? static_cast<char>(type[i]) : '?';
        }
        std::fprintf(stderr, "DFF Plugin: compression type \"%s\" is not supported\n", printable);
    }
    return compression_ != Compression::kOther;
}

bool CFileInfo_DFF::ReadComments()
{
    uint8_t count[2];
    if (!source.ReadAll(count, 2)) {
        return false;
    }
    for (uint64_t i = 0, n = LoadBe(count, 2); i < n; ++i) {
        uint8_t header[14];
        if (!source.ReadAll(header, sizeof header)) {
            return false;
        }
        const uint64_t type = LoadBe(header + 6, 2);
        const uint64_t length = LoadBe(header + 10, 4);
        const uint64_t padded = length + (length & 1);
        if (type == 0 && album.Empty()) {
            const uint64_t kept = std::min(length, kMaxTextBytes);
            std::vector<uint8_t> text(static_cast<size_t>(kept));
            if (!source.ReadAll(text.data(), kept) || !source.Skip(padded - kept)) {
                return false;
            }
            album.Set(text.data(), text.size(), 0);
        } else if (!source.Skip(padded)) {
            return false;
        }
    }
    return true;
}

bool CFileInfo_DFF::ReadTextChunk(uint64_t size, plugin::TagText& text)
{
    if (size < 4 || size - 4 > UINT32_MAX) {
        return false;
    }
    uint8_t count[4];
    if (!source.ReadAll(count, 4)) {
        return false;
    }
    const uint64_t length = std::min({LoadBe(count, 4), size - 4, kMaxTextBytes});
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!source.ReadAll(bytes.data(), length)) {
        return false;
    }
    if (text.Empty()) {
        text.Set(bytes.data(), bytes.size(), 0);
    }
    return true;
}

int32_t CFileInfo_DFF::Parse()
{
    id3.Clear();
    compression_ = Compression::kUnknown;
    dst_.Reset();
    bool fsSeen = false;
    bool chnlSeen = false;
    bool dsdSeen = false;
    for (;;) {
        uint8_t header[12];
        if (!source.ReadAll(header, sizeof header)) {
            break;
        }
        const uint8_t* id = header;
        const uint64_t size = LoadBe(header + 4, 8);
        if (size > kMaxChunkSize) {
            break;
        }
        const uint64_t start = source.Position();
        const uint64_t padded = size + (size & 1);
        if (IsId(id, "FRM8") || IsId(id, "PROP")) {
            // Containers: their sub-chunks follow their 4-byte type.
            if (IsId(id, "FRM8")) {
                formSize = size + 12;
            }
            if (!source.Skip(4)) {
                break;
            }
            continue;
        }
        if (IsId(id, "DIIN")) {
            continue;
        }
        bool ok = true;
        bool stop = false;
        if (IsId(id, "FS  ")) {
            uint8_t rate[4];
            ok = size >= 4 && source.ReadAll(rate, 4);
            sampleRate = static_cast<uint32_t>(LoadBe(rate, 4));
            fsSeen = ok;
        } else if (IsId(id, "CHNL")) {
            uint8_t count[2];
            ok = size >= 2 && source.ReadAll(count, 2);
            channelCount = static_cast<uint16_t>(LoadBe(count, 2));
            channelMask = channelCount >= 32 ? UINT32_MAX : (uint32_t{1} << channelCount) - 1;
            chnlSeen = ok;
        } else if (IsId(id, "CMPR")) {
            stop = !ReadCompression(size);
        } else if (IsId(id, "DST ") && compression_ == Compression::kDst) {
            dst_.NoteSoundChunk(start, std::min(size, source.Size() > start ? source.Size() - start : 0));
        } else if (IsId(id, "DSTI")) {
            dst_.NoteIndexChunk(start, size);
        } else if (IsId(id, "DSD ") && compression_ != Compression::kDst) {
            dataOffset = start;
            // A file cut short holds only the bytes that are there.
            dataSize = std::min(size, source.Size() > start ? source.Size() - start : 0);
            dsdSeen = true;
        } else if (IsId(id, "COMT")) {
            stop = !ReadComments();
        } else if (IsId(id, "DIAR")) {
            ok = ReadTextChunk(size, artist);
        } else if (IsId(id, "DITI")) {
            ok = ReadTextChunk(size, title);
        } else if (IsId(id, "ID3 ")) {
            plugin::ReadId3v2(source, size, id3);
        }
        if (!ok || stop || !source.GoTo(start + padded)) {
            break;
        }
    }
    if (compression_ == Compression::kDst && fsSeen && chnlSeen) {
        dsdSeen = dst_.Locate(source, sampleRate, channelCount, &dataSize);
    }
    if (!fsSeen || !chnlSeen || !dsdSeen || dataSize == 0 || channelCount == 0) {
        return PPI_FAIL;
    }
    for (auto [from, to] : {std::pair{&id3.title, &title}, {&id3.artist, &artist}, {&id3.album, &album}, {&id3.track, &track}}) {
        if (!from->Empty()) {
            *to = *from;
        }
    }
    FinishTexts();
    return PPI_OK;
}

} // namespace sonavel::dsd
