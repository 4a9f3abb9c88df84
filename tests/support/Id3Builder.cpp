#include "tests/support/Id3Builder.h"

#include <algorithm>

namespace sonavel::test {

namespace {

void AppendSize(std::vector<uint8_t>& out, uint32_t size, size_t bytes, bool synchsafe)
{
    const int bitsPerByte = synchsafe ? 7 : 8;
    for (size_t i = bytes; i-- > 0;) {
        out.push_back(static_cast<uint8_t>((size >> (i * bitsPerByte)) & (synchsafe ? 0x7F : 0xFF)));
    }
}

// A zero byte after every 0xFF, so that no byte pair reads as an MPEG sync word.
std::vector<uint8_t> Unsynchronise(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;
    for (const uint8_t byte : bytes) {
        out.push_back(byte);
        if (byte == 0xFF) {
            out.push_back(0);
        }
    }
    return out;
}

} // namespace

std::vector<uint8_t> Id3Text(uint8_t encoding, std::string_view text)
{
    std::vector<uint8_t> content(text.size() + 1, encoding);
    std::copy(text.begin(), text.end(), content.begin() + 1);
    return content;
}

std::vector<uint8_t> BuildId3Tag(const std::vector<Id3Frame>& frames, const Id3Layout& layout)
{
    const bool v24 = layout.version == 4;
    const bool unsynchroniseFrames = layout.unsynchronise && v24;
    std::vector<uint8_t> body = layout.extendedHeader;
    for (const Id3Frame& frame : frames) {
        const auto content = unsynchroniseFrames ? Unsynchronise(frame.content) : frame.content;
        body.insert(body.end(), frame.id.begin(), frame.id.end());
        AppendSize(body, static_cast<uint32_t>(content.size()), layout.version == 2 ? 3 : 4, v24);
        if (layout.version > 2) {
            const bool flagged = unsynchroniseFrames && !layout.unsynchroniseByTagFlagOnly;
            body.push_back(0);
            body.push_back(static_cast<uint8_t>(frame.format | (flagged ? 0x02 : 0)));
        }
        body.insert(body.end(), content.begin(), content.end());
    }
    body.insert(body.end(), layout.padding, 0);
    if (layout.unsynchronise && !v24) {
        body = Unsynchronise(body);
    }
    const uint8_t flags =
        static_cast<uint8_t>((layout.unsynchronise ? 0x80 : 0) | (layout.extendedHeader.empty() ? 0 : 0x40));
    std::vector<uint8_t> tag{'I', 'D', '3', layout.version, 0, flags};
    AppendSize(tag, static_cast<uint32_t>(body.size()), 4, true);
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

} // namespace sonavel::test
