// A driver module that takes every setting and creates its buffers but never calls back once
// started on its own: the driver that hangs, for the renderer's watchdog. While
// SONAVEL_SILENT_DRIVER_HOLD names a file that does not exist yet, stop does not return either
// (for a minute at most); it makes that name with ".held" added while it holds. A test may turn
// its crank instead (SonavelSilentDriverSwitch): a buffer switch on the test's own thread.
#include "driver-api/AsioDriver.h"
#include "driver-api/AsioDriverModule.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sonavel {
namespace {

constexpr AsioLong kBufferSize = 512;

class SilentDriver final : public IAsioDriver {
public:
    ASIOBool init(void*) override { return ASIOTrue; }
    void getDriverName(char* name) override { std::strcpy(name, "Silent Driver"); }
    AsioLong getDriverVersion() override { return 1; }
    void getErrorMessage(char* string) override { string[0] = '\0'; }
    ASIOError start() override
    {
        std::lock_guard crank(crankMutex);
        running_ = true;
        running = this;
        return ASE_OK;
    }
    ASIOError stop() override
    {
        {
            // No switch runs on a test's thread once stop has returned, as with a callback thread.
            std::lock_guard crank(crankMutex);
            running_ = false;
        }
        const char* hold = std::getenv("SONAVEL_SILENT_DRIVER_HOLD");
        if (hold == nullptr || std::filesystem::exists(hold)) {
            return ASE_OK;
        }
        std::ofstream(std::string(hold) + ".held").put('x');
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!std::filesystem::exists(hold) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ASE_OK;
    }
    ASIOError getChannels(AsioLong* inputs, AsioLong* outputs) override
    {
        *inputs = 0;
        *outputs = 2;
        return ASE_OK;
    }
    ASIOError getLatencies(AsioLong* input, AsioLong* output) override
    {
        *input = *output = kBufferSize;
        return ASE_OK;
    }
    ASIOError getBufferSize(AsioLong* minSize, AsioLong* maxSize, AsioLong* preferred, AsioLong* granularity) override
    {
        *minSize = *maxSize = *preferred = kBufferSize;
        *granularity = 0;
        return ASE_OK;
    }
    ASIOError canSampleRate(ASIOSampleRate) override { return ASE_OK; }
    ASIOError getSampleRate(ASIOSampleRate* rate) override
    {
        *rate = rate_;
        return ASE_OK;
    }
    ASIOError setSampleRate(ASIOSampleRate rate) override
    {
        rate_ = rate;
        return ASE_OK;
    }
    ASIOError getClockSources(ASIOClockSource*, AsioLong* count) override
    {
        *count = 0;
        return ASE_OK;
    }
    ASIOError setClockSource(AsioLong) override { return ASE_OK; }
    ASIOError getSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) override
    {
        *position = cranked_;
        *stamp = 0;
        return ASE_OK;
    }
    ASIOError getChannelInfo(ASIOChannelInfo* info) override
    {
        info->type = 18;
        info->isActive = ASIOTrue;
        return ASE_OK;
    }
    ASIOError createBuffers(
        ASIOBufferInfo* infos, AsioLong channels, AsioLong size, const ASIOCallbacks* callbacks) override
    {
        std::lock_guard crank(crankMutex);
        callbacks_ = callbacks;
        cranked_ = 0;
        halves_.assign(static_cast<size_t>(channels) * 2, std::vector<uint8_t>(static_cast<size_t>(size) * 4));
        for (AsioLong channel = 0; channel < channels; ++channel) {
            infos[channel].buffers[0] = halves_[channel * 2].data();
            infos[channel].buffers[1] = halves_[channel * 2 + 1].data();
        }
        return ASE_OK;
    }
    ASIOError disposeBuffers() override
    {
        std::lock_guard crank(crankMutex);
        callbacks_ = nullptr;
        halves_.clear();
        return ASE_OK;
    }
    ASIOError controlPanel() override { return ASE_OK; }
    ASIOError future(AsioLong, void*) override { return ASE_NotPresent; }
    ASIOError outputReady() override { return ASE_NotPresent; }

    // The test thread makes the switches; the engine starts and stops the stream meanwhile on its
    // own threads, as it would with a driver's callback thread.
    static bool SwitchRunning(AsioLong half)
    {
        std::lock_guard crank(crankMutex);
        SilentDriver* driver = running;
        if (driver == nullptr || !driver->running_ || driver->callbacks_ == nullptr) {
            return false;
        }
        driver->callbacks_->bufferSwitch(half, ASIOTrue);
        driver->cranked_ += kBufferSize;
        return true;
    }

    ~SilentDriver() override
    {
        std::lock_guard crank(crankMutex);
        if (running == this) {
            running = nullptr;
        }
    }

private:
    static inline std::mutex crankMutex;
    // The instance started last: the device list makes and drops instances of its own meanwhile.
    static inline SilentDriver* running = nullptr;

    std::atomic<bool> running_{false};
    const ASIOCallbacks* callbacks_ = nullptr;
    std::atomic<ASIOSamples> cranked_{0};
    ASIOSampleRate rate_ = 44100;
    std::vector<std::vector<uint8_t>> halves_;
};

} // namespace
} // namespace sonavel

extern "C" __attribute__((visibility("default"))) sonavel::IAsioDriver* SonavelCreateAsioDriver(const char*)
{
    return new sonavel::SilentDriver();
}

// One buffer switch of the driver started last, on the caller's thread; false while no stream runs.
extern "C" __attribute__((visibility("default"))) bool SonavelSilentDriverSwitch(long half)
{
    return sonavel::SilentDriver::SwitchRunning(half);
}
