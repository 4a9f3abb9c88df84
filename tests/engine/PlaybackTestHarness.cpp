/*
 * Supplies the engine tests with a full player backed by the file-writer driver. PlaybackRecorder
 * receives the player's events, statuses, time, errors and alerts under one mutex and wakes
 * waiters on each change. FileWriterOutput registers the writer and silent drivers and passes the
 * writer's settings through environment variables. PlaybackHarness builds the playlist from
 * generated wave and DFF files and starts CThrAudioPlay with the recorder as every sink. A test
 * adds its tracks first, then calls Start, posts messages and waits on the recorder, then reads
 * the written files and checks them with ExpectStreamHolds or ExpectStreamEndsWith.
 */
#include "tests/engine/PlaybackTestHarness.h"

#include "drivers/filewriter/FileSequence.h"
#include "drivers/filewriter/SampleFile.h"
#include "engine/PlayerMessages.h"
#include "output/AsioWrapperImpl.h"
#include "plugin-host/PluginCtrl.h"
#include "sources/SourceFactory.h"
#include "tests/support/DffBuilder.h"
#include "tests/support/WaveBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace sonavel::test {

void PlaybackRecorder::Changed()
{
    // Callers hold mutex_ while notifying, so a waiter cannot miss a change between testing its
    // predicate and sleeping.
    changed_.notify_all();
}

void PlaybackRecorder::OnPlayerEvent(int32_t event, std::unique_ptr<PlayStartInfo> startInfo, int32_t)
{
    // The start hook runs before the lock is taken and before the event is recorded. A waiter
    // therefore sees the new start only after the hook has finished its work.
    if (event == kPlayerEventStarted && startInfo && onStarted) {
        onStarted(*startInfo);
    }
    std::lock_guard guard(mutex_);
    events.push_back(event);
    if (startInfo) {
        starts.push_back(*startInfo);
    }
    Changed();
}

void PlaybackRecorder::OnStatus(int32_t kind, int32_t, std::unique_ptr<PlayStartInfo>)
{
    std::lock_guard guard(mutex_);
    statuses.push_back(kind);
    Changed();
}

int PlaybackRecorder::StatusCount(int32_t kind) const
{
    std::lock_guard guard(mutex_);
    return static_cast<int>(std::count(statuses.begin(), statuses.end(), kind));
}

void PlaybackRecorder::OnTime(int32_t secondsInTrack, int32_t)
{
    std::lock_guard guard(mutex_);
    lastTrackSeconds = secondsInTrack;
    Changed();
}

void PlaybackRecorder::OnTrackText(std::u16string text, int32_t)
{
    std::lock_guard guard(mutex_);
    trackTexts.push_back(std::move(text));
    Changed();
}

void PlaybackRecorder::ReportError(const char16_t* text)
{
    std::lock_guard guard(mutex_);
    errors.emplace_back(text);
    Changed();
}

void PlaybackRecorder::ShowAlert(const std::u16string& text)
{
    std::lock_guard guard(mutex_);
    alerts.push_back(text);
    Changed();
}

// The predicate runs with mutex_ held, both on entry and after each wake. The result is false if
// the predicate still fails after 20 seconds.
bool PlaybackRecorder::WaitFor(const std::function<bool(const PlaybackRecorder&)>& done)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return done(*this); });
}

int PlaybackRecorder::Count(int32_t event) const
{
    std::lock_guard guard(mutex_);
    int count = 0;
    for (int32_t recorded : events) {
        count += recorded == event ? 1 : 0;
    }
    return count;
}

std::vector<PlayStartInfo> PlaybackRecorder::Starts() const
{
    std::lock_guard guard(mutex_);
    return starts;
}

std::vector<std::u16string> PlaybackRecorder::Errors() const
{
    std::lock_guard guard(mutex_);
    return errors;
}


