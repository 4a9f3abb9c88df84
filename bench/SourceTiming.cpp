#include "SourceTiming.h"

#include "platform/Utf.h"
#include "text/MusicResult.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

namespace sonavel::bench {

double Best(const std::function<void()>& run, int repetitions)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

MusicTrackInfo OpenSource(CMusicData& source, const std::filesystem::path& path)
{
    MusicOpenParams params;
    params.path = Utf8ToUtf16(path.string());
    MusicTrackInfo info;
    info.path = params.path;
    if (source.Open(&params) != kResultOk || source.GetTrackInfo(0, &info) != kResultOk) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    return info;
}

uint64_t ReadAll(CMusicData& source, uint32_t lastFrame)
{
    source.SetRange(0, lastFrame, 0);
    uint64_t total = 0;
    for (;;) {
        void* block = nullptr;
        uint32_t bytes = 0;
        if (source.ReadNext(&block, &bytes) != kResultOk) {
            return total;
        }
        total += bytes;
        source.FreeBuffer(block);
    }
}

bool MakeMusicWave(const std::filesystem::path& path, int bits, int rate, int seconds)
{
    return Shell("sox -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c 2 '" + path.string() +
                 "' synth " + std::to_string(seconds) + " sine 200-3000 pinknoise remix 1,2 1,2 vol 0.4 2>/dev/null");
}

void WriteStereoDsdiffHeader(std::ostream& out, uint32_t rate, uint64_t soundBytes)
{
    const auto be = [&out](uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) {
            out.put(static_cast<char>(value >> (8 * i)));
        }
    };
    // FVER, PROP with FS, CHNL and CMPR, then the sound chunk's header.
    const uint64_t prop = 4 + (12 + 4) + (12 + 10) + (12 + 20);
    out.write("FRM8", 4);
    be(4 + (12 + 4) + (12 + prop) + 12 + soundBytes, 8);
    out.write("DSD FVER", 8);
    be(4, 8);
    be(0x01050000, 4);
    out.write("PROP", 4);
    be(prop, 8);
    out.write("SND FS  ", 8);
    be(4, 8);
    be(rate, 4);
    out.write("CHNL", 4);
    be(10, 8);
    be(2, 2);
    out.write("SLFTSRGT", 8);
    out.write("CMPR", 4);
    be(20, 8);
    out.write("DSD \x0fnot compressed", 20);
    out.write("DSD ", 4);
    be(soundBytes, 8);
}

} // namespace sonavel::bench
