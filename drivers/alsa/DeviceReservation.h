#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

struct sd_bus;
struct sd_bus_slot;

namespace sonavel {

// A sound card reserved through the desktop's device reservation protocol
// (org.freedesktop.ReserveDevice1.AudioN on the session bus), which sound servers and JACK use to
// hand a card to a program that wants it alone. While the object lives the name is held and
// requests to release it are refused; destroying it gives the card back to the previous holder.
class DeviceReservation {
public:
    // Asks the current holder of card `card` to release it and takes the reservation; null with the
    // reason (who holds it, when known) in `error` when that is not possible.
    static std::unique_ptr<DeviceReservation> Acquire(
        int card, const std::string& deviceName, std::string* error);

    DeviceReservation(const DeviceReservation&) = delete;
    DeviceReservation& operator=(const DeviceReservation&) = delete;
    ~DeviceReservation();

private:
    DeviceReservation(sd_bus* bus, int card, std::string deviceName);
    // Publishes this program as a holder and takes the name, asking the current holder first.
    bool Take(std::string* error);
    // Answers the bus (a refusal to every request to release) until the object goes.
    void Serve();

    sd_bus* bus_;
    const std::string name_;
    const std::string path_;
    const std::string deviceName_;
    sd_bus_slot* slot_ = nullptr;
    bool owned_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace sonavel