// Walks a DSDIFF file. After the 16-byte FRM8 header (id, 8-byte size, form type), each chunk has
// a 4-byte id and an 8-byte big-endian size, with its body starting 12 bytes in. A file shorter
// than 16 bytes or without FRM8 yields an empty stream.
WrittenDsd ReadWrittenDsd(const std::filesystem::path& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    WrittenDsd stream;
    const auto be = [&](size_t at, int count) {
        uint64_t value = 0;
        // Bytes past the end of the file are left out, so a truncated field reads as a shorter,
        // smaller value.
        for (int i = 0; i < count && at + static_cast<size_t>(i) < bytes.size(); ++i) {
            value = value << 8 | bytes[at + static_cast<size_t>(i)];
        }
        return value;
    };
    if (bytes.size() < 16 || std::memcmp(bytes.data(), "FRM8", 4) != 0) {
        return stream;
    }
    // The form's chunks FVER, PROP and the sound; PROP's own chunks (FS, CHNL, CMPR) follow its
    // form type.
    for (size_t at = 16; at + 12 <= bytes.size();) {
        const std::string id(reinterpret_cast<const char*>(bytes.data() + at), 4);
        const uint64_t size = be(at + 4, 8);
        const size_t body = at + 12;
        if (id == "PROP") {
            // The walk steps into PROP past its 4-byte form type, so PROP's sub-chunks are read by
            // this same loop.
            at = body + 4;
            continue;
        }
        if (id == "FS  ") {
            stream.rate = static_cast<uint32_t>(be(body, 4));
        } else if (id == "CHNL") {
            stream.channels = static_cast<uint16_t>(be(body, 2));
        } else if (id == "DSD ") {
            // The sound is clamped to the file's end, which allows for a size field larger than
            // the bytes actually written.
            const auto end = static_cast<size_t>(std::min<uint64_t>(bytes.size(), body + size));
            stream.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                bytes.begin() + static_cast<std::ptrdiff_t>(end));
            break;
        }
        // Odd-sized chunks carry one pad byte, so a size of 5 moves the walk 18 bytes forward.
        at = body + size + (size & 1);
    }
    return stream;
}

std::vector<uint8_t> TrackBytes(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        // The values run from 1 to 251 and are never 0, so no 16-bit word of a track is silent.
        // With seed 3, the first bytes are 4 and 11.
        out[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
    }
    return out;
}

namespace {

// Stereo frames of silence before the first frame with a non-zero word.
size_t LeadingSilentFrames(const std::vector<int32_t>& words)
{
    const auto first = std::find_if(words.begin(), words.end(), [](int32_t word) { return word != 0; });
    // Words are interleaved stereo, so the index is halved. For example, 9 zero words count as 4
    // whole frames.
    return static_cast<size_t>(first - words.begin()) / 2;
}

} // namespace

bool Stopped(const PlaybackRecorder& recorder)
{
    return recorder.Count(kPlayerEventStopped) > 0;
}

// Separates the lead-in from the track's own leading silence, demands at least rate / 10 frames of
// lead-in (4410 at 44100 Hz), and then requires the expected words exactly, followed only by
// zeros.
void ExpectStreamHolds(const WrittenStream& stream, const std::vector<int32_t>& expected, uint32_t rate)
{
    ASSERT_EQ(stream.channels, 2);
    EXPECT_EQ(stream.rate, rate);
    // Silent frames at the start of the track itself belong to it, not to the lead-in.
    const size_t silent = LeadingSilentFrames(stream.words);
    const size_t ownSilence = LeadingSilentFrames(expected);
    ASSERT_GE(silent, ownSilence);
    const size_t lead = silent - ownSilence;
    EXPECT_GE(lead, rate / 10) << "the output starts with the 0.1 s lead-in";
    const size_t start = lead * 2;
    // Fails here, rather than reading past the end, when the stream is too short to hold the whole
    // track after its lead-in.
    ASSERT_GE(stream.words.size(), start + expected.size());
    const auto mismatch =
        std::mismatch(expected.begin(), expected.end(), stream.words.begin() + static_cast<std::ptrdiff_t>(start));
    EXPECT_TRUE(mismatch.first == expected.end())
        << "first difference at word " << (mismatch.first - expected.begin()) << " of " << expected.size();
    EXPECT_TRUE(std::all_of(stream.words.begin() + static_cast<std::ptrdiff_t>(start + expected.size()),
        stream.words.end(), [](int32_t word) { return word == 0; }));
}

