// Feeds arbitrary text to the parsers of driver registrations: registration files, the control
// device named after a registration's ALSA device, and the USB ids of device paths.
#include "drivers/alsa/AlsaMixer.h"
#include "output/AsioDriverRegistry.h"
#include "output/UsbDevices.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto registration = sonavel::ParseDriverRegistration(text, "fuzz", "/nonexistent")) {
        sonavel::AlsaMixer::ControlNameOf(registration->device);
    }
    sonavel::AlsaMixer::ControlNameOf(text);
    // Device paths are short; the parser is only ever given one.
    if (size <= 512) {
        sonavel::ParseUsbIds(text);
    }
    return 0;
}
