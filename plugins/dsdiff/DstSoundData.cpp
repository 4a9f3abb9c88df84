#include "DstSoundData.h"

#include "ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sonavel::dsd {

using plugin::LoadBe;

namespace {

constexpr uint64_t kHeaderBytes = 12;
// A DSTC chunk after the frame: header and a 4-byte CRC.
constexpr uint64_t kCrcChunkBytes = kHeaderBytes + 4;
constexpr uint64_t kIndexEntryBytes = 12;
constexpr uint32_t kFramesPerSecond = 75;
// Twelve hours of frames: more cannot belong to a real file and would only cost memory.
constexpr uint64_t kMaxFrames = uint64_t{kFramesPerSecond} * 3600 * 12;

bool IsId(const uint8_t* id, const char* wanted)
{
    return std::memcmp(id, wanted, 4) == 0;
}

// Reads up to n bytes at `position`, fewer where the file ends; the count read.
uint64_t ReadAt(plugin::PluginSource& source, uint64_t position, uint8_t* target, uint64_t n)
{
    if (position >= source.Size() || !source.GoTo(position)) {
        return 0;
    }
    return source.Read(target, std::min(n, source.Size() - position));
}

} // namespace

void CDstSoundData::Reset()
{
    soundStart_ = soundSize_ = indexStart_ = indexSize_ = 0;
    declaredFrames_ = 0;
    frames_.clear();
    decodedFrame_ = UINT64_MAX;
    crcRule_.reset();
}

void CDstSoundData::NoteSoundChunk(uint64_t start, uint64_t size)
{
    soundStart_ = start;
    soundSize_ = size;
}

void CDstSoundData::NoteIndexChunk(uint64_t start, uint64_t size)
{
    indexStart_ = start;
    indexSize_ = size;
}

bool CDstSoundData::Locate(plugin::PluginSource& source, uint32_t sampleRate, uint16_t channels,
                           uint64_t* decodedBytes)
{
    constexpr uint32_t kBitsPerFrame = 8 * kFramesPerSecond;
    if (soundSize_ == 0 || sampleRate % kBitsPerFrame != 0 ||
        !decoder_.Configure(channels, sampleRate / kBitsPerFrame) || !ReadFrameInfo(source)) {
        return false;
    }
    try {
        chunk_.resize(kHeaderBytes + decoder_.DecodedBytes() + 2 + kCrcChunkBytes);
        decoded_.resize(decoder_.DecodedBytes());
    } catch (const std::bad_alloc&) {
        return false;
    }
    try {
        if (!ReadIndex(source)) {
            WalkSoundChunk(source);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    *decodedBytes = frames_.size() * decoded_.size();
    return !frames_.empty();
}

bool CDstSoundData::ReadFrameInfo(plugin::PluginSource& source)
{
    // FRTE opens the DST chunk: the frame count and the frame rate, which must be the 75 frames a
    // second every frame length here is built on.
    uint8_t info[kHeaderBytes + 6];
    if (soundSize_ < sizeof info || ReadAt(source, soundStart_, info, sizeof info) != sizeof info ||
        !IsId(info, "FRTE") || LoadBe(info + 4, 8) < 6 || LoadBe(info + 16, 2) != kFramesPerSecond) {
        return false;
    }
    declaredFrames_ = static_cast<uint32_t>(LoadBe(info + 12, 4));
    return declaredFrames_ > 0;
}

bool CDstSoundData::ReadIndex(plugin::PluginSource& source)
{
    const uint64_t count = indexSize_ / kIndexEntryBytes;
    if (count != declaredFrames_ || count > kMaxFrames) {
        return false;
    }
    std::vector<uint8_t> index(static_cast<size_t>(indexSize_));
    frames_.reserve(static_cast<size_t>(count));
    if (ReadAt(source, indexStart_, index.data(), index.size()) != index.size()) {
        return false;
    }
    // Writers disagree on whether an entry points at the DSTF chunk or at its data; the first
    // entry tells which this file does. Every frame's chunk header is checked again when it is read.
    uint8_t first[kHeaderBytes];
    const uint64_t firstOffset = LoadBe(index.data(), 8);
    const bool atHeader =
        ReadAt(source, firstOffset, first, sizeof first) == sizeof first && IsId(first, "DSTF");
    const uint64_t soundEnd = soundStart_ + soundSize_;
    uint64_t previousEnd = soundStart_;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = index.data() + i * kIndexEntryBytes;
        const uint64_t stated = LoadBe(entry, 8);
        const uint64_t offset = stated + (atHeader ? kHeaderBytes : 0);
        const uint64_t size = LoadBe(entry + 8, 4);
        if (stated > soundEnd || offset < previousEnd + kHeaderBytes || offset > soundEnd ||
            size > soundEnd - offset) {
            frames_.clear();
            return false;
        }
        frames_.push_back({offset, static_cast<uint32_t>(size)});
        previousEnd = offset + size;
    }
    return true;
}

void CDstSoundData::WalkSoundChunk(plugin::PluginSource& source)
{
    frames_.clear();
    const uint64_t end = std::min(soundStart_ + soundSize_, source.Size());
    uint64_t position = soundStart_;
    while (frames_.size() < std::min<uint64_t>(declaredFrames_, kMaxFrames) &&
           end - position >= kHeaderBytes) {
        uint8_t header[kHeaderBytes];
        if (ReadAt(source, position, header, sizeof header) != sizeof header) {
            return;
        }
        const uint64_t size = LoadBe(header + 4, 8);
        const uint64_t body = position + kHeaderBytes;
        // A chunk the file does not hold to its end is where the sound is cut short.
        if (size > end - body) {
            return;
        }
        if (IsId(header, "DSTF")) {
            frames_.push_back({body, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX))});
        }
        position = body + size + (size & 1);
    }
}

