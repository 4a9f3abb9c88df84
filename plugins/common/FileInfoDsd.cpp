/*
 * Shared DSD file reading for the plug-ins. It holds the source, the sound data's offset and size,
 * the requested frame range, the texts and two reusable buffers. ReadWords fetches the range's
 * interleaved bytes from the sound data and pads a cut-off last frame with DSD silence. It
 * converts that data to DoP or native words and zero-fills any frames the file does not cover. The
 * result is left in a buffer the object owns, marked as held. Reset clears the per-file fields
 * before another file is used.
 */
#include "FileInfoDsd.h"

#include "DsdWords.h"

#include "plugin-api/PlayerPluginIF.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sonavel::dsd {

namespace {

// The idle pattern that pads a channel's last word: DSD silence, as the player's output idles.
constexpr uint8_t kDsdSilenceByte = 0x96;

std::u16string Widened(const std::string& ascii)
{
    // Each byte becomes one UTF-16 unit of the same value, which is right for ASCII text.
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

int32_t CFileInfo_DSD::NarrowName(char* buffer, int32_t capacity)
{
    return plugin::CopyNarrowText(texts_.name, buffer, capacity);
}

int32_t CFileInfo_DSD::NarrowExtension(char* buffer, int32_t capacity)
{
    return plugin::CopyNarrowText(texts_.extension, buffer, capacity);
}

int32_t CFileInfo_DSD::NarrowVersion(char* buffer, int32_t capacity)
{
    return plugin::CopyNarrowText(texts_.version, buffer, capacity);
}

int32_t CFileInfo_DSD::WideName(char16_t* buffer, int32_t capacity)
{
    return plugin::CopyWideText(Widened(texts_.name), buffer, capacity);
}

int32_t CFileInfo_DSD::WideExtension(char16_t* buffer, int32_t capacity)
{
    return plugin::CopyWideText(Widened(texts_.extension), buffer, capacity);
}

int32_t CFileInfo_DSD::WideVersion(char16_t* buffer, int32_t capacity)
{
    return plugin::CopyWideText(Widened(texts_.version), buffer, capacity);
}

int32_t CFileInfo_DSD::FrameGranularity(int32_t*)
{
    return PPI_OK;
}

int32_t CFileInfo_DSD::GetTagTable(const void** out)
{
    if (out == nullptr) {
        return PPI_BAD_ARGUMENT;
    }
    *out = &tagTable;
    return PPI_OK;
}

int32_t CFileInfo_DSD::Parse()
{
    return PPI_OK;
}

int32_t CFileInfo_DSD::ReadDopWords(void** data, uint32_t* bytes)
{
    return ReadInterleavedDop(data, bytes);
}

int32_t CFileInfo_DSD::ReadNativeWords(void** data, uint32_t* bytes)
{
    return ReadInterleavedNative(data, bytes);
}

void CFileInfo_DSD::Reset()
{
    FreeReadBuffer();
    source.Close();
    formSize = dataOffset = dataSize = 0;
    rangeFirst = rangeLast = 0;
    rangeCount = 0;
    sampleRate = 0;
    channelCount = 0;
    channelMask = 0;
    title.Clear();
    artist.Clear();
    album.Clear();
    track.Clear();
}

uint64_t CFileInfo_DSD::TotalFrames() const
{
    const uint64_t inFrame = uint64_t{channelCount} * bytesPerWord;
    // A trailing partial frame counts as a frame: stereo with 4-byte words gives 8 bytes per
    // frame, so 20 bytes give 2 + 1 = 3 frames.
    return inFrame == 0 ? 0 : dataSize / inFrame + (dataSize % inFrame != 0 ? 1 : 0);
}

bool CFileInfo_DSD::FetchInterleaved(uint64_t start, uint64_t n, uint8_t* target, uint64_t* got)
{
    if (!source.GoTo(dataOffset + start)) {
        return false;
    }
    *got = n > 0 ? source.Read(target, n) : 0;
    return true;
}

void CFileInfo_DSD::FinishTexts()
{
    plugin::FitTextForHost(title);
    plugin::FitTextForHost(artist);
    plugin::FillTagTable(tagTable, artist, title, album, track);
}

bool CFileInfo_DSD::Reserve(std::unique_ptr<uint8_t[]>& buffer, uint64_t& capacity, uint64_t bytes)
{
    if (bytes <= capacity && buffer) {
        return true;
    }
    // A zero-byte request still allocates one byte, so a success always leaves a non-null buffer;
    // on failure the capacity drops to 0.
    buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(std::max<uint64_t>(bytes, 1))]);
    capacity = buffer ? bytes : 0;
    return buffer != nullptr;
}

