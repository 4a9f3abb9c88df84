#include "tags/Id3v2Reader.h"
#include "tests/support/Id3Builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sonavel {
namespace {

using test::BuildId3Tag;
using test::Id3Frame;
using test::Id3Layout;
using test::Id3Text;

// A frame as the reader handed it over.
struct Seen {
    std::string id;
    Id3v2Text text;
    std::string content;

    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << seen.id << " " << static_cast<int>(seen.text) << " \"" << seen.content << "\" ("
         << seen.content.size() << " bytes)";
}

struct Walked {
    Id3v2Walk walk;
    std::vector<Seen> frames;
};

Walked Walk(const std::vector<uint8_t>& tag)
{
    Walked walked;
    walked.walk = ReadId3v2Frames(tag, [&walked](const Id3v2Frame& frame) {
        walked.frames.push_back(
            {std::string(frame.id), frame.text, std::string(frame.content.begin(), frame.content.end())});
    });
    return walked;
}

std::string Utf8(std::string_view text)
{
    std::string content(1, '\x03');
    return content.append(text);
}

std::vector<uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// The bytes of a literal that may hold zero bytes, without its terminating zero.
template <size_t N> std::vector<uint8_t> Raw(const char (&literal)[N])
{
    return {literal, literal + N - 1};
}

std::vector<uint8_t> Patched(std::vector<uint8_t> tag, size_t at, uint8_t value)
{
    tag[at] = value;
    return tag;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> tag, size_t bytes)
{
    tag.resize(tag.size() - bytes);
    return tag;
}

std::vector<uint8_t> WithFooter(std::vector<uint8_t> tag)
{
    tag[5] |= 0x10;
    const std::vector<uint8_t> footer{'3', 'D', 'I', tag[3], 0, tag[5], tag[6], tag[7], tag[8], tag[9]};
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

TEST(Id3v2ReaderTest, VersionsSizesUnsynchronisationAndExtendedHeaders)
{
    using enum Id3v2Text;
    using enum Id3v2Walk;
    const std::string longTitle(200, 'L');
    // 254 characters make a content of 255 bytes: its size ends in 0xFF, which unsynchronisation
    // follows with a zero byte inside the frame header.
    const std::string sizeEndsInFF(254, 's');
    const std::vector<uint8_t> utf16{1, 0xFF, 0xFE, 'A', 0};
    const std::string utf16Text(utf16.begin(), utf16.end());
    const std::vector<Id3Frame> four = {{"TIT2", Id3Text(3, "Title")},
                                        {"TPE1", Id3Text(3, "Artist")},
                                        {"TALB", Id3Text(3, "Album")},
                                        {"TRCK", Id3Text(3, "4/9")}};
    const std::vector<Seen> fourSeen = {{"TIT2", kTitle, Utf8("Title")},
                                        {"TPE1", kArtist, Utf8("Artist")},
                                        {"TALB", kAlbum, Utf8("Album")},
                                        {"TRCK", kTrack, Utf8("4/9")}};
    const auto titleFrame = [](const std::string& text) {
        return std::vector<Id3Frame>{{"TIT2", Id3Text(3, text)}};
    };
    const std::vector<Seen> titleSeen = {{"TIT2", kTitle, Utf8("Title")}};
    const auto v = [](uint8_t version) { return Id3Layout{.version = version}; };

    struct Case {
        const char* what;
        std::vector<uint8_t> tag;
        Id3v2Walk walk;
        std::vector<Seen> frames;
    };
    const Case cases[] = {
        {"2.2: three-character ids, 24-bit sizes",
         BuildId3Tag({{"TT2", Id3Text(3, "Title")},
                      {"TP1", Id3Text(3, "Artist")},
                      {"TAL", Id3Text(3, "Album")},
                      {"TRK", Id3Text(3, "7")},
                      {"COM", Raw("\0eng")}},
                     v(2)),
         kComplete,
         {{"TT2", kTitle, Utf8("Title")},
          {"TP1", kArtist, Utf8("Artist")},
          {"TAL", kAlbum, Utf8("Album")},
          {"TRK", kTrack, Utf8("7")},
          {"COM", kOther, std::string("\0eng", 4)}}},
        {"2.3: plain sizes", BuildId3Tag(four, v(3)), kComplete, fourSeen},
        {"2.4: synchsafe sizes", BuildId3Tag(four, v(4)), kComplete, fourSeen},
        {"2.3: a title over 127 bytes",
         BuildId3Tag(titleFrame(longTitle), v(3)),
         kComplete,
         {{"TIT2", kTitle, Utf8(longTitle)}}},
        // Its size (201) is 0x00 0x00 0x01 0x49 synchsafe; read as a plain integer it overruns.
        {"2.4: a title over 127 bytes",
         BuildId3Tag(titleFrame(longTitle), v(4)),
         kComplete,
         {{"TIT2", kTitle, Utf8(longTitle)}}},
        {"ids in lower case name the same texts; others are handed over too",
         BuildId3Tag({{"TXXX", Id3Text(3, "x")}, {"tpe1", Id3Text(3, "a")}}, v(4)),
         kComplete,
         {{"TXXX", kOther, Utf8("x")}, {"tpe1", kArtist, Utf8("a")}}},
        {"2.2: the whole tag unsynchronised, frame headers included",
         BuildId3Tag({{"TT2", Id3Text(0, sizeEndsInFF)}, {"TP1", utf16}},
                     {.version = 2, .unsynchronise = true}),
         kComplete,
         {{"TT2", kTitle, '\0' + sizeEndsInFF}, {"TP1", kArtist, utf16Text}}},
        {"2.3: the whole tag unsynchronised, frame headers included",
         BuildId3Tag({{"TIT2", Id3Text(0, sizeEndsInFF)}, {"TPE1", utf16}},
                     {.version = 3, .unsynchronise = true}),
         kComplete,
         {{"TIT2", kTitle, '\0' + sizeEndsInFF}, {"TPE1", kArtist, utf16Text}}},
        {"2.4: frames unsynchronised, sizes count the stored bytes",
         BuildId3Tag({{"TPE1", utf16}, {"TIT2", Id3Text(0, sizeEndsInFF)}},
                     {.version = 4, .unsynchronise = true}),
         kComplete,
         {{"TPE1", kArtist, utf16Text}, {"TIT2", kTitle, '\0' + sizeEndsInFF}}},
        {"2.4: unsynchronisation flagged in the tag header only",
         BuildId3Tag({{"TPE1", utf16}},
                     {.version = 4, .unsynchronise = true, .unsynchroniseByTagFlagOnly = true}),
         kComplete,
         {{"TPE1", kArtist, utf16Text}}},
        {"2.3: extended header of six bytes and the padding it declares",
         BuildId3Tag(titleFrame("Title"),
                     {.version = 3, .extendedHeader = {0, 0, 0, 6, 0, 0, 0, 0, 0, 4}, .padding = 4}),
         kComplete, titleSeen},
        {"2.3: extended header with CRC",
         BuildId3Tag(titleFrame("Title"),
                     {.version = 3, .extendedHeader = {0, 0, 0, 10, 0x80, 0, 0, 0, 0, 0, 1, 2, 3, 4}}),
         kComplete, titleSeen},
        {"2.3: extended header, unsynchronised with the tag",
         BuildId3Tag(titleFrame("Title"),
                     {.version = 3,
                      .unsynchronise = true,
                      .extendedHeader = {0, 0, 0, 10, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}),
         kComplete, titleSeen},
        {"2.4: extended header with a synchsafe size that counts itself",
         BuildId3Tag(titleFrame("Title"), {.version = 4, .extendedHeader = {0, 0, 0, 6, 1, 0}}), kComplete,
         titleSeen},
        {"2.4: extended header with CRC",
         BuildId3Tag(titleFrame("Title"),
                     {.version = 4, .extendedHeader = {0, 0, 0, 12, 1, 0x20, 5, 1, 2, 3, 4, 5}}),
         kComplete, titleSeen},
        {"2.4: a footer after the frames", WithFooter(BuildId3Tag(titleFrame("Title"), v(4))), kComplete,
         titleSeen},
        {"2.3: extended header of a size it never has",
         BuildId3Tag(titleFrame("Title"),
                     {.version = 3, .extendedHeader = {0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}}),
         kAbsent,
         {}},
        {"2.3: extended header declaring padding beyond the tag",
         BuildId3Tag(titleFrame("Title"), {.version = 3, .extendedHeader = {0, 0, 0, 6, 0, 0, 0, 0, 1, 0}}),
         kAbsent,
         {}},
        {"2.4: extended header smaller than six bytes",
         BuildId3Tag(titleFrame("Title"), {.version = 4, .extendedHeader = {0, 0, 0, 2, 1, 0}}),
         kAbsent,
         {}},
        {"2.4: extended header larger than the tag",
         BuildId3Tag(titleFrame("Title"), {.version = 4, .extendedHeader = {0, 0, 0x7F, 0x7F, 1, 0}}),
         kAbsent,
         {}},
        {"padding ends the frames",
         BuildId3Tag({{"TIT2", Id3Text(3, "Title")}, {std::string(4, '\0'), Id3Text(3, "hidden")}}, v(3)),
         kComplete, titleSeen},
        {"2.3: compressed and encrypted frames are passed over, a group byte is taken off",
         BuildId3Tag({{"TIT2", Raw("\0\0\0\x09xxxx"), 0x80},
                      {"TPE1", Raw("\x01\x03x"), 0x40},
                      {"TALB", Raw("\x07\x03G"), 0x20}},
                     v(3)),
         kComplete,
         {{"TALB", kAlbum, Utf8("G")}}},
        {"2.4: compressed and encrypted frames are passed over, group byte and data length are taken off",
         BuildId3Tag({{"TIT2", Raw("\0\0\0\x09xxxx"), 0x09},
                      {"TPE1", Raw("\x01\x03x"), 0x04},
                      {"TALB", Raw("\x07\0\0\0\x02\x03G"), 0x41},
                      {"TRCK", Raw("\0\0"), 0x01}},
                     v(4)),
         kComplete,
         {{"TALB", kAlbum, Utf8("G")}}},
        {"a frame running past the tag cuts it after the frames before it",
         Patched(BuildId3Tag({{"TIT2", Id3Text(3, "Title")}, {"TPE1", Id3Text(3, "Lost")}}, v(3)),
                 10 + 16 + 7, 0x7F),
         kCut, titleSeen},
        {"bytes ending before the tag does cut it",
         Cut(BuildId3Tag({{"TIT2", Id3Text(3, "Title")}, {"TPE1", Id3Text(3, "Lost")}}, v(3)), 2), kCut,
         titleSeen},
        {"bytes ending inside the tag's padding",
         Cut(BuildId3Tag(titleFrame("Title"), {.version = 3, .padding = 8}), 4), kCut, titleSeen},
        {"version 2.5", BuildId3Tag(four, v(5)), kAbsent, {}},
        {"a revision other than 0", Patched(BuildId3Tag(four, v(3)), 4, 1), kAbsent, {}},
        {"2.2: a compressed tag",
         Patched(BuildId3Tag({{"TT2", Id3Text(3, "x")}}, v(2)), 5, 0x40),
         kAbsent,
         {}},
        {"a tag larger than the reader takes", {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, kAbsent, {}},
        {"no tag", Bytes("TAG and more bytes"), kAbsent, {}},
        {"a header cut short", Bytes("ID3\x03"), kAbsent, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Walked walked = Walk(c.tag);
        EXPECT_EQ(walked.walk, c.walk);
        EXPECT_EQ(walked.frames, c.frames);
    }
}

TEST(Id3v2ReaderTest, TagBytesCountHeaderAndFooter)
{
    const auto tag = BuildId3Tag({{"TIT2", Id3Text(3, std::string(300, 'x'))}}, {.version = 4});
    EXPECT_EQ(Id3v2TagBytes(tag), tag.size());
    EXPECT_EQ(Id3v2TagBytes(WithFooter(tag)), tag.size() + 10);
    auto v23 = BuildId3Tag({{"TIT2", Id3Text(3, "x")}});
    v23[5] = 0x10;
    EXPECT_EQ(Id3v2TagBytes(v23), v23.size());
    EXPECT_EQ(Id3v2TagBytes(Bytes("ID3\x03\0\0\0\0\x01")), 0u);
    EXPECT_EQ(Id3v2TagBytes(Bytes("RIFF....WAVE")), 0u);
}

} // namespace
} // namespace sonavel
