#include "drivers/filewriter/FileWriterDriver.h"

#include "drivers/common/IoFormatSelectors.h"
#include "drivers/filewriter/FileSequence.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sonavel {

namespace {

// How long an unpaced device waits for the host's data at most, and how often it looks.
constexpr std::chrono::milliseconds kUnpacedDataPoll{1};

bool IsDsdType(int32_t type)
{
    return type == ASIOSTDSDInt8LSB1 || type == ASIOSTDSDInt8MSB1 || type == ASIOSTDSDInt8NER8;
}

} // namespace

FileWriterDriver::FileWriterDriver(FileWriterSettings settings)
    : DoubleBufferDriver(false), settings_(std::move(settings)), sampleRate_(settings_.rates.front())
{
    if (std::find(settings_.rates.begin(), settings_.rates.end(), 44100.0) != settings_.rates.end()) {
        sampleRate_ = 44100.0;
    }
}

FileWriterDriver::~FileWriterDriver()
{
    Shutdown();
}

ASIOBool FileWriterDriver::init(void*)
{
    return ASIOTrue;
}

void FileWriterDriver::getDriverName(char* name)
{
    CopyFieldText(name, 32, "File Writer");
}

AsioLong FileWriterDriver::getDriverVersion()
{
    return 1;
}

void FileWriterDriver::getErrorMessage(char* string)
{
    CopyFieldText(string, 124, writeFailed_ ? "cannot write the output file" : errorMessage_);
}

ASIOError FileWriterDriver::getChannels(AsioLong* numInputChannels, AsioLong* numOutputChannels)
{
    *numInputChannels = 0;
    *numOutputChannels = settings_.channels;
    return ASE_OK;
}

ASIOError FileWriterDriver::getLatencies(AsioLong* inputLatency, AsioLong* outputLatency)
{
    *inputLatency = 0;
    *outputLatency = settings_.bufferSize;
    return ASE_OK;
}

ASIOError FileWriterDriver::getBufferSize(
    AsioLong* minSize, AsioLong* maxSize, AsioLong* preferredSize, AsioLong* granularity)
{
    *minSize = *maxSize = *preferredSize = settings_.bufferSize;
    *granularity = 0;
    return ASE_OK;
}

bool FileWriterDriver::IsBufferSizeAllowed(AsioLong bufferSize) const
{
    // One-bit DSD halves must hold whole bytes.
    const int32_t type = ChannelType(0);
    const bool oneBit = type == ASIOSTDSDInt8LSB1 || type == ASIOSTDSDInt8MSB1;
    return bufferSize >= 8 && bufferSize <= (1 << 20) && (!oneBit || bufferSize % 8 == 0);
}

ASIOError FileWriterDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    const bool accepted =
        std::find(settings_.rates.begin(), settings_.rates.end(), sampleRate) != settings_.rates.end();
    return accepted ? ASE_OK : ASE_NoClock;
}

ASIOError FileWriterDriver::getSampleRate(ASIOSampleRate* sampleRate)
{
    *sampleRate = sampleRate_;
    return ASE_OK;
}

ASIOError FileWriterDriver::setSampleRate(ASIOSampleRate sampleRate)
{
    if (canSampleRate(sampleRate) != ASE_OK) {
        return ASE_NoClock;
    }
    sampleRate_ = sampleRate;
    return ASE_OK;
}

int32_t FileWriterDriver::ChannelType(AsioLong) const
{
    if (ioFormat_ == kASIODSDFormat) {
        return IsDsdType(settings_.type) ? settings_.type : ASIOSTDSDInt8MSB1;
    }
    return settings_.type;
}

ASIOError FileWriterDriver::getChannelInfo(ASIOChannelInfo* info)
{
    return FillChannelInfo(info);
}

ASIOError FileWriterDriver::controlPanel()
{
    return ASE_OK;
}

