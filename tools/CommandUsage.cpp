#include "tools/CommandUsage.h"

#include <array>
#include <string>
#include <utility>

namespace sonavel {

namespace {

constexpr std::string_view kInfo =
    "usage: sonavel-cli info [--cd DEVICE] FILE...\n"
    "  print the tracks, formats and tags of audio files, cue sheets, the entries of .ppl\n"
    "  playlists and the audio tracks of the disc in DEVICE\n";

constexpr std::string_view kDevices =
    "usage: sonavel-cli devices [--debug] [--all]\n"
    "  list the output devices the player offers (--debug: every card too; --all: every\n"
    "  registered driver and sound-server device by the name that loads it)\n";

constexpr std::string_view kPlay =
    "usage: sonavel-cli play [--device NAME] [--debug] [--ram] [--dsd native|dop]\n"
    "                        [--repeat default|playlist|title] [--shuffle] [--seek SECONDS]\n"
    "                        [--cd DEVICE] FILE...\n"
    "  play the files (cue sheets and .ppl playlists too) until playback stops; on a terminal\n"
    "  space pauses and resumes, n and p skip, left and right seek 10 s, q quits\n";

constexpr std::string_view kRender =
    "usage: sonavel-cli render --out FILE [--speed N] [--type T] [--channels N] [--buffer N]\n"
    "                          [--debug] [--ram] [--dsd native|dop] [--shuffle] [--seek SECONDS]\n"
    "                          [--cd DEVICE] FILE...\n"
    "  play through the File Writer device into FILE (FILE.2.wav ... after a change of rate or\n"
    "  format); --speed is the multiple of real time (20 by default, 0 as fast as possible),\n"
    "  --type the sample type (16, 17, 18, 19; 32, 33, 40 native DSD)\n";

constexpr std::string_view kPlaylist = "usage: sonavel-cli playlist --out FILE.ppl FILE...\n"
                                       "  write the playlist that adding the files in this order builds\n";

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kCommands{
    {{"info", kInfo}, {"devices", kDevices}, {"play", kPlay}, {"render", kRender}, {"playlist", kPlaylist}}};

} // namespace

std::string_view GeneralUsage()
{
    static const std::string text = [] {
        std::string all = "usage: sonavel-cli COMMAND [ARGS...]\n"
                          "       sonavel-cli --version | --help | COMMAND --help\n"
                          "commands:\n";
        for (const auto& [name, usage] : kCommands) {
            all += usage.substr(usage.find("sonavel-cli ") + 12);
        }
        return all;
    }();
    return text;
}

std::string_view CommandUsage(std::string_view command)
{
    for (const auto& [name, usage] : kCommands) {
        if (name == command) {
            return usage;
        }
    }
    return {};
}

} // namespace sonavel
