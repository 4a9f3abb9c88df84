#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonavel::test {

// One frame of a test tag: its id (three characters for version 2.2), its content as it reads
// after unsynchronisation is undone, and the format flag byte of versions 2.3 and 2.4.
struct Id3Frame {
    std::string id;
    std::vector<uint8_t> content;
    uint8_t format = 0;
};

struct Id3Layout {
    uint8_t version = 3;
    // Version 2.2 and 2.3: the whole tag after its header; 2.4: each frame, flagged in its format
    // byte unless `unsynchroniseByTagFlagOnly`.
    bool unsynchronise = false;
    bool unsynchroniseByTagFlagOnly = false;
    // Written as given after the tag header, with the extended-header flag set.
    std::vector<uint8_t> extendedHeader = {};
    size_t padding = 0;
};

// The content of a text frame: encoding code, then the text.
std::vector<uint8_t> Id3Text(uint8_t encoding, std::string_view text);

// An ID3v2 tag holding `frames` in order.
std::vector<uint8_t> BuildId3Tag(const std::vector<Id3Frame>& frames, const Id3Layout& layout = {});

} // namespace sonavel::test
