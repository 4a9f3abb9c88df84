/*
 * Puts one decoder plug-in instance behind the music-source interface. The instance comes from the
 * registry either by file or by record index; when one was obtained it is handed back through the
 * registry on destruction. Open asks the plug-in in turn for the file, its tags, extension,
 * format, DSD flag and sizes, and turns its frame count into a frame75 length. SetRange converts
 * frame75 bounds into a half-open range of plug-in frames aligned to the plug-in's granularity.
 * ReadNext then narrows the plug-in's range to one chunk at a time and copies each delivered
 * buffer into host memory before releasing it.
 */
#include "sources/MusicDataPlugin.h"

#include "text/TextEncoding.h"
#include "platform/VirtualMemory.h"
#include "plugin-host/PluginCtrl.h"
#include "text/MusicResult.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace sonavel {

namespace {

// Characters for name and extension queries, and bytes for each title or artist tag.
constexpr int32_t kTextCapacity = 256;
constexpr int32_t kTagBytes = 512;

// The plug-in format struct is required to have the same size as WAVEFORMATEX.
static_assert(sizeof(PpiWaveFormat) == sizeof(WAVEFORMATEX));

std::u16string AskText(CPlayerPluginIF* plugin, int32_t (CPlayerPluginIF::*ask)(char16_t*, int32_t), int32_t capacity)
{
    // The buffer is one longer than the capacity the plug-in is told and zero-filled, so the text
    // stays terminated even when the plug-in fills it; a null plug-in or a failed query gives an
    // empty string.
    std::vector<char16_t> buffer(static_cast<size_t>(capacity) + 1, 0);
    if (plugin == nullptr || (plugin->*ask)(buffer.data(), capacity) != PPI_OK) {
        return {};
    }
    return std::u16string(buffer.data());
}

} // namespace

// Any code not listed becomes kResultBroken.
int32_t CMusicDataPlugin::MapResult(int32_t pluginResult)
{
    switch (pluginResult) {
    case PPI_OK:
        return kResultOk;
    case PPI_BAD_ARGUMENT:
        return kResultBadArgument;
    case PPI_CANNOT_OPEN:
        return kResultCannotOpen;
    case PPI_NO_MEMORY:
        return kResultNoMemory;
    case PPI_TOO_LARGE:
        return kResultTooLarge;
    case PPI_READ_ERROR:
        return kResultReadError;
    case PPI_ENDS_EARLY:
        return kResultEndsEarly;
    case PPI_DAMAGED:
        return kResultDamaged;
    case PPI_OUT_OF_ORDER:
        return kResultOutOfOrder;
    default:
        return kResultBroken;
    }
}

CMusicDataPlugin::CMusicDataPlugin(std::shared_ptr<CPluginCtrl> registry, std::u16string_view path)
    : registry_(std::move(registry))
{
    if (registry_) {
        plugin_ = registry_->InstanceForFile(path);
        ownsInstance_ = plugin_ != nullptr;
    }
    // fileType_ holds pointers into nameText_ and extText_, which stay empty for this constructor.
    fileType_ = {nameText_.c_str(), extText_.c_str()};
}

CMusicDataPlugin::CMusicDataPlugin(std::shared_ptr<CPluginCtrl> registry, size_t record)
    : registry_(std::move(registry))
{
    if (registry_ && record < registry_->Records().size()) {
        const PluginRecord& r = registry_->Records()[record];
        // A record's existing instance is used when present; otherwise one is made from the
        // record's factory pair. Either way ownsInstance_ becomes true, so the destructor releases
        // through the registry.
        plugin_ = r.instance != nullptr ? r.instance : CPluginCtrl::MakeRecordInstance(r.makeInstance, r.releaseInstance);
        ownsInstance_ = plugin_ != nullptr;
    }
    nameText_ = AskText(plugin_, &CPlayerPluginIF::GetName, kTextCapacity);
    extText_ = AskText(plugin_, &CPlayerPluginIF::GetExtension, kTextCapacity);
    fileType_ = {nameText_.c_str(), extText_.c_str()};
}

CMusicDataPlugin::~CMusicDataPlugin()
{
    if (ownsInstance_) {
        plugin_->ReleaseReadBuffer();
        registry_->ReleaseForSource(plugin_);
    }
}

const MusicFileType* CMusicDataPlugin::GetFileType()
{
    return &fileType_;
}

int32_t CMusicDataPlugin::Open(const MusicOpenParams* params)
{
    // The cursor and range end are cleared before any check, so after a failed Open ReadNext
    // reports end of range.
    cursor_ = 0;
    rangeEnd_ = 0;
    if (params == nullptr) {
        return kResultBadArgument;
    }
    if (plugin_ == nullptr) {
        return kResultBroken;
    }
    return OpenFile(*params);
}

