#include "drivers/alsa/DeviceReservation.h"

#include <systemd/sd-bus.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace sonavel {

namespace {

constexpr const char* kInterface = "org.freedesktop.ReserveDevice1";
constexpr const char* kApplicationName = "KESTRANE Sonavel";
// The highest priority: a player that took a card for bit-perfect playback does not hand it over.
constexpr int32_t kPriority = INT32_MAX;
constexpr uint64_t kReleaseTimeoutMicros = 5000000;
constexpr uint64_t kServeWaitMicros = 100000;

int OnRequestRelease(sd_bus_message* message, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(message, "b", 0);
}

int GetPriority(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "i", kPriority);
}

int GetApplicationName(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", kApplicationName);
}

int GetDeviceName(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* data, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", static_cast<const std::string*>(data)->c_str());
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RequestRelease", "i", "b", OnRequestRelease, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Priority", "i", GetPriority, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ApplicationName", "s", GetApplicationName, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ApplicationDeviceName", "s", GetDeviceName, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// The holder's own name for itself, or a placeholder when it does not say.
std::string HolderName(sd_bus* bus, const std::string& name, const std::string& path)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* text = nullptr;
    std::string holder = "another program";
    if (sd_bus_get_property_string(
            bus, name.c_str(), path.c_str(), kInterface, "ApplicationName", &error, &text) >= 0 &&
        text != nullptr && *text != '\0') {
        holder = text;
    }
    free(text);
    sd_bus_error_free(&error);
    return holder;
}

// Whether the holder agreed to release the card.
bool AskToRelease(sd_bus* bus, const std::string& name, const std::string& path)
{
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int released = 0;
    if (sd_bus_message_new_method_call(
            bus, &call, name.c_str(), path.c_str(), kInterface, "RequestRelease") >= 0 &&
        sd_bus_message_append(call, "i", kPriority) >= 0 &&
        sd_bus_call(bus, call, kReleaseTimeoutMicros, &error, &reply) >= 0) {
        if (sd_bus_message_read(reply, "b", &released) < 0) {
            released = 0;
        }
    }
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_error_free(&error);
    return released != 0;
}

} // namespace

std::unique_ptr<DeviceReservation> DeviceReservation::Acquire(
    int card, const std::string& deviceName, std::string* error)
{
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        *error = "the card is busy, and there is no session bus to ask its holder to release it";
        return nullptr;
    }
    std::unique_ptr<DeviceReservation> reservation(new DeviceReservation(bus, card, deviceName));
    if (!reservation->Take(error)) {
        return nullptr;
    }
    reservation->thread_ = std::thread([self = reservation.get()] { self->Serve(); });
    return reservation;
}

DeviceReservation::DeviceReservation(sd_bus* bus, int card, std::string deviceName)
    : bus_(bus),
      name_(std::string(kInterface) + ".Audio" + std::to_string(card)),
      path_("/org/freedesktop/ReserveDevice1/Audio" + std::to_string(card)),
      deviceName_(std::move(deviceName))
{
}

bool DeviceReservation::Take(std::string* error)
{
    if (sd_bus_add_object_vtable(
            bus_, &slot_, path_.c_str(), kInterface, kVtable, const_cast<std::string*>(&deviceName_)) < 0) {
        *error = "the card is busy, and its reservation cannot be asked for";
        return false;
    }
    int result = sd_bus_request_name(bus_, name_.c_str(), 0);
    if (result == -EEXIST) {
        const std::string holderName = HolderName(bus_, name_, path_);
        if (!AskToRelease(bus_, name_, path_)) {
            *error = "the card is busy: " + holderName + " holds it and refused to release it";
            return false;
        }
        result = sd_bus_request_name(bus_, name_.c_str(), SD_BUS_NAME_REPLACE_EXISTING);
        if (result < 0) {
            *error = "the card is busy: " + holderName + " agreed to release it but kept it";
            return false;
        }
    } else if (result < 0) {
        *error = "the card is busy, and its reservation cannot be asked for";
        return false;
    }
    owned_ = true;
    return true;
}

DeviceReservation::~DeviceReservation()
{
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (owned_) {
        sd_bus_release_name(bus_, name_.c_str());
    }
    sd_bus_slot_unref(slot_);
    sd_bus_flush_close_unref(bus_);
}

void DeviceReservation::Serve()
{
    while (!stop_) {
        int processed = 0;
        while ((processed = sd_bus_process(bus_, nullptr)) > 0) { }
        if (processed < 0) {
            return;
        }
        sd_bus_wait(bus_, kServeWaitMicros);
    }
}

} // namespace sonavel
