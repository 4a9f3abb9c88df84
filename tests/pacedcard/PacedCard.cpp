#include "tests/pacedcard/PacedCard.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace sonavel::test {

namespace {

// What outlives one open of a card: when it first started, and whether it is gone. A DAC, once
// unplugged, stays gone for the rest of the process, so later opens fail too. Cards are told apart
// by the files they write.
struct CardLife {
    std::optional<std::chrono::steady_clock::time_point> firstStart;
    bool vanished = false;
};

std::mutex livesMutex;
std::map<std::string, CardLife> lives;

CardLife& LifeOf(const PacedCardSettings& settings)
{
    return lives[settings.recordPath + "\n" + settings.logPath];
}

constexpr unsigned int kMinPeriodBytes = 256;
constexpr unsigned int kMaxPeriodBytes = 1 << 20;
constexpr unsigned int kMaxBufferBytes = 8 << 20;
// Above this rate only DSD formats are taken, as USB DACs do.
constexpr unsigned int kMaxPcmRate = 768000;

} // namespace

PacedCard::PacedCard(PacedCardSettings settings) : settings_(std::move(settings))
{
}

PacedCard::~PacedCard()
{
    if (timerFd_ >= 0) {
        close(timerFd_);
    }
    if (record_ != nullptr) {
        std::fclose(record_);
    }
    if (log_ != nullptr) {
        std::fclose(log_);
    }
}

int PacedCard::Create(const char* name, snd_pcm_stream_t stream, int mode, snd_pcm_t** pcm)
{
    if (stream != SND_PCM_STREAM_PLAYBACK) {
        return -EINVAL;
    }
    {
        std::lock_guard lock(livesMutex);
        if (LifeOf(settings_).vanished) {
            return -ENODEV;
        }
    }
    if (!settings_.busyFile.empty() && access(settings_.busyFile.c_str(), F_OK) == 0) {
        return -EBUSY;
    }
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ < 0) {
        return -errno;
    }
    if (!settings_.recordPath.empty() &&
        (record_ = std::fopen(settings_.recordPath.c_str(), "ab")) == nullptr) {
        return -errno;
    }
    if (!settings_.logPath.empty() && (log_ = std::fopen(settings_.logPath.c_str(), "a")) == nullptr) {
        return -errno;
    }
    callbacks_.start = OnStart;
    callbacks_.stop = OnStop;
    callbacks_.pointer = OnPointer;
    callbacks_.transfer = OnTransfer;
    callbacks_.close = OnClose;
    callbacks_.hw_params = OnHwParams;
    callbacks_.sw_params = OnSwParams;
    callbacks_.prepare = OnPrepare;
    callbacks_.drain = OnDrain;
    if (settings_.canPause) {
        callbacks_.pause = OnPause;
    }
    callbacks_.poll_revents = OnPollRevents;
    io_.version = SND_PCM_IOPLUG_VERSION;
    io_.name = "Sonavel paced test card";
    io_.callback = &callbacks_;
    io_.private_data = this;
    io_.poll_fd = timerFd_;
    io_.poll_events = POLLIN;
    io_.mmap_rw = 0;
    if (const int error = snd_pcm_ioplug_create(&io_, name, stream, mode); error < 0) {
        return error;
    }
    if (const int error = SetConstraints(); error < 0) {
        snd_pcm_ioplug_delete(&io_);
        return error;
    }
    *pcm = io_.pcm;
    return 0;
}