int32_t CMusicDataPlugin::OpenFile(const MusicOpenParams& params)
{
    plugin_->ReleaseReadBuffer();
    // Output mode 1 is set before every open, and its result is not checked.
    SetDsdMode(1);
    if (const int32_t result = plugin_->OpenFile(params.path.c_str()); result != PPI_OK) {
        return MapResult(result);
    }
    info_.sourceType = kSourcePlugin;
    // Two zero bytes beyond the size the plug-in is told always end the tag text, whatever its
    // encoding.
    std::vector<uint8_t> title(kTagBytes + 2, 0);
    std::vector<uint8_t> artist(kTagBytes + 2, 0);
    int32_t titleEncoding = 0;
    int32_t artistEncoding = 0;
    if (const int32_t result = plugin_->GetTitleArtist(title.data(), kTagBytes, &titleEncoding, artist.data(), kTagBytes, &artistEncoding);
        result != PPI_OK) {
        return MapResult(result);
    }
    // One character is held back so the extension stays zero-terminated.
    std::vector<char16_t> extension(kTextCapacity, 0);
    if (const int32_t result = plugin_->GetExtension(extension.data(), kTextCapacity - 1); result != PPI_OK) {
        return MapResult(result);
    }
    info_.formatName = extension.data();
    PpiWaveFormat format{};
    if (const int32_t result = plugin_->GetFormat(&format); result != PPI_OK) {
        return MapResult(result);
    }
    // The fields are listed in WAVEFORMATEX order, so each plug-in field lands in its namesake.
    info_.format = {format.wFormatTag, format.nChannels, format.nSamplesPerSec, format.nAvgBytesPerSec,
                    format.nBlockAlign, format.wBitsPerSample, format.cbSize};
    int dsd = 0;
    // A failed DSD query counts as not DSD.
    info_.isDsd = IsDsd(&dsd) == kResultOk && dsd != 0;
    uint64_t totalFrames = 0;
    if (const int32_t result = plugin_->GetTotalFrames(&totalFrames); result != PPI_OK) {
        return MapResult(result);
    }
    if (const int32_t result = plugin_->GetTotalBytes(&info_.dataBytes); result != PPI_OK) {
        return MapResult(result);
    }
    info_.title = DecodeTagText(title, titleEncoding);
    info_.artist = DecodeTagText(artist, artistEncoding);
    info_.format.nAvgBytesPerSec = std::max<uint32_t>(info_.format.nAvgBytesPerSec, 1);
    // Without a rate or a frame size nothing can be positioned or read.
    if (info_.format.nSamplesPerSec == 0 || info_.format.nBlockAlign == 0) {
        return kResultBroken;
    }
    const uint64_t rate = info_.format.nSamplesPerSec;
    // Rounds up: 88200 frames at 44100 Hz give 150 frame75s, and 88201 give 151.
    const uint64_t lengthFrames = (totalFrames * kFramesPerSecond + rate - 1) / rate;
    if (lengthFrames > UINT32_MAX) {
        return kResultBroken;
    }
    info_.lengthFrames = static_cast<uint32_t>(lengthFrames);
    info_.startFrame = 0;
    // A zero length still gives endFrame 0 rather than wrapping.
    info_.endFrame = std::max<uint32_t>(info_.lengthFrames, 1) - 1;
    // granule_ is set only by a successful open; while it is 0 ReadNext returns kResultOutOfOrder.
    granule_ = kAllocationGranularity;
    return kResultOk;
}

int32_t CMusicDataPlugin::GetTrackCount(int* count)
{
    if (count == nullptr) {
        return kResultBadArgument;
    }
    *count = 1;
    return kResultOk;
}

int32_t CMusicDataPlugin::GetTrackInfo(int index, MusicTrackInfo* out)
{
    if (index != 0 || out == nullptr) {
        return kResultBadArgument;
    }
    CopyTrackFields(info_, *out);
    return kResultOk;
}

// Asked anew on every call; a failed query or a value of zero or less gives 1.
uint64_t CMusicDataPlugin::Granularity()
{
    int32_t g = 0;
    if (plugin_->GetFrameGranularity(&g) != PPI_OK || g <= 0) {
        return 1;
    }
    return static_cast<uint64_t>(g);
}

