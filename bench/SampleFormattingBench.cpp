// Fetch and conversion cost per channel word, set against memcpy of the same bytes.
#include "DstBench.h"
#include "RatioReporter.h"

#include "drivers/alsa/AlsaFormats.h"
#include "engine/ChannelWord.h"
#include "engine/SampleConversion.h"
#include "plugins/common/DsdWords.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sonavel {
namespace {

constexpr uint32_t kChannels = 2;
// One chunk of the engine's queues: 10240 channel words per channel.
constexpr uint32_t kFrames = 10240;
// Every conversion row must stay within this multiple of memcpy of its larger byte count.
constexpr double kMemcpyTarget = 4.0;

struct Source {
    const char* name;
    uint16_t formatTag;
    uint16_t bytesPerSample;
    uint8_t isDsd;
    uint8_t dop;
    std::vector<AsioSampleType> types;
    float level = 1.0f; // float samples span plus and minus this
};

const std::vector<Source> kSources{
    {"pcm16", WAVE_FORMAT_PCM, 2, 0, 0, {ASIOSTInt32LSB, ASIOSTInt24LSB, ASIOSTFloat32LSB}},
    {"pcm24", WAVE_FORMAT_PCM, 3, 0, 0, {ASIOSTInt32LSB, ASIOSTInt24LSB, ASIOSTFloat32LSB}},
    {"pcm32", WAVE_FORMAT_PCM, 4, 0, 0, {ASIOSTInt32LSB, ASIOSTInt24LSB, ASIOSTFloat32LSB}},
    {"float32", WAVE_FORMAT_IEEE_FLOAT, 4, 0, 0, {ASIOSTInt32LSB, ASIOSTInt24LSB, ASIOSTFloat32LSB}},
    // Subnormal floats, as the quiet end of a fade holds them.
    {"float32-sub", WAVE_FORMAT_IEEE_FLOAT, 4, 0, 0, {ASIOSTInt32LSB}, 1e-39f},
    {"dsd", WAVE_FORMAT_PCM, 4, 1, 0, {ASIOSTDSDInt8MSB1}},
    {"dop", WAVE_FORMAT_PCM, 4, 1, 1, {ASIOSTInt32LSB, ASIOSTInt24LSB}},
};

// One stereo source block with sample values spread over the whole range. Its descriptor points
// into its own data, so it is shared, never copied.
struct Workload {
    Workload(const Workload&) = delete;
    Workload& operator=(const Workload&) = delete;

    std::vector<uint8_t> data;
    FetchDescriptor block;
    bool dop = false; // each DSD word goes out as two DoP samples
    uint32_t outputFrames = 0;
    const SampleTypeRow* row = nullptr;

    Workload(const Source& source, AsioSampleType type)
    {
        WAVEFORMATEX format;
        format.wFormatTag = source.formatTag;
        format.nChannels = kChannels;
        format.nBlockAlign = static_cast<uint16_t>(kChannels * source.bytesPerSample);
        format.wBitsPerSample = static_cast<uint16_t>(8 * source.bytesPerSample);
        data.resize(size_t{kFrames} * format.nBlockAlign);
        uint32_t noise = 0x12345678;
        for (size_t offset = 0; offset < data.size(); offset += source.bytesPerSample) {
            noise = noise * 1664525u + 1013904223u;
            if (source.formatTag == WAVE_FORMAT_IEEE_FLOAT) {
                const float value = static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f * source.level;
                std::memcpy(data.data() + offset, &value, sizeof value);
            } else {
                std::memcpy(data.data() + offset, &noise, source.bytesPerSample);
            }
        }
        block.data = data.data();
        block.frameCount = kFrames;
        block.format = format;
        block.isDsd = source.isDsd;
        dop = source.dop != 0;
        outputFrames = dop ? 2 * kFrames : kFrames;
        row = FindSampleTypeRow(type);
    }