template <typename Convert>
int32_t CFileInfo_DSD::ReadWords(void** data, uint32_t* bytes, Convert convert)
{
    const uint64_t frames = rangeCount;
    const uint64_t inFrame = uint64_t{channelCount} * bytesPerWord;
    const uint64_t outFrame = uint64_t{channelCount} * 4;
    // The output size must fit the 32-bit byte count handed back.
    if (frames * outFrame > UINT32_MAX) {
        return PPI_NO_MEMORY;
    }
    const uint64_t outBytes = frames * outFrame;
    if (!Reserve(inputBuffer_, inputCapacity_, frames * inFrame) || !Reserve(readBuffer_, readCapacity_, outBytes)) {
        return PPI_NO_MEMORY;
    }
    uint8_t* const input = inputBuffer_.get();
    uint8_t* const output = readBuffer_.get();
    // Only the sound data is read, never the chunks after it.
    const uint64_t start = rangeFirst * inFrame;
    // Example: dataSize 20, 8 bytes per frame, rangeFirst 2, 2 frames: start 16, available min(4,
    // 16) = 4.
    const uint64_t available = start < dataSize ? std::min(dataSize - start, frames * inFrame) : 0;
    uint64_t got = 0;
    if (!FetchInterleaved(start, available, input, &got)) {
        return PPI_FAIL;
    }
    // Data was expected but nothing came, so the read counts as failed.
    if (available > 0 && got == 0) {
        return PPI_FAIL;
    }
    uint64_t filled = inFrame == 0 ? 0 : got / inFrame;
    // The sound data ends inside this frame: its words are completed with silence (got < frames ×
    // inFrame here, so the frame lies within the input buffer).
    if (inFrame != 0 && got % inFrame != 0) {
        // Continuing the example: got 4 gives 0 whole frames; 4 bytes of 0x96 complete frame 0, so
        // filled is 1, and frame 1 is zeroed below.
        std::memset(input + got, kDsdSilenceByte, static_cast<size_t>(inFrame - got % inFrame));
        ++filled;
    }
    convert(input, static_cast<size_t>(filled), output);
    // Frames the file does not give (past the sound data, or cut short) are zero words, as a fresh
    // buffer would be.
    std::memset(output + filled * outFrame, 0, static_cast<size_t>(outBytes - filled * outFrame));
    // The same buffer is reused on later reads while it is large enough.
    readBytes_ = static_cast<uint32_t>(outBytes);
    holdsReadBuffer_ = true;
    *data = output;
    *bytes = readBytes_;
    return PPI_OK;
}

int32_t CFileInfo_DSD::ReadInterleavedDop(void** data, uint32_t* bytes)
{
    const uint16_t channels = channelCount;
    // The channel count is captured by value for the conversion.
    return ReadWords(data, bytes, [channels](const uint8_t* in, size_t frames, uint8_t* out) {
        InterleavedToDopWords(in, frames, channels, out);
    });
}

int32_t CFileInfo_DSD::ReadInterleavedNative(void** data, uint32_t* bytes)
{
    const uint16_t channels = channelCount;
    return ReadWords(data, bytes, [channels](const uint8_t* in, size_t frames, uint8_t* out) {
        InterleavedToNativeWords(in, frames, channels, out);
    });
}

} // namespace sonavel::dsd
