#include "tools/PlayOptions.h"

#include "driver-api/SampleTypes.h"
#include "tools/CommandArguments.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace sonavel {

namespace {

template <typename T> std::optional<T> ReadNumber(const std::string& text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

constexpr OptionSpec kPlaySpecs[] = {{"--device", true}, {"--debug"},   {"--ram"},        {"--dsd", true},
                                     {"--repeat", true}, {"--shuffle"}, {"--seek", true}, {"--cd", true}};
constexpr OptionSpec kRenderSpecs[] = {
    {"--debug"},       {"--ram"},        {"--dsd", true},      {"--repeat", true},
    {"--shuffle"},     {"--seek", true}, {"--cd", true},       {"--out", true},
    {"--speed", true}, {"--type", true}, {"--channels", true}, {"--buffer", true}};

// The file writer holds at most this many channels and takes half buffers of this many samples.
constexpr int32_t kMaxChannels = 64;
constexpr int32_t kMinBuffer = 8;
constexpr int32_t kMaxBuffer = 1 << 20;

constexpr std::array<RenderSampleType, 7> kRenderSampleTypes{{{ASIOSTInt16LSB, 16},
                                                              {ASIOSTInt24LSB, 24},
                                                              {ASIOSTInt32LSB, 32},
                                                              {ASIOSTFloat32LSB, 24},
                                                              {ASIOSTDSDInt8LSB1, 1},
                                                              {ASIOSTDSDInt8MSB1, 1},
                                                              {ASIOSTDSDInt8NER8, 1}}};

// Reads the options shared by play and render; false with a reason when a value is wrong.
bool ReadPlayValues(const CommandArguments& parsed, PlayOptions& options, std::string* error)
{
    options.debug = parsed.Has("--debug");
    options.ramMode = parsed.Has("--ram");
    options.shuffle = parsed.Has("--shuffle");
    options.device = parsed.Last("--device");
    options.cdDevice = parsed.Last("--cd");
    if (const auto dsd = parsed.Last("--dsd")) {
        if (*dsd != "native" && *dsd != "dop") {
            *error = "--dsd takes native or dop, not '" + *dsd + "'";
            return false;
        }
        options.decodeMode = *dsd == "native" ? 1 : 0;
    }
    if (const auto repeat = parsed.Last("--repeat")) {
        static const std::map<std::string, int32_t> modes{{"default", 0}, {"title", 1}, {"playlist", 2}};
        const auto mode = modes.find(*repeat);
        if (mode == modes.end()) {
            *error = "--repeat takes default, playlist or title, not '" + *repeat + "'";
            return false;
        }
        options.repeatMode = mode->second;
    }
    if (const auto seek = parsed.Last("--seek")) {
        options.seekSeconds = ReadNumber<uint32_t>(*seek);
        if (!options.seekSeconds) {
            *error = "--seek takes whole seconds, not '" + *seek + "'";
            return false;
        }
    }
    return true;
}

bool ReadRenderValues(const CommandArguments& parsed, PlayOptions& options, std::string* error)
{
    options.out = parsed.Last("--out").value_or("");
    if (options.out.empty()) {
        *error = "render needs --out FILE";
        return false;
    }
    if (options.repeatMode != 0) {
        *error = "render cannot repeat: the file would never end";
        return false;
    }
    if (const auto speed = parsed.Last("--speed")) {
        const auto value = ReadNumber<double>(*speed);
        if (!value || *value < 0 || *value > 1e6) {
            *error = "--speed takes a number from 0 (as fast as possible) up, not '" + *speed + "'";
            return false;
        }
        options.speed = *speed;
    }
    if (const auto type = parsed.Last("--type")) {
        const auto value = ReadNumber<int32_t>(*type);
        const auto types = RenderSampleTypes();
        if (!value ||
            std::none_of(types.begin(), types.end(), [&](const auto& t) { return t.type == *value; })) {
            *error = "--type takes 16, 17, 18, 19, 32, 33 or 40, not '" + *type + "'";
            return false;
        }
        options.type = value;
    }
    if (const auto channels = parsed.Last("--channels")) {
        options.channels = ReadNumber<int32_t>(*channels);
        if (!options.channels || *options.channels < 1 || *options.channels > kMaxChannels) {
            *error = "--channels takes 1 to " + std::to_string(kMaxChannels) + ", not '" + *channels + "'";
            return false;
        }
    }
    if (const auto buffer = parsed.Last("--buffer")) {
        options.buffer = ReadNumber<int32_t>(*buffer);
        // One-bit DSD halves hold whole bytes.
        const bool oneBit =
            options.type && (*options.type == ASIOSTDSDInt8LSB1 || *options.type == ASIOSTDSDInt8MSB1);
        if (!options.buffer || *options.buffer < kMinBuffer || *options.buffer > kMaxBuffer ||
            (oneBit && *options.buffer % 8 != 0)) {
            *error = "--buffer takes " + std::to_string(kMinBuffer) + " to " + std::to_string(kMaxBuffer) +
                     " samples (a multiple of 8 for --type 32 and 33), not '" + *buffer + "'";
            return false;
        }
    }
    return true;
}

} // namespace

std::span<const RenderSampleType> RenderSampleTypes()
{
    return kRenderSampleTypes;
}

std::optional<PlayOptions> ParsePlayOptions(std::span<const std::string> args, bool render,
                                            std::string* error)
{
    const auto parsed = render ? ParseCommandArguments(args, kRenderSpecs, error)
                               : ParseCommandArguments(args, kPlaySpecs, error);
    if (!parsed) {
        return std::nullopt;
    }
    PlayOptions options;
    options.help = parsed->help;
    if (options.help) {
        return options;
    }
    options.files = parsed->operands;
    if (!ReadPlayValues(*parsed, options, error) || (render && !ReadRenderValues(*parsed, options, error))) {
        return std::nullopt;
    }
    if (options.files.empty() && !options.cdDevice) {
        *error = "no files to play";
        return std::nullopt;
    }
    return options;
}

} // namespace sonavel