int32_t CMusicDataPlugin::SetRange(uint32_t firstFrame, uint32_t lastFrame, uint32_t offsetFrames)
{
    if (plugin_ == nullptr || info_.format.nSamplesPerSec == 0) {
        return kResultOutOfOrder;
    }
    // If the total cannot be read it counts as 0, so the range is empty.
    const uint64_t g = Granularity();
    uint64_t total = 0;
    if (plugin_->GetTotalFrames(&total) != PPI_OK) {
        total = 0;
    }
    const uint32_t rate = info_.format.nSamplesPerSec;
    // The range ends after its last 1/75 s, as with the other sources.
    rangeEnd_ = std::min(FrameToSample(uint64_t{lastFrame} + 1, rate), total);
    const uint64_t start = FrameToSample(uint64_t{firstFrame} + offsetFrames, rate);
    // The start is aligned down to g. A start at or past the end becomes the end rounded up to g,
    // which is never below rangeEnd_. With g = 1152, start 5000 gives 4608, and start 12000 with
    // end 10000 gives 10368.
    cursor_ = start < rangeEnd_ ? start / g * g : (rangeEnd_ + g - 1) / g * g;
    // An empty range is not passed to the plug-in.
    if (cursor_ >= rangeEnd_) {
        return kResultOk;
    }
    // The plug-in takes an inclusive last frame, hence rangeEnd_ - 1.
    return MapResult(plugin_->SetRange(cursor_, rangeEnd_ - 1));
}

int32_t CMusicDataPlugin::ReadNext(void** block, uint32_t* bytes)
{
    if (block == nullptr || bytes == nullptr) {
        return kResultBadArgument;
    }
    *block = nullptr;
    *bytes = 0;
    if (plugin_ == nullptr || info_.format.nBlockAlign == 0 || granule_ == 0) {
        return kResultOutOfOrder;
    }
    const uint64_t g = Granularity();
    // Chunk size: the bytes per second are rounded down to whole granules (at least one), then
    // turned into frames rounded down to g (at least g). At 176400 bytes/s, a granule of 65536,
    // block align 4 and g = 1152, this is 131072 bytes, 32768 frames and then 32256 frames.
    const uint64_t units = std::max<uint64_t>(info_.format.nAvgBytesPerSec / granule_, 1);
    const uint64_t chunkFrames = std::max<uint64_t>(units * granule_ / info_.format.nBlockAlign / g * g, g);
    if (cursor_ >= rangeEnd_) {
        return kResultEndOfRange;
    }
    const uint64_t last = std::min(cursor_ + chunkFrames, rangeEnd_) - 1;
    void* data = nullptr;
    uint32_t delivered = 0;
    // The plug-in's range is narrowed to this chunk before each read.
    int32_t result = plugin_->SetRange(cursor_, last);
    if (result == PPI_OK) {
        result = plugin_->Read(&data, &delivered);
    }
    // Damaged data comes with the block the decoder made of it, which starts at the damage.
    const bool damaged = result == PPI_DAMAGED;
    if (result != PPI_OK && !damaged) {
        return MapResult(result);
    }
    // An empty delivery ends the range even when damage was reported.
    if (delivered == 0) {
        plugin_->ReleaseReadBuffer();
        return kResultEndOfRange;
    }
    if (damaged) {
        // Records the start of the damaged chunk in the plug-in's frames.
        damagedFrame_ = cursor_;
    }
    // Bytes beyond the range end are dropped: with 100 frames left and block align 4, at most 400
    // bytes are copied.
    const uint64_t limit = (rangeEnd_ - cursor_) * info_.format.nBlockAlign;
    const uint32_t useful = static_cast<uint32_t>(std::min<uint64_t>(delivered, limit));
    void* copy = AllocBuffer(useful);
    if (copy != nullptr) {
        std::memcpy(copy, data, useful);
        // The cursor advances by whole frames only.
        cursor_ += useful / info_.format.nBlockAlign;
    }
    // The plug-in's buffer is released either way; after kResultNoMemory the cursor has not moved,
    // so the next call asks for the same chunk.
    plugin_->ReleaseReadBuffer();
    if (copy == nullptr) {
        return kResultNoMemory;
    }
    *block = copy;
    *bytes = useful;
    return damaged ? kResultDamaged : kResultOk;
}

// The answer is written out even when the query fails, as 0 unless the plug-in set it.
int32_t CMusicDataPlugin::IsDsd(int* out)
{
    if (out == nullptr || plugin_ == nullptr) {
        return kResultBadArgument;
    }
    int32_t answer = 0;
    const int32_t result = plugin_->IsDsd(&answer);
    *out = answer;
    return MapResult(result);
}

int32_t CMusicDataPlugin::SetDsdMode(int mode)
{
    return plugin_ == nullptr ? kResultBroken : MapResult(plugin_->SetOutputMode(mode));
}

// Reports the plug-in's multi-instance flag.
int32_t CMusicDataPlugin::CanPrepareAhead(int* out)
{
    if (out == nullptr || plugin_ == nullptr) {
        return kResultBadArgument;
    }
    int32_t answer = 0;
    const int32_t result = plugin_->IsMultiInstance(&answer);
    *out = answer;
    return MapResult(result);
}

} // namespace sonavel