    size_t Words() const { return size_t{kChannels} * outputFrames; }
    size_t OutputBytes() const { return Words() * row->bytes; }
};

// The engine's path: the feeder fetches a run of words per channel, the callback converts it; for
// DoP it makes two samples of each word, under markers that continue each channel's alternation.
void FetchAndConvert(benchmark::State& state, const Workload& work)
{
    std::vector<uint32_t> words(kFrames);
    std::vector<uint8_t> output(work.OutputBytes());
    for (auto _ : state) {
        uint8_t* target = output.data();
        for (uint32_t channel = 0; channel < kChannels; ++channel) {
            FetchRun(channel, work.block, words);
            const SampleTypeRow& row = *work.row;
            target += work.dop ? row.expandDopRun(target, words, 1) : row.convertRun(target, words);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

// A DSD file's byte-interleaved stereo sound data turned into the words its plug-in delivers.
struct DsdReadCase {
    const char* name;
    size_t inputBytesPerFrame;
    void (*convert)(const uint8_t*, size_t, uint16_t, uint8_t*) noexcept;
};

const DsdReadCase kDsdReads[] = {
    {"dsdiff->native", 4 * kChannels, &dsd::InterleavedToNativeWords},
    {"dsdiff->dop", 2 * kChannels, &dsd::InterleavedToDopWords},
};

void ReadDsdWords(benchmark::State& state, const DsdReadCase& read)
{
    std::vector<uint8_t> input(kFrames * read.inputBytesPerFrame, 0x69);
    std::vector<uint8_t> output(kFrames * 4 * kChannels);
    for (auto _ : state) {
        read.convert(input.data(), kFrames, kChannels, output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

// A DSF file's per-channel stretches of 1-bit data interleaved by byte, their bits mirrored.
constexpr size_t kDsfChannelBytes = size_t{4} * kFrames;

void InterleaveDsf(benchmark::State& state)
{
    std::vector<uint8_t> input(kChannels * kDsfChannelBytes, 0x69);
    std::vector<uint8_t> output(input.size());
    for (auto _ : state) {
        dsd::InterleaveChannelBytes(input.data(), kDsfChannelBytes, kChannels, kDsfChannelBytes, true,
                                    output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

// The ALSA driver's last step: two half buffers of `width`-byte samples into stereo card frames.
void InterleaveStereo(benchmark::State& state, uint32_t width)
{
    const AlsaSampleFormat format{SND_PCM_FORMAT_UNKNOWN, ASIOSTInt32LSB, width, false};
    std::vector<uint8_t> left(size_t{kFrames} * width, 0x11);
    std::vector<uint8_t> right(left.size(), 0x22);
    std::vector<uint8_t> output(2 * left.size());
    const uint8_t* const channels[] = {left.data(), right.data()};
    for (auto _ : state) {
        InterleaveForCard(format, channels, kFrames, output);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}

void Memcpy(benchmark::State& state, size_t bytes)
{
    // The target sits half a page off the source: glibc's memcpy slows down tenfold on this
    // machine when the two are a few bytes apart modulo 4096, which would flatter every ratio.
    constexpr size_t kPage = 4096;
    const size_t span = (bytes + kPage - 1) / kPage * kPage;
    std::vector<uint8_t> buffer(2 * span + 2 * kPage, 0x5A);
    uint8_t* source = buffer.data() + (kPage - reinterpret_cast<uintptr_t>(buffer.data()) % kPage);
    uint8_t* target = source + span + kPage / 2;
    for (auto _ : state) {
        std::memcpy(target, source, bytes);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}

} // namespace
} // namespace sonavel

int main(int argc, char** argv)
{
    using namespace sonavel;
    // Each case is judged by the median of three runs, so that one run slowed by another program
    // neither fails nor passes a row; options given on the command line come later and win.
    std::vector<char*> arguments{argv[0], const_cast<char*>("--benchmark_repetitions=3"),
                                 const_cast<char*>("--benchmark_report_aggregates_only=true")};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    std::vector<RatioReporter::Row> rows;
    std::set<size_t> baselines;
    for (const Source& source : kSources) {
        for (AsioSampleType type : source.types) {
            const auto work = std::make_shared<const Workload>(source, type);
            RatioReporter::Row row;
            row.caseName = std::string(source.name) + "->" + std::to_string(type);
            row.sourceBytes = work->data.size();
            row.outputBytes = work->OutputBytes();
            row.words = work->Words();
            rows.push_back(row);
            baselines.insert(row.sourceBytes);
            baselines.insert(row.outputBytes);
            benchmark::RegisterBenchmark(row.caseName.c_str(), [work](benchmark::State& state) {
                FetchAndConvert(state, *work);
            });
        }
    }
    for (const DsdReadCase& read : kDsdReads) {
        RatioReporter::Row row;
        row.caseName = read.name;
        row.sourceBytes = kFrames * read.inputBytesPerFrame;
        row.outputBytes = size_t{kFrames} * 4 * kChannels;
        row.words = size_t{kFrames} * kChannels;
        rows.push_back(row);
        baselines.insert(row.sourceBytes);
        baselines.insert(row.outputBytes);
        benchmark::RegisterBenchmark(row.caseName.c_str(),
                                     [&read](benchmark::State& state) { ReadDsdWords(state, read); });
    }
    RatioReporter::Row dsf;
    dsf.caseName = "dsf->interleaved";
    dsf.sourceBytes = dsf.outputBytes = kChannels * kDsfChannelBytes;
    dsf.words = kChannels * kFrames;
    rows.push_back(dsf);
    baselines.insert(dsf.sourceBytes);
    benchmark::RegisterBenchmark(dsf.caseName.c_str(), &InterleaveDsf);
    for (uint32_t width = 1; width <= 4; ++width) {
        RatioReporter::Row row;
        row.caseName = "alsa-interleave/" + std::to_string(width);
        row.sourceBytes = row.outputBytes = size_t{kChannels} * kFrames * width;
        row.words = size_t{kChannels} * kFrames;
        rows.push_back(row);
        baselines.insert(row.sourceBytes);
        benchmark::RegisterBenchmark(row.caseName.c_str(),
                                     [width](benchmark::State& state) { InterleaveStereo(state, width); });
    }
    std::vector<DstBenchRow> dstRows;
    if (!RegisterDstBenchmarks(dstRows)) {
        return 1;
    }
    for (const DstBenchRow& row : dstRows) {
        baselines.insert(row.decodedBytes);
    }
    for (size_t bytes : baselines) {
        benchmark::RegisterBenchmark(RatioReporter::MemcpyName(bytes).c_str(),
                                     [bytes](benchmark::State& state) { Memcpy(state, bytes); });
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<std::string> missed = reporter.PrintRatios(rows, kMemcpyTarget);
    const std::vector<std::string> slowDst = PrintDstRates(reporter, dstRows);
    missed.insert(missed.end(), slowDst.begin(), slowDst.end());
    if (!missed.empty()) {
        std::printf("\nTARGET MISSED (conversions within %.0f x memcpy of the larger of source and output "
                    "bytes; DST at its multiple of real time):\n",
                    kMemcpyTarget);
        for (const std::string& name : missed) {
            std::printf("  %s\n", name.c_str());
        }
    }
    benchmark::Shutdown();
    return missed.empty() ? 0 : 1;
}
