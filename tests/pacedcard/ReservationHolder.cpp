// A program that holds a sound card the way a sound server does, through the device reservation
// protocol on the session bus:
//   sonavel-test-holder CARD release|refuse BUSY_FILE
// It owns org.freedesktop.ReserveDevice1.AudioCARD (others may replace it) and keeps BUSY_FILE
// while it "has the card open". Asked to release, it refuses, or closes the card (removes the
// file) and says yes; once the name is free again it takes the card back (BUSY_FILE again). It
// prints "holding" each time it holds the card, "released" when it let it go.
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

struct Holder {
    std::string name;
    std::string busyFile;
    bool release = false;
    bool holding = false;
};

void Hold(Holder& holder)
{
    std::ofstream(holder.busyFile) << "held\n";
    holder.holding = true;
    std::printf("holding\n");
    std::fflush(stdout);
}

int OnRequestRelease(sd_bus_message* message, void* data, sd_bus_error*)
{
    auto& holder = *static_cast<Holder*>(data);
    if (holder.release && holder.holding) {
        std::remove(holder.busyFile.c_str());
        holder.holding = false;
        std::printf("released\n");
        std::fflush(stdout);
    }
    return sd_bus_reply_method_return(message, "b", holder.release ? 1 : 0);
}

int GetPriority(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "i", 0);
}

int GetApplicationName(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", "Test Sound Server");
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RequestRelease", "i", "b", OnRequestRelease, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Priority", "i", GetPriority, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ApplicationName", "s", GetApplicationName, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[2], "release") != 0 && std::strcmp(argv[2], "refuse") != 0)) {
        std::fprintf(stderr, "usage: %s CARD release|refuse BUSY_FILE\n", argv[0]);
        return 2;
    }
    Holder holder{std::string("org.freedesktop.ReserveDevice1.Audio") + argv[1], argv[3],
        std::strcmp(argv[2], "release") == 0};
    const std::string path = std::string("/org/freedesktop/ReserveDevice1/Audio") + argv[1];
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(
            bus, nullptr, path.c_str(), "org.freedesktop.ReserveDevice1", kVtable, &holder) < 0 ||
        sd_bus_request_name(bus, holder.name.c_str(), SD_BUS_NAME_ALLOW_REPLACEMENT) < 0) {
        std::fprintf(stderr, "cannot take %s\n", holder.name.c_str());
        return 1;
    }
    Hold(holder);
    // Serves until killed; when it released the card and its name is free again (not merely still
    // its own, before the new holder took it), takes both back.
    for (;;) {
        while (sd_bus_process(bus, nullptr) > 0) { }
        sd_bus_creds* owner = nullptr;
        const bool free = sd_bus_get_name_creds(bus, holder.name.c_str(), 0, &owner) < 0;
        sd_bus_creds_unref(owner);
        if (!holder.holding && free &&
            sd_bus_request_name(bus, holder.name.c_str(), SD_BUS_NAME_ALLOW_REPLACEMENT) >= 0) {
            Hold(holder);
        }
        sd_bus_wait(bus, 50000);
    }
}
