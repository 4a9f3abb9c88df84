// The renderer fed by the test: the loader's last block arrives, and the slot turns complete,
// just after the feeder found the container empty and before it looks at the slot's state.
#include "engine/DecodedDataQueue.h"
#include "engine/PlayerMessages.h"
#include "engine/WaveDataPlay.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/engine/StreamOracle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sonavel {
namespace {

constexpr uint32_t kRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr uint32_t kBlockAlign = 2 * kChannels;

// A loading slot whose loader is the test: after the first block has been taken, the next pop
// that finds the container empty is where the loader delivers the last block and completes.
class LateLastBlock final : public ITrackSlotSource, public IRendererEvents {
public:
    LateLastBlock(std::vector<uint8_t> first, std::vector<uint8_t> last) : first_(std::move(first)), last_(std::move(last))
    {
        format_.wFormatTag = 1;
        format_.nChannels = kChannels;
        format_.nSamplesPerSec = kRate;
        format_.nBlockAlign = kBlockAlign;
        format_.nAvgBytesPerSec = kRate * kBlockAlign;
        format_.wBitsPerSample = 16;
        decoded_->InitStorage(kBlockAlign, kRate);
        decoded_->Push(first_.data(), static_cast<uint32_t>(first_.size() / kBlockAlign));
    }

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
        explicit Container(LateLastBlock& owner) : owner_(owner) { }
        int Pop(void* target, uint32_t frames) override
        {
            const int popped = CDecodedDataQueue::Pop(target, frames);
            if (popped > 0) {
                firstTaken_ = true;
            } else if (firstTaken_ && !lastGiven_) {
                lastGiven_ = true;
                Push(owner_.last_.data(), static_cast<uint32_t>(owner_.last_.size() / kBlockAlign));
                owner_.state_ = kSlotComplete;
            }
            return popped;
        }

    private:
        LateLastBlock& owner_;
        bool firstTaken_ = false;
        bool lastGiven_ = false;
    };

    WAVEFORMATEX format_{};
    std::vector<uint8_t> first_;
    std::vector<uint8_t> last_;
    std::shared_ptr<IDecodedData> decoded_ = std::make_shared<Container>(*this);
    std::atomic<int32_t> state_{kSlotLoading};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool trackEnded_ = false;
};

TEST(FeederEndTest, TheLastBlockThatArrivesAsTheFeederLooksIsPlayed)
{
    test::FileWriterOutput output(test::AtSpeed(1));
    auto settings = std::make_shared<OutputSettingsStore>();
    OutputSettings values;
    values.deviceName = u"File Writer";
    settings->Set(values);
    const auto first = test::TrackBytes(4410 * kBlockAlign, 1);
    const auto last = test::TrackBytes(1000 * kBlockAlign, 2);
    LateLastBlock track(first, last);
    CWaveDataPlay renderer(output.Wrapper(), settings, track, track);
    renderer.SetSlotFormat(kChannels, kBlockAlign, true, false, kRate, false);
    MusicTrackInfo entry;
    ASSERT_EQ(renderer.StartOutput(entry, 16, false, kRate), 0);
    ASSERT_TRUE(track.WaitForTrackEnd());
    renderer.StopOutput(false);

    auto expected = test::ExpectedWords(first, 16);
    const auto tail = test::ExpectedWords(last, 16);
    expected.insert(expected.end(), tail.begin(), tail.end());
    test::ExpectOneStreamHolds(output, expected, kChannels);
}

} // namespace
} // namespace sonavel
