#include "drivers/common/RealtimeScheduling.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace sonavel {

namespace {

constexpr int kPriorityAboveMinimum = 10;
constexpr const char* kRealtimeKit = "org.freedesktop.RealtimeKit1";
constexpr const char* kRealtimeKitPath = "/org/freedesktop/RealtimeKit1";
// RealtimeKit only serves processes that limit their realtime CPU time (a runaway realtime thread
// would freeze the desktop); this is the limit PulseAudio and PipeWire set too.
constexpr rlim_t kRealtimeCpuLimitMicros = 200000;

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

template <typename Value>
Value ReadProperty(sd_bus* bus, const char* name, char type)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    Value value{};
    if (sd_bus_get_property_trivial(
            bus, kRealtimeKit, kRealtimeKitPath, kRealtimeKit, name, &error, type, &value) < 0) {
        value = {};
    }
    sd_bus_error_free(&error);
    return value;
}

bool AskRealtimeKit(int priority)
{
    sd_bus* raw = nullptr;
    if (sd_bus_open_system(&raw) < 0) {
        return false;
    }
    const std::unique_ptr<sd_bus, BusDeleter> bus(raw);
    const auto maxPriority = ReadProperty<int32_t>(bus.get(), "MaxRealtimePriority", 'i');
    const auto maxCpuMicros = ReadProperty<int64_t>(bus.get(), "RTTimeUSecMax", 'x');
    if (maxPriority <= 0) {
        return false;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0 &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kRealtimeCpuLimitMicros)) {
        rlim_t cpu = kRealtimeCpuLimitMicros;
        if (maxCpuMicros > 0) {
            cpu = std::min(cpu, static_cast<rlim_t>(maxCpuMicros));
        }
        limit.rlim_cur = limit.rlim_max = cpu;
        setrlimit(RLIMIT_RTTIME, &limit);
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int result = sd_bus_call_method(bus.get(), kRealtimeKit, kRealtimeKitPath, kRealtimeKit,
        "MakeThreadRealtime", &error, nullptr, "tu", static_cast<uint64_t>(gettid()),
        static_cast<uint32_t>(std::min(priority, maxPriority)));
    sd_bus_error_free(&error);
    return result >= 0;
}

} // namespace

bool RaiseToRealtime()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + kPriorityAboveMinimum;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
        return true;
    }
    return AskRealtimeKit(param.sched_priority);
}

} // namespace sonavel