// Used where output may restart mid-stream. The track must end at the last non-zero word, and the
// rate / 10 * 2 words just before it must be silent, which is 8820 words at 44100 Hz.
void ExpectStreamEndsWith(const WrittenStream& stream, const std::vector<int32_t>& expected, uint32_t rate)
{
    ASSERT_EQ(stream.channels, 2);
    EXPECT_EQ(stream.rate, rate);
    const auto sounding =
        std::find_if(stream.words.rbegin(), stream.words.rend(), [](int32_t word) { return word != 0; });
    const auto end = static_cast<size_t>(stream.words.rend() - sounding);
    const size_t lead = size_t{rate} / 10 * 2;
    ASSERT_GE(end, expected.size() + lead);
    const auto start = stream.words.begin() + static_cast<std::ptrdiff_t>(end - expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), start))
        << "the stream does not end with the track";
    const auto silent = [](int32_t word) { return word == 0; };
    EXPECT_TRUE(std::all_of(start - static_cast<std::ptrdiff_t>(lead), start, silent))
        << "the output starts with the 0.1 s lead-in";
}

FileWriterOutput::FileWriterOutput(const FileWriterSetup& setup) : output_(dir_.Path() / "out.wav")
{
    tree_.AddRegistration("writer", "File Writer", FileWriterModule());
    tree_.AddRegistration("silent", "Silent Driver", SONAVEL_SILENT_DRIVER_MODULE);
    // The file-writer driver reads its settings from these process-wide variables, so each harness
    // overwrites whatever an earlier one set.
    setenv("SONAVEL_FILEWRITER_OUT", output_.c_str(), 1);
    setenv("SONAVEL_FILEWRITER_SPEED", std::to_string(setup.speed).c_str(), 1);
    setenv("SONAVEL_FILEWRITER_TYPE", std::to_string(setup.type).c_str(), 1);
    setenv("SONAVEL_FILEWRITER_CHANNELS", std::to_string(setup.channels).c_str(), 1);
    setenv("SONAVEL_FILEWRITER_BUFFER", std::to_string(setup.bufferSize).c_str(), 1);
    if (setup.rates.empty()) {
        // With no rates given, the variable is removed so a list set by an earlier harness does
        // not carry over.
        unsetenv("SONAVEL_FILEWRITER_RATES");
    } else {
        setenv("SONAVEL_FILEWRITER_RATES", setup.rates.c_str(), 1);
    }
}

void FileWriterOutput::AddKestraneDevice()
{
    // Adds a second registration on the same writer module, plus a USB device entry with those
    // ids, so that device listing can find both.
    tree_.AddRegistration("kestrane", "KESTRANE ASIO USB DRIVER", FileWriterModule());
    tree_.AddUsbDevice("1-1", "0b7e", "4a31");
}

void FileWriterOutput::Register(const std::string& stem, const std::string& registration) const
{
    // The registration text lands in <stem>.ini in the Drivers folder of the config tree.
    WriteText(tree_.Locations().configFolder / "Drivers" / (stem + ".ini"), registration);
}

CDevNameInfo FileWriterOutput::DeviceList() const
{
    return CDevNameInfo::Build(false, DeviceSources{tree_.Locations(), nullptr});
}

std::shared_ptr<CAsioWrapperImpl> FileWriterOutput::Wrapper() const
{
    return std::make_shared<CAsioWrapperImpl>(tree_.Locations());
}

std::vector<std::filesystem::path> FileWriterOutput::Outputs() const
{
    std::vector<std::filesystem::path> files;
    // Numbered files are scanned from 1 up to the first number that does not exist. Only those
    // holding PCM words or DSD bytes are kept, so an opened but empty file is skipped.
    for (int number = 1; std::filesystem::exists(NumberedPath(output_, number)); ++number) {
        const auto path = NumberedPath(output_, number);
        if (!ReadWrittenStream(path).words.empty() || !ReadWrittenDsd(path).bytes.empty()) {
            files.push_back(path);
        }
    }
    return files;
}

std::filesystem::path FileWriterOutput::LastOutput() const
{
    const auto files = Outputs();
    // With no written file, the unnumbered base path is returned.
    return files.empty() ? output_ : files.back();
}

PlaybackHarness::PlaybackHarness(const FileWriterSetup& setup)
    : output_(setup), sources_{std::make_shared<CPluginCtrl>()},
      playlist_(std::make_shared<CPlaylistCtrl>(std::make_shared<CPlaylistCtrlImpl>()))
{
    // Plugins are loaded once, before any file is added, so AddFile can find a source for each
    // path.
    sources_.plugins->Load();
}

PlaybackHarness::~PlaybackHarness()
{
    Shutdown();
}

