#include "drivers/alsa/AlsaDriver.h"
#include "driver-api/AsioDriverModule.h"

#include <string>

// The registration's device: the card ("hw:N") or any ALSA PCM a registration file names.
extern "C" __attribute__((visibility("default"))) sonavel::IAsioDriver* SonavelCreateAsioDriver(
    const char* device)
{
    if (device == nullptr || *device == '\0') {
        return nullptr;
    }
    return new sonavel::AlsaDriver(device);
}
