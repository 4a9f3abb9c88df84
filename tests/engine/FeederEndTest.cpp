// The renderer fed by the test, which plays the loader: the last block arrives just as the feeder
// finds the container empty, and six channels run dry again and again.
#include "engine/DecodedDataQueue.h"
#include "engine/PlayerMessages.h"
#include "engine/WaveDataPlay.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/engine/StreamOracle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sonavel {
namespace {

constexpr uint32_t kRate = 44100;

// One 16-bit PCM track in slot 0 whose loader is the test. With a last block set aside, the first
// pop that finds the container empty after some data was taken is where the loader delivers that
// block and completes: between the feeder's pop and its look at the slot's state.
class ScriptedSlot final : public ITrackSlotSource, public IRendererEvents {
public:
    explicit ScriptedSlot(uint16_t channels)
    {
        format_.wFormatTag = 1;
        format_.nChannels = channels;
        format_.nSamplesPerSec = kRate;
        format_.nBlockAlign = static_cast<uint16_t>(2 * channels);
        format_.nAvgBytesPerSec = kRate * format_.nBlockAlign;
        format_.wBitsPerSample = 16;
        decoded_->InitStorage(format_.nBlockAlign, uint64_t{8} * kRate);
    }

    const WAVEFORMATEX& Format() const { return format_; }
    void Deliver(const std::vector<uint8_t>& frames)
    {
        ASSERT_EQ(decoded_->Push(frames.data(), static_cast<uint32_t>(frames.size() / format_.nBlockAlign)), 1);
    }
    void DeliverLateAndComplete(std::vector<uint8_t> frames) { decoded_->late = std::move(frames); }
    void Complete() { state_ = kSlotComplete; }
    bool WaitForTrackEnd()
    {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, std::chrono::seconds(20), [this] { return trackEnded_; });
    }

    int32_t SlotState(int slot) const override { return slot == 0 ? state_.load() : kSlotIdle; }
    void SetSlotIdle(int slot) override
    {
        if (slot == 0) {
            state_ = kSlotIdle;
        }
    }
    bool IsStreaming() const override { return true; }
    bool ReadSlotFormat(int slot, WAVEFORMATEX& format, bool& isDsd) override
    {
        format = format_;
        isDsd = false;
        return slot == 0;
    }
    std::shared_ptr<IDecodedData> Decoded(int slot) override { return slot == 0 ? decoded_ : nullptr; }
    void PostToPlayer(uint32_t message, uintptr_t, intptr_t) override
    {
        if (message == WM_PLAYER_TRACK_END) {
            std::lock_guard lock(mutex_);
            trackEnded_ = true;
            ended_.notify_all();
        }
    }
    void ReportElapsed(uint32_t) override { }
    void ReportError(const std::u16string&) override { ADD_FAILURE() << "the renderer reported an error"; }

private:
    class Container final : public CDecodedDataQueue {
    public:
        explicit Container(ScriptedSlot& owner) : owner_(owner) { }
        int Pop(void* target, uint32_t frames) override
        {
            const int popped = CDecodedDataQueue::Pop(target, frames);
            if (popped > 0) {
                taken_ = true;
            } else if (taken_ && !late.empty()) {
                Push(late.data(), static_cast<uint32_t>(late.size() / owner_.format_.nBlockAlign));
                late.clear();
                owner_.Complete();
            }
            return popped;
        }
        std::vector<uint8_t> late; // set before the output starts; the feeder's thread takes it

    private:
        ScriptedSlot& owner_;
        bool taken_ = false;
    };

    WAVEFORMATEX format_{};
    std::shared_ptr<Container> decoded_ = std::make_shared<Container>(*this);
    std::atomic<int32_t> state_{kSlotLoading};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool trackEnded_ = false;
};

// The renderer reports underruns only as a count: the test looks at it until it moves.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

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

void Start(CWaveDataPlay& renderer, const ScriptedSlot& slot)
{
    const WAVEFORMATEX& format = slot.Format();
    renderer.SetSlotFormat(format.nChannels, format.nBlockAlign, true, 0, kRate, false);
    MusicTrackInfo entry;
    ASSERT_EQ(renderer.StartOutput(entry, 16, false, kRate), 0);
}

TEST(FeederEndTest, TheLastBlockThatArrivesAsTheFeederLooksIsPlayed)
{
    ScriptedOutput output(2, 512, 1);
    ScriptedSlot slot(2);
    const auto first = test::TrackBytes(4410 * 4, 1);
    const auto last = test::TrackBytes(1000 * 4, 2);
    slot.Deliver(first);
    slot.DeliverLateAndComplete(last);
    CWaveDataPlay renderer(output.Output().Wrapper(), output.Settings(), slot, slot);
    Start(renderer, slot);
    ASSERT_TRUE(slot.WaitForTrackEnd());
    renderer.StopOutput(false);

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
    ScriptedSlot slot(kChannels);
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
    Start(renderer, slot);
    for (size_t next = 1; next < std::size(pieces); ++next) {
        const uint64_t underruns = renderer.Underruns();
        ASSERT_TRUE(Eventually([&] { return renderer.Underruns() > underruns; }));
        slot.Deliver(piece(at, pieces[next]));
        at += pieces[next];
    }
    slot.Deliver(piece(at, kRate * 2 - at));
    slot.Complete();
    ASSERT_TRUE(slot.WaitForTrackEnd());
    renderer.StopOutput(false);
    const auto played = test::SoundingWords(test::ReadWrittenStream(output.Output().LastOutput()));
    const auto expected = test::ExpectedWords(samples, 16);
    EXPECT_EQ(played.size(), expected.size());
    const auto mismatch = std::mismatch(played.begin(), played.end(), expected.begin(), expected.end());
    EXPECT_TRUE(mismatch.first == played.end()) << "first difference at word " << (mismatch.first - played.begin());
}

} // namespace
} // namespace sonavel
