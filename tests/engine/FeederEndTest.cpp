// The renderer fed by the test, which plays the loader: the last block arrives just as the feeder
// finds the container empty, and six channels run dry again and again.
#include "engine/ChunkQueue.h"
#include "engine/DecodedDataQueue.h"
#include "engine/PlayerMessages.h"
#include "engine/WaveDataPlay.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/engine/ScriptedSlot.h"
#include "tests/engine/StreamOracle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace sonavel {
namespace {

constexpr uint32_t kRate = 44100;

WAVEFORMATEX Pcm16(uint16_t channels)
{
    WAVEFORMATEX format{};
    format.wFormatTag = 1;
    format.nChannels = channels;
    format.nSamplesPerSec = kRate;
    format.nBlockAlign = static_cast<uint16_t>(2 * channels);
    format.nAvgBytesPerSec = kRate * format.nBlockAlign;
    format.wBitsPerSample = 16;
    return format;
}

// A container whose loader, after some data was taken, delivers the last block and completes the
// slot at the first pop that finds it empty: between the feeder's pop and its look at the state.
class LateLastBlock final : public CDecodedDataQueue {
public:
    LateLastBlock(std::vector<uint8_t> last, uint32_t blockAlign)
        : last_(std::move(last)), blockAlign_(blockAlign)
    {
    }
    void SetLoaderEnd(std::function<void()> complete) { complete_ = std::move(complete); }
    int Pop(void* target, uint32_t frames) override
    {
        const int popped = CDecodedDataQueue::Pop(target, frames);
        if (popped > 0) {
            taken_ = true;
        } else if (taken_ && !last_.empty()) {
            Push(last_.data(), static_cast<uint32_t>(last_.size() / blockAlign_));
            last_.clear();
            complete_();
        }
        return popped;
    }

private:
    std::vector<uint8_t> last_;
    const uint32_t blockAlign_;
    std::function<void()> complete_;
    bool taken_ = false;
};

class ScriptedOutput {
public:
    ScriptedOutput(uint16_t channels, int bufferSize, double speed) : output_(Setup(channels, bufferSize, speed))
    {
        OutputSettings values;
        values.deviceName = u"File Writer";
        settings_->Set(values);
    }
    static test::FileWriterSetup Setup(uint16_t channels, int bufferSize, double speed)
    {
        test::FileWriterSetup setup = test::AtSpeed(speed);
        setup.channels = channels;
        setup.bufferSize = bufferSize;
        return setup;
    }
    const test::FileWriterOutput& Output() const { return output_; }
    std::shared_ptr<OutputSettingsStore> Settings() const { return settings_; }

private:
    test::FileWriterOutput output_;
    std::shared_ptr<OutputSettingsStore> settings_ = std::make_shared<OutputSettingsStore>();
};

void Start(CWaveDataPlay& renderer, const test::ScriptedSlot& slot)
{
    const WAVEFORMATEX& format = slot.Format();
    renderer.SetSlotFormat(format.nChannels, format.nBlockAlign, true, 0, kRate, false);
    MusicTrackInfo entry;
    ASSERT_EQ(renderer.StartOutput(entry, 16, false, kRate), CWaveDataPlay::kOutputStarting);
    ASSERT_EQ(renderer.StartPlaying(), 0);
}

TEST(FeederEndTest, TheLastBlockThatArrivesAsTheFeederLooksIsPlayed)
{
    ScriptedOutput output(2, 512, 1);
    const auto first = test::TrackBytes(4410 * 4, 1);
    const auto last = test::TrackBytes(1000 * 4, 2);
    auto container = std::make_shared<LateLastBlock>(last, 4);
    test::ScriptedSlot slot(Pcm16(2), false, container);
    container->SetLoaderEnd([&slot] { slot.Complete(); });
    slot.Deliver(first);
    CWaveDataPlay renderer(output.Output().Wrapper(), output.Settings(), slot, slot);
    slot.Attach(renderer);
    Start(renderer, slot);
    ASSERT_TRUE(slot.WaitForTrackEnd());
    renderer.StopOutput(OutputStop::Close);

    auto expected = test::ExpectedWords(first, 16);
    const auto tail = test::ExpectedWords(last, 16);
    expected.insert(expected.end(), tail.begin(), tail.end());
    test::ExpectOneStreamHolds(output.Output(), expected, 2);
}

TEST(FeederEndTest, SixChannelsStayAlignedThroughUnderruns)
{
    // Halves of 500 frames do not divide the feeder's chunks, so a half often begins with the
    // rest of a chunk and finds the queues empty after it.
    constexpr uint16_t kChannels = 6;
    ScriptedOutput output(kChannels, 500, 4);
    test::ScriptedSlot slot(Pcm16(kChannels), false, std::make_shared<CDecodedDataQueue>());
    const size_t frameBytes = 2 * kChannels;
    const auto samples = test::TrackBytes(size_t{kRate} * 2 * frameBytes, 3);
    const auto piece = [&](size_t from, size_t frames) {
        const auto begin = samples.begin() + static_cast<std::ptrdiff_t>(from * frameBytes);
        return std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(frames * frameBytes));
    };
    const size_t pieces[] = {12000, 7321, 20480, 9000, 15555, 3001};
    size_t at = pieces[0];
    slot.Deliver(piece(0, pieces[0]));
    CWaveDataPlay renderer(output.Output().Wrapper(), output.Settings(), slot, slot);
    slot.Attach(renderer);
    Start(renderer, slot);
    for (size_t next = 1; next < std::size(pieces); ++next) {
        const uint64_t underruns = renderer.Underruns();
        ASSERT_TRUE(test::Eventually([&] { return renderer.Underruns() > underruns; }));
        slot.Deliver(piece(at, pieces[next]));
        at += pieces[next];
    }
    slot.Deliver(piece(at, kRate * 2 - at));
    slot.Complete();
    ASSERT_TRUE(slot.WaitForTrackEnd());
    renderer.StopOutput(OutputStop::Close);
    const auto played = test::SoundingWords(test::ReadWrittenStream(output.Output().LastOutput()));
    const auto expected = test::ExpectedWords(samples, 16);
    EXPECT_EQ(played.size(), expected.size());
    const auto mismatch = std::mismatch(played.begin(), played.end(), expected.begin(), expected.end());
    EXPECT_TRUE(mismatch.first == played.end()) << "first difference at word " << (mismatch.first - played.begin());
}

