#pragma once

#include "PluginSource.h"
#include "TagText.h"

#include <cstdint>
#include <optional>
#include <vector>

struct WavpackContext;

namespace sonavel::wavpack {

// An open WavPack stream: libwavpack's decoder over the plug-in's byte source and, for a file on
// disk, the correction file beside it (name + "c"), which makes a hybrid file lossless. DSD
// streams are opened as their bitstream: one byte of each channel per sample, earliest bit on top.
class WavPackFile {
public:
    WavPackFile() = default;
    WavPackFile(const WavPackFile&) = delete;
    WavPackFile& operator=(const WavPackFile&) = delete;
    ~WavPackFile() { Close(); }

    // Opens the stream in `source` (which must stay open until Close); false when it is no WavPack
    // stream of known length and a layout the player takes.
    bool Open(plugin::PluginSource& source);
    void Close();

    bool IsDsd() const { return isDsd_; }
    bool IsFloat() const { return isFloat_; }
    uint32_t Channels() const { return channels_; }
    // Samples per second; for DSD the bit rate of one channel.
    uint32_t Rate() const { return rate_; }
    // For PCM the significant bits and the bytes they are stored in (right-justified, low bits zero).
    uint32_t Bits() const { return bits_; }
    uint32_t Bytes() const { return bytes_; }
    // Samples of each channel (bytes of each channel for DSD).
    uint64_t Length() const { return length_; }
    // APEv2 (or ID3v1) title and artist, UTF-8, cut to what the player takes.
    void ReadTexts(plugin::TagText& title, plugin::TagText& artist);

    // Unpacks `count` samples of every channel from sample `first` (first < Length()) into `out`
    // (count × Channels() words); *got = the samples delivered, fewer when the file ends early.
    // False when the stream cannot be positioned there.
    bool Unpack(uint64_t first, uint32_t count, int32_t* out, uint32_t* got);
    // The first sample of the last Unpack's that lies in a block libwavpack found damaged (its
    // checksum or CRC fails; such a block comes out as silence), as near as the block length tells;
    // none when every block was whole.
    std::optional<uint64_t> FirstDamagedSample() const { return damaged_; }

private:
    static int32_t ReadBytes(void* id, void* data, int32_t count);
    static int64_t GetPosition(void* id);
    static int SetPositionAbsolute(void* id, int64_t position);
    static int SetPositionRelative(void* id, int64_t delta, int mode);
    static int PushBackByte(void* id, int c);
    static int64_t GetLength(void* id);
    static int CanSeek(void*) { return 1; }

    void OpenCorrection(const plugin::PluginSource& source);

    WavpackContext* context_ = nullptr;
    plugin::PluginSource correction_;
    bool isDsd_ = false;
    bool isFloat_ = false;
    uint32_t channels_ = 0;
    uint32_t rate_ = 0;
    uint32_t bits_ = 0;
    uint32_t bytes_ = 0;
    uint64_t length_ = 0;
    uint64_t nextSample_ = 0;
    // Samples in each block but the last, as the encoder writes them.
    uint32_t blockSamples_ = 0;
    std::optional<uint64_t> damaged_;
};

} // namespace sonavel::wavpack
