#include "tools/AlsaMessages.h"
#include "tools/CommandUsage.h"
#include "tools/DevicesCommand.h"
#include "tools/InfoCommand.h"
#include "tools/PlayCommand.h"
#include "tools/PlaylistCommand.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

namespace {

int RunCommand(const std::string& command, const std::vector<std::string>& args)
{
    if (command == "info") {
        return sonavel::RunInfoCommand(args, sonavel::MakeSgIoTransport, std::cout, std::cerr);
    }
    if (command == "devices") {
        return sonavel::RunDevicesCommand(args, sonavel::OutputLocations::System(), std::cout, std::cerr);
    }
    if (command == "play") {
        return sonavel::RunPlayCommand(args, sonavel::MakeSgIoTransport, std::cout, std::cerr);
    }
    if (command == "playlist") {
        return sonavel::RunPlaylistCommand(args, std::cout, std::cerr);
    }
    if (command == "render") {
        return sonavel::RunRenderCommand(args, sonavel::MakeSgIoTransport, std::cout, std::cerr);
    }
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << sonavel::GeneralUsage();
        return 0;
    }
    if (command == "--version") {
        std::cout << "sonavel-cli " SONAVEL_VERSION "\n";
        return 0;
    }
    std::cerr << "sonavel-cli: unknown command '" << command << "'\n" << sonavel::GeneralUsage();
    return 2;
}

// Ends like the signal that stopped playback, once playback has stopped cleanly, so that the shell
// sees it (a loop around the program ends at Ctrl+C; the status reads 128 + the signal's number).
void EndBySignal(int status)
{
    const int signal = status - 128;
    if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A closed pipe (`| head -1`) or a file size limit makes writes fail, which is reported; it
    // must not kill the program in the middle of playback.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    sonavel::RouteAlsaMessages(false, std::cerr);
    if (argc < 2) {
        std::cerr << sonavel::GeneralUsage();
        return 2;
    }
    int status = RunCommand(argv[1], std::vector<std::string>(argv + 2, argv + argc));
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "sonavel-cli: cannot write the results to standard output\n";
        status = status == 0 ? 1 : status;
    }
    std::cerr.flush();
    EndBySignal(status);
    return status;
}