TEST(FeederEndTest, AFeederWaitingForDataTakesItAsItArrives)
{
    // The output runs dry again and again; each time the feeder sleeps until the next piece comes,
    // which must wake it: its wait's own bound is a second. A piece fills a chunk of words at least,
    // so that some of it goes out at once.
    constexpr size_t kPieceBytes = size_t{kChunkWords} * 4;
    ScriptedOutput output(2, 512, 1);
    test::ScriptedSlot slot(Pcm16(2), false, std::make_shared<CDecodedDataQueue>());
    const auto samples = test::TrackBytes(kPieceBytes * 4, 4);
    const auto piece = [&](size_t index) {
        const auto begin = samples.begin() + static_cast<std::ptrdiff_t>(index * kPieceBytes);
        return std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(kPieceBytes));
    };
    slot.Deliver(piece(0));
    CWaveDataPlay renderer(output.Output().Wrapper(), output.Settings(), slot, slot);
    slot.Attach(renderer);
    Start(renderer, slot);
    for (size_t next = 1; next < 4; ++next) {
        SCOPED_TRACE("piece " + std::to_string(next));
        const uint64_t underruns = renderer.Underruns();
        ASSERT_TRUE(test::Eventually([&] { return renderer.Underruns() > underruns; }));
        const uint64_t delivered = renderer.DeliveredSamples();
        const auto start = std::chrono::steady_clock::now();
        slot.Deliver(piece(next));
        ASSERT_TRUE(test::Eventually([&] { return renderer.DeliveredSamples() > delivered; }));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    }
    slot.Complete();
    ASSERT_TRUE(slot.WaitForTrackEnd());
    renderer.StopOutput(OutputStop::Close);
    EXPECT_EQ(test::SoundingWords(output.Output()), test::ExpectedWords(samples, 16));
}

} // namespace
} // namespace sonavel
