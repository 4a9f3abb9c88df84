#pragma once

#include "tests/pacedcard/PacedCardSettings.h"

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace sonavel::test {

// A playback card for tests that keeps time like a USB DAC: a clock at real time (times a speed
// factor) consumes the ring, the writer is woken at the first period boundary at which the room it
// asked for (its wake-up threshold, at least a period) is free, as the kernel wakes a card's writer,
// an empty ring is an underrun, and only what the clock consumed is recorded. It can also disappear
// like an unplugged DAC. It can pause (its clock halts, the ring is kept) unless told it cannot.
class PacedCard {
public:
    explicit PacedCard(PacedCardSettings settings);
    ~PacedCard();
    PacedCard(const PacedCard&) = delete;
    PacedCard& operator=(const PacedCard&) = delete;

    // Registers the card with ALSA; *pcm is the new handle.
    int Create(const char* name, snd_pcm_stream_t stream, int mode, snd_pcm_t** pcm);

private:
    using Clock = std::chrono::steady_clock;

    static PacedCard& Of(snd_pcm_ioplug_t* io) { return *static_cast<PacedCard*>(io->private_data); }
    static int OnHwParams(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t* params);
    static int OnSwParams(snd_pcm_ioplug_t* io, snd_pcm_sw_params_t* params);
    static int OnPrepare(snd_pcm_ioplug_t* io);
    static int OnStart(snd_pcm_ioplug_t* io);
    static int OnStop(snd_pcm_ioplug_t* io);
    static int OnDrain(snd_pcm_ioplug_t* io);
    static int OnPause(snd_pcm_ioplug_t* io, int enable);
    static snd_pcm_sframes_t OnPointer(snd_pcm_ioplug_t* io);
    static snd_pcm_sframes_t OnTransfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
        snd_pcm_uframes_t offset, snd_pcm_uframes_t size);
    static int OnPollRevents(
        snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents);
    static int OnClose(snd_pcm_ioplug_t* io);

    int SetConstraints();
    // Frames the clock has consumed since the start, not limited by what was written.
    uint64_t ClockFrames() const;
    // Records the frames the clock consumed up to `frames` (never more than were written).
    void RecordUpTo(uint64_t frames);
    bool CheckVanished();
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Logs that the clock halted ("pause" or "stop") at the frame recorded last, with the time.
    void LogHalt(const char* what);
    // Frames the writer may write now.
    uint64_t Room() const;
    // The room that makes a running card writable: the writer's threshold, at least a period.
    uint64_t WakeRoom() const;
    enum class Wake { Never, Now };
    // When poll next wakes the writer.
    void ArmTimer(Wake wake);
    // Poll wakes the writer now if it may write, else at the period boundary at which it may;
    // true when it may write now.
    bool ArmForRoom();

    PacedCardSettings settings_;
    snd_pcm_ioplug_t io_{};
    snd_pcm_ioplug_callback_t callbacks_{};
    int timerFd_ = -1;
    std::FILE* record_ = nullptr;
    std::FILE* log_ = nullptr;

    // The stream as configured.
    size_t frameBytes_ = 0;
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t availMin_ = 0;
    std::vector<uint8_t> ring_;
    // Counted from the last prepare.
    uint64_t written_ = 0;
    uint64_t recorded_ = 0;
    bool running_ = false;
    Clock::time_point startTime_{};
};

} // namespace sonavel::test
