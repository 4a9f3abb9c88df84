#include "DstBench.h"

#include "ByteOrder.h"
#include "DstFrameDecoder.h"
#include "tests/support/DstFrameWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sonavel {

namespace {

constexpr double kFrameSeconds = 1.0 / 75;

// Stereo DSD64 is what most DST discs hold; six channels of DSD128 is the heaviest layout.
constexpr double kStereoTarget = 10.0;
constexpr double kMultichannelTarget = 2.0;

struct DstCase {
    std::string name;
    uint16_t channels;
    uint32_t frameBytes;
    std::vector<std::vector<uint8_t>> frames;
};

// The DSTF chunks of a fixture file, found by a plain scan of the DST chunk.
std::vector<std::vector<uint8_t>> FixtureFrames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<uint8_t>> frames;
    const char id[] = "DSTF";
    auto at = file.begin();
    while ((at = std::search(at, file.end(), id, id + 4)) != file.end() && file.end() - at >= 12) {
        const uint64_t size = plugin::LoadBe(&*at + 4, 8);
        if (size > static_cast<uint64_t>(file.end() - at - 12)) {
            break;
        }
        frames.emplace_back(at + 12, at + 12 + static_cast<ptrdiff_t>(size));
        at += 12 + static_cast<ptrdiff_t>(size);
    }
    return frames;
}

// Six channels of DSD128 with a 128-tap filter and a 64-entry table per channel: the longest
// filter, so the most lookups a bit can cost.
DstCase Dsd128SixChannels()
{
    test::DstFrameSpec spec;
    spec.channels = 6;
    spec.frameBytes = 9408;
    spec.sameMapping = false;
    spec.filterMap = {false, {{0}, {1}, {2}, {3}, {4}, {5}}};
    spec.tableMap = spec.filterMap;
    spec.filters.clear();
    spec.tables.clear();
    for (int c = 0; c < 6; ++c) {
        std::vector<int32_t> taps;
        std::vector<int32_t> table;
        for (int k = 0; k < 128; ++k) {
            taps.push_back((k * 37 + c * 11) % 121 - 60);
        }
        for (int k = 0; k < 64; ++k) {
            table.push_back(4 + (k * 13 + c) % 100);
        }
        spec.filters.push_back({taps});
        spec.tables.push_back({table});
    }
    DstCase c{"dst/dsd128-6ch-order128", 6, 9408, {}};
    for (uint32_t seed = 0; seed < 4; ++seed) {
        c.frames.push_back(test::WriteDstFrame(spec, test::PredictableDsd(spec, seed)));
    }
    return c;
}

void DecodeFrames(benchmark::State& state, const DstCase& c)
{
    dst::CDstFrameDecoder decoder;
    if (!decoder.Configure(c.channels, c.frameBytes)) {
        state.SkipWithError("layout refused");
        return;
    }
    std::vector<uint8_t> dsd(decoder.DecodedBytes());
    size_t next = 0;
    for (auto _ : state) {
        if (decoder.Decode(c.frames[next], dsd) != dst::DstResult::kOk) {
            state.SkipWithError("frame refused");
            return;
        }
        next = (next + 1) % c.frames.size();
        benchmark::DoNotOptimize(dsd.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

bool RegisterDstBenchmarks(std::vector<DstBenchRow>& rows)
{
    std::vector<DstCase> cases;
    for (const auto& [name, channels] : {std::pair{"2ch64", 2}, std::pair{"6ch64", 6}}) {
        DstCase c{std::string("dst/dsd64-") + name + "-fixture", static_cast<uint16_t>(channels), 4704,
                  FixtureFrames(std::string(SONAVEL_DST_FIXTURES) + "/" + name + ".dst.dff")};
        if (c.frames.empty()) {
            std::fprintf(stderr, "missing DST fixture %s\n", name);
            return false;
        }
        cases.push_back(std::move(c));
    }
    cases.push_back(Dsd128SixChannels());
    for (const DstCase& c : cases) {
        rows.push_back({c.name, size_t{c.channels} * c.frameBytes,
                        c.channels == 2 ? kStereoTarget : kMultichannelTarget});
        benchmark::RegisterBenchmark(c.name.c_str(),
                                     [c](benchmark::State& state) { DecodeFrames(state, c); });
    }
    return true;
}

std::vector<std::string> PrintDstRates(const RatioReporter& reporter, const std::vector<DstBenchRow>& rows)
{
    std::printf("\n%-28s %8s %12s %12s %12s %8s\n", "DST case (1/75 s a frame)", "out B", "us/frame",
                "x real time", "x cpy(out)", "target");
    std::vector<std::string> slow;
    for (const DstBenchRow& row : rows) {
        const double time = reporter.TimeOf(row.caseName);
        const double copy = reporter.TimeOf(RatioReporter::MemcpyName(row.decodedBytes));
        if (time == 0.0 || copy == 0.0) {
            continue;
        }
        const double realTime = kFrameSeconds * 1e9 / time;
        const bool under = realTime < row.realTimeTarget;
        std::printf("%-28s %8zu %12.1f %12.1f %12.0f %8.0f%s\n", row.caseName.c_str(), row.decodedBytes,
                    time / 1e3, realTime, time / copy, row.realTimeTarget, under ? "  SLOW" : "");
        if (under) {
            slow.push_back(row.caseName);
        }
    }
    return slow;
}

} // namespace sonavel
