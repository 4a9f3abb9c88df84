#include "tools/DevicesCommand.h"

#include "output/AsioWrapperImpl.h"
#include "output/DevNameInfo.h"
#include "platform/Utf.h"
#include "tools/CommandArguments.h"
#include "tools/CommandUsage.h"
#include "tools/DeviceNames.h"

namespace sonavel {

namespace {

constexpr OptionSpec kSpecs[] = {{"--debug"}, {"--all"}};

} // namespace

int RunDevicesCommand(
    std::span<const std::string> args, const OutputLocations& locations, std::ostream& out, std::ostream& err)
{
    std::string error;
    const auto parsed = ParseCommandArguments(args, kSpecs, &error);
    if (!parsed || !parsed->operands.empty()) {
        err << "sonavel-cli: " << (parsed ? "devices takes no file" : error) << '\n'
            << CommandUsage("devices");
        return 2;
    }
    if (parsed->help) {
        out << CommandUsage("devices");
        return 0;
    }
    const CAsioWrapperImpl wrapper(locations);
    std::vector<std::string> names;
    if (parsed->Has("--all")) {
        names = LoadableDeviceNames(wrapper);
    } else {
        CDevNameInfo list;
        GetDeviceList(&list, parsed->Has("--debug"), wrapper);
        for (int32_t index = 0; index < list.Count(); ++index) {
            names.push_back(Utf16ToUtf8(list.Name(index)));
        }
    }
    for (const std::string& name : names) {
        out << name << '\n';
    }
    if (names.empty()) {
        err << "sonavel-cli: no output device to list; register a card with a Drivers/*.ini file in the "
               "configuration folder (see the README)";
        if (!parsed->Has("--debug") && !parsed->Has("--all")) {
            err << ", or list every card with --debug";
        }
        if (!parsed->Has("--all")) {
            err << ", or every driver with --all";
        }
        err << '\n';
    }
    return 0;
}

} // namespace sonavel