int PacedCard::SetConstraints()
{
    const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    std::vector<unsigned int> formats(settings_.formats.begin(), settings_.formats.end());
    int error = snd_pcm_ioplug_set_param_list(&io_, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    if (error >= 0) {
        error = snd_pcm_ioplug_set_param_list(
            &io_, SND_PCM_IOPLUG_HW_FORMAT, static_cast<unsigned int>(formats.size()), formats.data());
    }
    if (error >= 0) {
        error = snd_pcm_ioplug_set_param_minmax(
            &io_, SND_PCM_IOPLUG_HW_CHANNELS, settings_.channels, settings_.channels);
    }
    if (error >= 0) {
        error = snd_pcm_ioplug_set_param_list(&io_, SND_PCM_IOPLUG_HW_RATE,
            static_cast<unsigned int>(settings_.rates.size()), settings_.rates.data());
    }
    if (error >= 0) {
        error = snd_pcm_ioplug_set_param_minmax(
            &io_, SND_PCM_IOPLUG_HW_PERIOD_BYTES, kMinPeriodBytes, kMaxPeriodBytes);
    }
    if (error >= 0) {
        error = snd_pcm_ioplug_set_param_minmax(&io_, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
    }
    if (error >= 0) {
        error = snd_pcm_ioplug_set_param_minmax(
            &io_, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 2 * kMinPeriodBytes, kMaxBufferBytes);
    }
    return error;
}

int PacedCard::OnHwParams(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t*)
{
    PacedCard& card = Of(io);
    const bool dsd = io->format == SND_PCM_FORMAT_DSD_U8 || io->format == SND_PCM_FORMAT_DSD_U16_LE ||
        io->format == SND_PCM_FORMAT_DSD_U16_BE || io->format == SND_PCM_FORMAT_DSD_U32_LE ||
        io->format == SND_PCM_FORMAT_DSD_U32_BE;
    if (!dsd && io->rate > kMaxPcmRate) {
        card.Log("refused format=%s rate=%u\n", snd_pcm_format_name(io->format), io->rate);
        return -EINVAL;
    }
    card.frameBytes_ = static_cast<size_t>(snd_pcm_format_physical_width(io->format)) / 8 * io->channels;
    card.bufferFrames_ = io->buffer_size;
    card.ring_.assign(card.bufferFrames_ * card.frameBytes_, 0);
    card.Log("hw format=%s rate=%u channels=%u period=%lu buffer=%lu\n", snd_pcm_format_name(io->format),
        io->rate, io->channels, io->period_size, io->buffer_size);
    return 0;
}

int PacedCard::OnSwParams(snd_pcm_ioplug_t* io, snd_pcm_sw_params_t* params)
{
    snd_pcm_uframes_t availMin = 0;
    if (snd_pcm_sw_params_get_avail_min(params, &availMin) == 0) {
        Of(io).availMin_ = availMin;
    }
    return 0;
}

int PacedCard::OnPrepare(snd_pcm_ioplug_t* io)
{
    PacedCard& card = Of(io);
    card.running_ = false;
    card.written_ = 0;
    card.recorded_ = 0;
    // An empty ring is writable at once.
    card.ArmTimer(Wake::Now);
    return 0;
}

int PacedCard::OnStart(snd_pcm_ioplug_t* io)
{
    PacedCard& card = Of(io);
    card.startTime_ = Clock::now();
    {
        std::lock_guard lock(livesMutex);
        CardLife& life = LifeOf(card.settings_);
        if (!life.firstStart) {
            life.firstStart = card.startTime_;
        }
    }
    card.running_ = true;
    card.ArmForRoom();
    return 0;
}

int PacedCard::OnStop(snd_pcm_ioplug_t* io)
{
    PacedCard& card = Of(io);
    // What the clock has not reached yet is thrown away unheard.
    if (card.running_) {
        card.RecordUpTo(card.ClockFrames());
        card.LogHalt("stop");
    }
    card.running_ = false;
    card.ArmTimer(Wake::Never);
    return 0;
}

int PacedCard::OnPause(snd_pcm_ioplug_t* io, int enable)
{
    PacedCard& card = Of(io);
    if (enable != 0) {
        card.RecordUpTo(card.ClockFrames());
        card.running_ = false;
        card.ArmTimer(Wake::Never);
        card.LogHalt("pause");
        return 0;
    }
    // The clock goes on from the frame it halted at.
    const double rate = io->rate * card.settings_.speed;
    card.startTime_ = Clock::now() -
        std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(card.recorded_) / rate));
    card.running_ = true;
    card.ArmForRoom();
    return 0;
}

int PacedCard::OnDrain(snd_pcm_ioplug_t* io)
{
    PacedCard& card = Of(io);
    if (!card.running_ && card.written_ > 0 && io->state == SND_PCM_STATE_PREPARED) {
        OnStart(io);
    }
    while (card.running_ && card.ClockFrames() < card.written_ && !card.CheckVanished()) {
        const double rate = io->rate * card.settings_.speed;
        const auto left = static_cast<double>(card.written_ - card.ClockFrames()) / rate;
        usleep(static_cast<useconds_t>(std::clamp(left, 0.0, 0.01) * 1e6) + 100);
    }
    card.RecordUpTo(card.written_);
    return 0;
}

uint64_t PacedCard::ClockFrames() const
{
    if (!running_) {
        return 0;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - startTime_).count();
    return static_cast<uint64_t>(seconds * io_.rate * settings_.speed);
}

bool PacedCard::CheckVanished()
{
    if (!settings_.vanishAfterSeconds) {
        return false;
    }
    bool gone = false;
    {
        std::lock_guard lock(livesMutex);
        CardLife& life = LifeOf(settings_);
        if (!life.vanished && life.firstStart &&
            Clock::now() - *life.firstStart >= std::chrono::duration<double>(*settings_.vanishAfterSeconds)) {
            life.vanished = true;
            Log("vanished\n");
        }
        gone = life.vanished;
    }
    if (gone) {
        snd_pcm_ioplug_set_state(&io_, SND_PCM_STATE_DISCONNECTED);
    }
    return gone;
}

