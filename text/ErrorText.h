#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sonavel {

// The message shown for a music-source result code: empty for success and end of data, the
// path on a second line for the file errors, the code in hexadecimal for unknown codes.
std::u16string ResultMessage(int32_t code, std::u16string_view path);

// "Audio file is damaged at m:ss.mmm (sample frame N)" for the first damaged frame, with the path.
std::u16string DamagedDataMessage(std::u16string_view path, uint64_t frame, uint32_t sampleRate);

// "Playback device does not support source media format (DSD|PCM rate Hz)" with the path.
std::u16string FormatNotSupportedMessage(bool dsd, uint32_t sampleRate, std::u16string_view path);

// "audio device error (code = N)" for a driver result code.
std::u16string DeviceErrorMessage(int32_t driverCode);

// "Playback device is not available", then what is known of why: the driver's own reason (which
// names the device it tried) or else the device's name.
std::u16string DeviceNotAvailableMessage(std::u16string_view device, std::u16string_view reason = {});

} // namespace sonavel
