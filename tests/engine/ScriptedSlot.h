#pragma once

#include "engine/DecodedData.h"
#include "engine/RendererHost.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sonavel {
class CWaveDataPlay;
}

namespace sonavel::test {

// The playback thread's side of a renderer, played by a test: one track in slot 0 whose frames the
// test hands over when it likes (into `decoded`, made ready for eight seconds), and whose end
// message the test can wait for. The renderer must report no error. Once attached to the renderer,
// it wakes the renderer's feeder as a loader does.
class ScriptedSlot final : public ITrackSlotSource, public IRendererEvents {
public:
    ScriptedSlot(const WAVEFORMATEX& format, bool isDsd, std::shared_ptr<IDecodedData> decoded);

    const WAVEFORMATEX& Format() const { return format_; }
    void Attach(CWaveDataPlay& renderer) { renderer_ = &renderer; }
    void Deliver(const std::vector<uint8_t>& frames);
    void Complete();
    // Waits (at most 20 s) for the track's end on the output.
    bool WaitForTrackEnd();

    int32_t SlotState(int slot) const override { return slot == 0 ? state_.load() : kSlotIdle; }
    void SetSlotIdle(int slot) override;
    void FramesTaken(int) override { }
    bool IsStreaming() const override { return true; }
    bool ReadSlotFormat(int slot, WAVEFORMATEX& format, bool& isDsd) override;
    std::shared_ptr<IDecodedData> Decoded(int slot) override { return slot == 0 ? decoded_ : nullptr; }
    void PostToPlayer(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void WakePlayer() noexcept override;
    void ReportElapsed(uint32_t) override { }
    void ReportError(const std::u16string& text) override;

private:
    void WakeFeeder();

    const WAVEFORMATEX format_;
    const bool isDsd_;
    const std::shared_ptr<IDecodedData> decoded_;
    std::atomic<int32_t> state_{kSlotLoading};
    std::atomic<CWaveDataPlay*> renderer_{nullptr};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool trackEnded_ = false;
};

// The renderer tells some things only as counts: the test looks at them until they move (at most
// 20 s); true when the condition came to hold.
bool Eventually(const std::function<bool()>& condition);

} // namespace sonavel::test