snd_pcm_sframes_t PacedCard::OnPointer(snd_pcm_ioplug_t* io)
{
    PacedCard& card = Of(io);
    if (card.CheckVanished()) {
        // The state already says disconnected; the position stays where the card left it.
        return static_cast<snd_pcm_sframes_t>(card.recorded_ % card.bufferFrames_);
    }
    if (!card.running_) {
        return static_cast<snd_pcm_sframes_t>(card.recorded_ % card.bufferFrames_);
    }
    const uint64_t clock = card.ClockFrames();
    if (clock >= card.written_ && io->state == SND_PCM_STATE_DRAINING) {
        // Drained: ALSA ends the drain on an error from here, whatever the ring position says.
        card.RecordUpTo(card.written_);
        return -EPIPE;
    }
    if (clock >= card.written_) {
        card.RecordUpTo(card.written_);
        card.Log("underrun at frame %llu\n", static_cast<unsigned long long>(card.written_));
        card.running_ = false;
        card.ArmTimer(Wake::Never);
        return -EPIPE;
    }
    card.RecordUpTo(clock);
    return static_cast<snd_pcm_sframes_t>(card.recorded_ % card.bufferFrames_);
}

snd_pcm_sframes_t PacedCard::OnTransfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
    snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    PacedCard& card = Of(io);
    if (card.CheckVanished()) {
        return -ENODEV;
    }
    const auto* source =
        static_cast<const uint8_t*>(areas[0].addr) + (areas[0].first + offset * areas[0].step) / 8;
    // Without a recording the frames are only counted, as a card's DMA takes them without the CPU.
    for (snd_pcm_uframes_t done = 0; card.record_ != nullptr && done < size;) {
        const size_t at = (card.written_ + done) % card.bufferFrames_;
        const size_t run = std::min<size_t>(size - done, card.bufferFrames_ - at);
        std::memcpy(card.ring_.data() + at * card.frameBytes_, source + done * card.frameBytes_,
            run * card.frameBytes_);
        done += run;
    }
    card.written_ += size;
    card.ArmForRoom();
    return static_cast<snd_pcm_sframes_t>(size);
}

void PacedCard::RecordUpTo(uint64_t frames)
{
    frames = std::min(frames, written_);
    while (recorded_ < frames) {
        const size_t at = recorded_ % bufferFrames_;
        const size_t run = std::min<uint64_t>(frames - recorded_, bufferFrames_ - at);
        if (record_ != nullptr) {
            std::fwrite(ring_.data() + at * frameBytes_, frameBytes_, run, record_);
        }
        recorded_ += run;
    }
    if (record_ != nullptr) {
        std::fflush(record_);
    }
}

int PacedCard::OnPollRevents(
    snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
    PacedCard& card = Of(io);
    uint64_t expirations = 0;
    if (nfds > 0 && (pfd[0].revents & POLLIN) != 0) {
        [[maybe_unused]] const ssize_t got = read(card.timerFd_, &expirations, sizeof expirations);
    }
    if (card.CheckVanished()) {
        *revents = POLLERR;
        return 0;
    }
    // Writable while the room the writer waits for is free, or any room before the start; the
    // timer only says when to look again, and stays due while the card is writable.
    *revents = card.ArmForRoom() ? POLLOUT : 0;
    return 0;
}

uint64_t PacedCard::Room() const
{
    const uint64_t played = std::min(ClockFrames(), written_);
    return bufferFrames_ - std::min<uint64_t>(written_ - played, bufferFrames_);
}

uint64_t PacedCard::WakeRoom() const
{
    if (!running_) {
        return 1;
    }
    return std::min<uint64_t>(std::max(io_.period_size, availMin_), bufferFrames_);
}

int PacedCard::OnClose(snd_pcm_ioplug_t* io)
{
    delete &Of(io);
    return 0;
}

void PacedCard::ArmTimer(Wake wake)
{
    itimerspec timing{};
    if (wake == Wake::Now) {
        timing.it_value.tv_nsec = 1;
    }
    timerfd_settime(timerFd_, 0, &timing, nullptr);
}

bool PacedCard::ArmForRoom()
{
    if (Room() >= WakeRoom()) {
        ArmTimer(Wake::Now);
        return true;
    }
    if (!running_ || io_.period_size == 0) {
        // A full ring before the start: the writer blocks no more, the start follows.
        ArmTimer(Wake::Never);
        return false;
    }
    // The clock frame at which the room is free, rounded up to the period boundary at which the
    // card's interrupt would see it.
    const uint64_t needed = written_ + WakeRoom() - bufferFrames_;
    const uint64_t boundary = (needed + io_.period_size - 1) / io_.period_size * io_.period_size;
    const auto due = startTime_ +
        std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(boundary) / (io_.rate * settings_.speed)));
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
    itimerspec timing{};
    timing.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    timing.it_value.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    // The steady clock is the monotonic clock the timer counts on.
    timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &timing, nullptr);
    return false;
}

void PacedCard::LogHalt(const char* what)
{
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    // Where the recording stood, across every stream it holds.
    const long bytes = record_ != nullptr ? std::ftell(record_) : -1;
    Log("%s frame=%llu bytes=%ld time=%lld\n", what, static_cast<unsigned long long>(recorded_), bytes,
        static_cast<long long>(now.count()));
}

void PacedCard::Log(const char* format, ...)
{
    if (log_ == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(log_, format, args);
    va_end(args);
    std::fflush(log_);
}

} // namespace sonavel::test