bool PlaybackHarness::Shutdown()
{
    // Returns true when no player was started. Otherwise it hands the player to
    // CThrAudioPlay::Shutdown and returns that call's result.
    return !player_ || CThrAudioPlay::Shutdown(std::move(player_));
}

void PlaybackHarness::AddFile(const std::filesystem::path& path)
{
    auto source = CreateSourceForPath(path.u16string(), sources_);
    MusicOpenParams params;
    params.path = path.u16string();
    int tracks = 0;
    // A file no source can open, or one reporting no tracks, still gets one entry, pointing at the
    // file itself.
    if (!source || source->Open(&params) != 0 || source->GetTrackCount(&tracks) != 0 || tracks < 1) {
        tracks = 1;
    }
    // A cue sheet's tracks name the audio file they play.
    for (int track = 0; track < tracks; ++track) {
        MusicTrackInfo info;
        if (source) {
            source->GetTrackInfo(track, &info);
        }
        if (info.path.empty()) {
            info.path = path.u16string();
        }
        playlist_->Store().InsertAt(info, playlist_->Store().GetEntryCount());
    }
}

std::vector<uint8_t> PlaybackHarness::AddWave(
    const std::string& name, uint32_t rate, uint16_t bits, uint32_t frames, uint32_t seed)
{
    // The byte count is frames × 2 channels × bytes per sample, so 44100 frames at 16 bits take
    // 176400 bytes.
    const std::vector<uint8_t> samples = TrackBytes(size_t{frames} * 2 * (bits / 8), seed);
    AddFile(Dir().Write(name, WaveBuilder().Format(1, 2, rate, bits).Data(samples).Build()));
    return samples;
}

std::vector<uint8_t> PlaybackHarness::AddDff(
    const std::string& name, uint32_t dsdRate, uint16_t channels, uint32_t bytesPerChannel, uint32_t seed)
{
    std::vector<uint8_t> sound = TrackBytes(size_t{bytesPerChannel} * channels, seed);
    for (uint8_t& byte : sound) {
        // The idle byte is replaced with its successor so that no music byte can be mistaken for
        // DSD silence in the output.
        byte = byte == kDsdIdleByte ? static_cast<uint8_t>(kDsdIdleByte + 1) : byte;
    }
    AddFile(Dir().Write(name, DffBuilder().Properties(dsdRate, channels).Sound(sound).Build()));
    return sound;
}

void PlaybackHarness::ReadOutputWhenStarting(int32_t entryIndex, WrittenStream& into)
{
    // The handler runs on the player's event thread, and into is held by reference, so it must
    // outlive playback.
    recorder_.onStarted = [this, entryIndex, &into](const PlayStartInfo& info) {
        if (info.entryIndex == entryIndex) {
            into = ReadWrittenStream(LastOutput());
        }
    };
}

void PlaybackHarness::AddBroken(const std::string& name)
{
    // Four bytes that are not a wave file, given a wave source type and a 44100 Hz rate so the
    // entry still looks playable in the list.
    const auto path = Dir().Write(name, std::vector<uint8_t>{'n', 'o', 'p', 'e'});
    MusicTrackInfo info;
    info.path = path.u16string();
    info.sourceType = kSourceWave;
    info.title = u"Broken";
    info.format.nSamplesPerSec = 44100;
    playlist_->Store().InsertAt(info, playlist_->Store().GetEntryCount());
}

void PlaybackHarness::Start(bool ramMode, const std::u16string& device)
{
    // Settings are rebuilt on each Start from the device name, RAM mode and the decode mode chosen
    // earlier with SetDecodeMode.
    auto settings = std::make_shared<OutputSettingsStore>();
    OutputSettings values;
    values.deviceName = device;
    values.ramMode = ramMode ? 1 : 0;
    values.decodeMode = decodeMode_;
    settings->Set(values);
    PlaybackContext context;
    context.playlist = playlist_;
    context.sources = sources_;
    context.wrapper = output_.Wrapper();
    context.settings = settings;
    // The recorder receives every event, error and alert, which is why tests can wait on it alone.
    context.events = &recorder_;
    context.errors = &recorder_;
    context.alerts = &recorder_;
    player_ = std::make_shared<CThrAudioPlay>(context);
    player_->SetCallback(&recorder_);
    // The device list is built from this harness's driver tree, so the player sees only the
    // drivers registered here.
    player_->SetDeviceListSource([this] { return output_.DeviceList(); });
    player_->Start();
}

} // namespace sonavel::test
