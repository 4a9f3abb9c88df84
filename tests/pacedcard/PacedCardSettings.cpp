#include "tests/pacedcard/PacedCardSettings.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace sonavel::test {

namespace {

constexpr unsigned int kDefaultRates[] = {
    44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000, 1411200, 1536000};
constexpr snd_pcm_format_t kDefaultFormats[] = {SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S24_3LE,
    SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_DSD_U8, SND_PCM_FORMAT_DSD_U32_BE};

std::vector<std::string_view> SplitList(std::string_view text)
{
    std::vector<std::string_view> items;
    while (!text.empty()) {
        const auto comma = text.find(',');
        if (const auto item = text.substr(0, comma); !item.empty()) {
            items.push_back(item);
        }
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return items;
}

bool ReadNumber(snd_config_t* node, double* value)
{
    long integer = 0;
    if (snd_config_get_integer(node, &integer) == 0) {
        *value = static_cast<double>(integer);
        return true;
    }
    return snd_config_get_ireal(node, value) == 0;
}

bool ReadFormats(std::string_view text, std::vector<snd_pcm_format_t>* formats)
{
    for (const auto item : SplitList(text)) {
        const snd_pcm_format_t format = snd_pcm_format_value(std::string(item).c_str());
        if (format == SND_PCM_FORMAT_UNKNOWN) {
            return false;
        }
        formats->push_back(format);
    }
    return true;
}

bool ReadRates(std::string_view text, std::vector<unsigned int>* rates)
{
    for (const auto item : SplitList(text)) {
        unsigned int rate = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), rate);
        if (error != std::errc{} || end != item.data() + item.size() || rate == 0) {
            return false;
        }
        rates->push_back(rate);
    }
    return !rates->empty();
}

} // namespace

std::optional<PacedCardSettings> ReadPacedCardSettings(snd_config_t* conf, std::string* error)
{
    PacedCardSettings settings;
    settings.formats.assign(std::begin(kDefaultFormats), std::end(kDefaultFormats));
    settings.rates.assign(std::begin(kDefaultRates), std::end(kDefaultRates));
    snd_config_iterator_t it = nullptr;
    snd_config_iterator_t next = nullptr;
    snd_config_for_each(it, next, conf)
    {
        snd_config_t* node = snd_config_iterator_entry(it);
        const char* id = nullptr;
        if (snd_config_get_id(node, &id) < 0) {
            continue;
        }
        const std::string_view key = id;
        const char* text = nullptr;
        double number = 0;
        bool ok = true;
        if (key == "comment" || key == "type" || key == "hint") {
            continue;
        } else if (key == "record" || key == "log" || key == "busy_file") {
            ok = snd_config_get_string(node, &text) == 0;
            if (ok) {
                (key == "record"       ? settings.recordPath
                        : key == "log" ? settings.logPath
                                       : settings.busyFile) = text;
            }
        } else if (key == "formats") {
            settings.formats.clear();
            ok = snd_config_get_string(node, &text) == 0 && ReadFormats(text, &settings.formats);
        } else if (key == "rates") {
            settings.rates.clear();
            ok = snd_config_get_string(node, &text) == 0 && ReadRates(text, &settings.rates);
        } else if (key == "channels") {
            ok = ReadNumber(node, &number) && number >= 1 && number <= 32;
            settings.channels = static_cast<unsigned int>(number);
        } else if (key == "speed") {
            ok = ReadNumber(node, &number) && number > 0 && number <= 1000;
            settings.speed = number;
        } else if (key == "pause") {
            ok = ReadNumber(node, &number) && (number == 0 || number == 1);
            settings.canPause = number == 1;
        } else if (key == "vanish_after") {
            ok = ReadNumber(node, &number) && number >= 0;
            settings.vanishAfterSeconds = number;
        } else {
            ok = false;
        }
        if (!ok) {
            *error = "paced card: bad or unknown field " + std::string(key);
            return std::nullopt;
        }
    }
    return settings;
}

} // namespace sonavel::test
