#include "drivers/filewriter/SampleFile.h"

#include "drivers/filewriter/SampleFileFormats.h"

namespace sonavel {

namespace {

constexpr size_t kStreamBufferBytes = 1u << 20;

} // namespace

std::unique_ptr<SampleFile> SampleFile::Create(
    const std::filesystem::path& path, const SampleFileFormat& format)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return nullptr;
    }
    std::unique_ptr<SampleFile> sampleFile(new SampleFile(file, path, format, CreateSampleLayout(format)));
    if (!sampleFile->WriteHeader()) {
        return nullptr;
    }
    return sampleFile;
}

SampleFile::SampleFile(std::FILE* file, std::filesystem::path path, const SampleFileFormat& format,
                       std::unique_ptr<SampleLayout> layout)
    : file_(file), path_(std::move(path)),
      buffer_(std::make_unique_for_overwrite<char[]>(kStreamBufferBytes)), format_(format),
      layout_(std::move(layout))
{
    // Half buffers are small: one write to the file per megabyte, not one per buffer switch.
    std::setvbuf(file_, buffer_.get(), _IOFBF, kStreamBufferBytes);
}

SampleFile::~SampleFile()
{
    if (file_ == nullptr) {
        return;
    }
    const auto trailer = layout_->Trailer(dataBytes_);
    const bool ended =
        trailer.empty() || (std::fseek(file_, 0, SEEK_END) == 0 &&
                            std::fwrite(trailer.data(), 1, trailer.size(), file_) == trailer.size());
    if (!ended) {
        Fail();
        return;
    }
    // A failed header write has removed the file already.
    if (!WriteHeader()) {
        return;
    }
    if (std::fclose(file_) != 0) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

bool SampleFile::Append(std::span<const std::span<const uint8_t>> channels)
{
    if (file_ == nullptr) {
        return false;
    }
    scratch_.clear();
    layout_->Encode(channels, scratch_);
    if (std::fwrite(scratch_.data(), 1, scratch_.size(), file_) != scratch_.size()) {
        return Fail();
    }
    dataBytes_ += scratch_.size();
    return true;
}

bool SampleFile::Finish()
{
    return file_ != nullptr && WriteHeader();
}

bool SampleFile::WriteHeader()
{
    const auto header = layout_->Header(dataBytes_);
    const bool written = std::fseek(file_, 0, SEEK_SET) == 0 &&
        std::fwrite(header.data(), 1, header.size(), file_) == header.size() &&
        std::fseek(file_, 0, SEEK_END) == 0;
    return (std::fflush(file_) == 0 && written) || Fail();
}

bool SampleFile::Fail()
{
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    return false;
}

} // namespace sonavel