ASIOError FileWriterDriver::IoFormatFuture(AsioLong selector, void* opt)
{
    // The file writer stores PCM and native DSD alike.
    return AnswerIoFormatSelector(selector, opt, ioFormat_, [](ASIOIoFormatType type) {
        return type == kASIOPCMFormat || type == kASIODSDFormat;
    });
}

ASIOError FileWriterDriver::createBuffers(
    ASIOBufferInfo* bufferInfos, AsioLong numChannels, AsioLong bufferSize, const ASIOCallbacks* callbacks)
{
    const ASIOError result = DoubleBufferDriver::createBuffers(bufferInfos, numChannels, bufferSize, callbacks);
    asioMessage_ = result == ASE_OK ? callbacks->asioMessage : nullptr;
    askUnderrun_ = result == ASE_OK && callbacks->asioMessage != nullptr &&
                   callbacks->asioMessage(kAsioSelectorSupported, kAsioNoMusicYet, nullptr, nullptr) == 1;
    return result;
}

ASIOError FileWriterDriver::PrepareStream(AsioLong numChannels, AsioLong)
{
    // DSD words would carry PCM samples: noise for whoever plays the file.
    if (ioFormat_ == kASIOPCMFormat && IsDsdType(settings_.type)) {
        errorMessage_ = "a DSD sample type cannot carry PCM";
        return ASE_InvalidMode;
    }
    streamFormat_ = SampleFileFormat{ChannelType(0), numChannels, sampleRate_.load()};
    return ASE_OK;
}

void FileWriterDriver::ReleaseStream()
{
    if (file_ && !file_->Finish()) {
        writeFailed_ = true;
    }
}

ASIOError FileWriterDriver::StartStream()
{
    // The file is made when the stream starts, so buffers that a host creates and disposes again
    // without playing (to probe a device, or before it changes the rate) leave no empty file.
    if (!settings_.out.empty() && !(file_ && file_->Format() == streamFormat_)) {
        file_.reset();
        const auto path = NumberedPath(settings_.out, NextFileNumber(settings_.out));
        file_ = SampleFile::Create(path, streamFormat_);
        if (!file_) {
            errorMessage_ = "cannot create " + path.string();
            return ASE_HWMalfunction;
        }
    }
    if (settings_.speed > 0) {
        const double seconds = BufferSize() / (sampleRate_ * settings_.speed);
        period_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    }
    deadline_ = std::chrono::steady_clock::now();
    return ASE_OK;
}

void FileWriterDriver::StopStream()
{
    if (file_ && !file_->Finish()) {
        writeFailed_ = true;
    }
}

bool FileWriterDriver::HostHasNoMusicYet() const
{
    const auto message = asioMessage_.load();
    return askUnderrun_ && message != nullptr && message(kAsioNoMusicYet, 0, nullptr, nullptr) == 1;
}

bool FileWriterDriver::AwaitPeriod()
{
    if (settings_.speed <= 0) {
        // Without a clock the device waits for the host's music as long as the host says more is
        // coming, rather than record silence inside it; asking tells the host the device is there.
        while (!PauseRequested() && HostHasNoMusicYet()) {
            if (!WaitUntil(std::chrono::steady_clock::now() + kUnpacedDataPoll)) {
                return false;
            }
        }
        return !StopRequested();
    }
    deadline_ += period_;
    return WaitUntil(deadline_);
}

bool FileWriterDriver::ResumeDevice()
{
    deadline_ = std::chrono::steady_clock::now();
    return true;
}

bool FileWriterDriver::Deliver(int half)
{
    if (!file_) {
        return true;
    }
    std::vector<std::span<const uint8_t>> channels;
    channels.reserve(BufferCount());
    for (size_t buffer = 0; buffer < BufferCount(); ++buffer) {
        channels.push_back(Half(buffer, half));
    }
    // A file that cannot be written is a device that failed: the host hears of it and stops.
    if (!file_->Append(channels)) {
        writeFailed_ = true;
        return false;
    }
    return true;
}

void FileWriterDriver::DeliverAtStop(int half)
{
    Deliver(half);
}

} // namespace sonavel