bool CDstSoundData::DecodeFrame(plugin::PluginSource& source, uint64_t frame)
{
    if (frame == decodedFrame_) {
        return true;
    }
    decodedFrame_ = UINT64_MAX;
    const FrameLocation& where = frames_[static_cast<size_t>(frame)];
    const uint64_t padded = uint64_t{where.size} + (where.size & 1);
    if (kHeaderBytes + padded + kCrcChunkBytes > chunk_.size()) {
        return false;
    }
    const uint64_t wanted = kHeaderBytes + padded + kCrcChunkBytes;
    const uint64_t got = ReadAt(source, where.offset - kHeaderBytes, chunk_.data(), wanted);
    const uint8_t* header = chunk_.data();
    if (got < kHeaderBytes + where.size || !IsId(header, "DSTF") || LoadBe(header + 4, 8) != where.size) {
        return false;
    }
    const std::span<const uint8_t> data(chunk_.data() + kHeaderBytes, where.size);
    if (decoder_.Decode(data, decoded_) != dst::DstResult::kOk) {
        return false;
    }
    // A DSTC chunk right after the frame holds its CRC.
    const uint8_t* crc = chunk_.data() + kHeaderBytes + padded;
    if (got == wanted && IsId(crc, "DSTC") && LoadBe(crc + 4, 8) == 4 &&
        !CrcMatches(static_cast<uint32_t>(LoadBe(crc + kHeaderBytes, 4)), data)) {
        return false;
    }
    decodedFrame_ = frame;
    return true;
}

bool CDstSoundData::CrcMatches(uint32_t stored, std::span<const uint8_t> coded)
{
    auto crcBy = [&](CrcRule rule) {
        return dst::DstCrc(rule.overCodedBytes ? coded : std::span<const uint8_t>(decoded_), rule.form);
    };
    if (crcRule_) {
        return crcBy(*crcRule_) == stored;
    }
    for (const bool overCodedBytes : {false, true}) {
        for (const dst::DstCrcForm form : dst::kDstCrcForms) {
            if (crcBy({form, overCodedBytes}) == stored) {
                crcRule_ = CrcRule{form, overCodedBytes};
                return true;
            }
        }
    }
    return false;
}

bool CDstSoundData::Fetch(plugin::PluginSource& source, uint64_t start, uint64_t n, uint8_t* target)
{
    const uint64_t frameBytes = decoded_.size();
    // A file whose properties give no frame size has no DST frame to read from.
    if (frameBytes == 0) {
        return n == 0;
    }
    while (n > 0) {
        const uint64_t frame = start / frameBytes;
        const uint64_t within = start % frameBytes;
        if (frame >= frames_.size() || !DecodeFrame(source, frame)) {
            return false;
        }
        const uint64_t take = std::min(n, frameBytes - within);
        std::memcpy(target, decoded_.data() + within, static_cast<size_t>(take));
        target += take;
        start += take;
        n -= take;
    }
    return true;
}

} // namespace sonavel::dsd
