#include "tests/support/DsfBuilder.h"
#include "tests/tools/CliFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace sonavel {
namespace {

using test::CliFixture;
using test::FileText;

// A small file system that is full, or, where mounting is not allowed, a file size limit that
// makes the program's writes fail the same way (with EFBIG instead of ENOSPC).
class FullSpace {
  public:
    explicit FullSpace(const std::filesystem::path& folder) : folder_(folder)
    {
        std::filesystem::create_directories(folder);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~FullSpace()
    {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    FullSpace(const FullSpace&) = delete;
    FullSpace& operator=(const FullSpace&) = delete;

    // Fills what is left, after the files a test put there.
    void Fill() const
    {
        if (mounted_) {
            std::ofstream filler(folder_ / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size())) {
            }
        }
    }
    test::RunOptions Options() const
    {
        test::RunOptions options;
        options.fileSizeLimit = mounted_ ? 0 : 4096;
        return options;
    }

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

std::string NinePlaylist(const std::string& file)
{
    std::string text = "\xef\xbb\xbf";
    for (int i = 0; i < 9; ++i) {
        text += "\"" + file + "\",2,\"\",\"\",75,0,74\r\n";
    }
    return text;
}

TEST(SafeWritesTest, APlaylistIsWrittenWholeOrNotAtAll)
{
    CliFixture dir;
    const std::string wave = dir.Wave("a.wav", 44100).string();
    const std::string kept = NinePlaylist(wave);
    std::filesystem::create_directories(dir / "real");
    const auto write = [&](const std::string& name) { std::ofstream(dir / name, std::ios::binary) << kept; };
    const std::string fresh = "\xef\xbb\xbf\"" + wave + "\",2,\"\",\"\",75,0,74\r\n";
    ASSERT_EQ(::mkfifo((dir / "fifo.ppl").c_str(), 0600), 0);
    const bool node = ::mknod((dir / "full.ppl").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    struct Case {
        const char* name;
        std::string out;
        std::vector<std::string> files;
        int status;
        std::string err;
        std::string left; // what `out` holds afterwards, read through a link
    };
    write("keep.ppl");
    write("real/target.ppl");
    std::filesystem::create_symlink("real/target.ppl", dir / "link.ppl");
    std::filesystem::create_symlink("real/new.ppl", dir / "dangling.ppl");
    const std::string missing = (dir / "nosuch*.flac").string();
    std::vector<Case> cases = {
        {"nothing added",
         "keep.ppl",
         {missing},
         1,
         "sonavel-cli: " + missing + ": No such file or directory\nsonavel-cli: nothing to write; " +
             (dir / "keep.ppl").string() + " is left as it was\n",
         kept},
        {"a link stays a link", "link.ppl", {wave}, 0, "", fresh},
        {"a dangling link gets its file", "dangling.ppl", {wave}, 0, "", fresh},
        {"a FIFO is refused",
         "fifo.ppl",
         {wave},
         1,
         "sonavel-cli: " + (dir / "fifo.ppl").string() + ": not a regular file\n",
         ""},
        {"a folder is refused",
         "real",
         {wave},
         1,
         "sonavel-cli: " + (dir / "real").string() + ": not a regular file\n",
         ""},
    };
    if (node) {
        cases.push_back({"a device node is refused",
                         "full.ppl",
                         {wave},
                         1,
                         "sonavel-cli: " + (dir / "full.ppl").string() + ": not a regular file\n",
                         ""});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"playlist", "--out", (dir / c.out).string()};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const auto result = dir.Cli(args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        if (!c.left.empty()) {
            EXPECT_EQ(FileText(dir / c.out), c.left);
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ppl"));
    EXPECT_EQ(FileText(dir / "real/target.ppl"), fresh);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.ppl"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.ppl"));
    if (node) {
        EXPECT_TRUE(std::filesystem::is_character_file(dir / "full.ppl"));
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST(SafeWritesTest, AFullDiskIsAnErrorAndLeavesTheOldPlaylist)
{
    CliFixture dir;
    std::vector<std::string> waves;
    for (int i = 0; i < 40; ++i) {
        waves.push_back(dir.Wave("track-with-a-long-name-" + std::to_string(i) + ".wav", 441).string());
    }
    const FullSpace space(dir / "disk");
    const std::string kept = NinePlaylist(waves.front());
    std::ofstream(dir / "disk" / "keep.ppl", std::ios::binary) << kept;
    space.Fill();
    std::vector<std::string> args{"playlist", "--out", (dir / "disk" / "keep.ppl").string()};
    args.insert(args.end(), waves.begin(), waves.end());
    const auto result = dir.Cli(args, space.Options());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err.rfind("sonavel-cli: " + (dir / "disk" / "keep.ppl").string() + ": cannot write: ", 0), 0u)
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FileText(dir / "disk" / "keep.ppl"), kept);
    EXPECT_FALSE(std::filesystem::exists(dir / "disk" / "keep.ppl.tmp"));
}

TEST(SafeWritesTest, ARenderOntoAFullDiskIsAnErrorAndLeavesTheOldFileAsItWas)
{
    CliFixture dir;
    const auto wave = dir.Wave("a.wav", 44100 * 2);
    const FullSpace space(dir / "disk");
    const auto out = dir / "disk" / "out.wav";
    std::ofstream(out) << "an earlier render";
    space.Fill();
    const auto result =
        dir.Cli({"render", "--speed", "0", "--out", out.string(), wave.string()}, space.Options());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("sonavel-cli: " + out.string() + ": no complete file was written\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("wrote: "), std::string::npos) << result.out;
    EXPECT_EQ(FileText(out), "an earlier render");
    EXPECT_EQ(test::HiddenEntries(dir / "disk"), std::vector<std::string>{}) << "the unfinished file is gone";

    const auto missingFolder = dir.Cli({"render", "--out", "/nonexistent/dir/y.wav", wave.string()});
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_EQ(missingFolder.err, "sonavel-cli: /nonexistent/dir/y.wav: No such file or directory\n");
}

TEST(SafeWritesTest, TracksTheFileWriterRefusesAreAFailureThatLeavesTheOldFile)
{
    CliFixture dir;
    const auto wave = dir.Wave("a.wav", 4410);
    const std::vector<uint8_t> left(2822400 / 8 / 10, 0x69);
    const std::vector<uint8_t> right(left.size(), 0x96);
    const auto image = test::DsfBuilder({}, {left, right}).Build();
    const auto dsf = dir / "a.dsf";
    std::ofstream(dsf, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    const auto out = dir / "existing.wav";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> environment;
    } cases[] = {
        {"a rate the file writer does not take", {wave.string()}, {"SONAVEL_FILEWRITER_RATES=48000"}},
        {"DoP into a DSD sample type", {"--dsd", "dop", "--type", "32", dsf.string()}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(out) << "an earlier render";
        std::vector<std::string> args{"render", "--speed", "0", "--out", out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        test::RunOptions options;
        options.environment = c.environment;
        const auto result = dir.Cli(args, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out.find("wrote: "), std::string::npos) << result.out;
        EXPECT_NE(result.err.find("sonavel-cli: " + out.string() + ": no complete file was written\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(FileText(out), "an earlier render");
    }
    EXPECT_EQ(test::HiddenEntries(dir.Path()), std::vector<std::string>{});
}

TEST(SafeWritesTest, ResultsThatCannotBeWrittenAreAFailure)
{
    CliFixture dir;
    const auto wave = dir.Wave("a.wav", 441);
    test::RunOptions full;
    full.stdoutPath = "/dev/full";
    const auto result = dir.Cli({"info", wave.string()}, full);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "sonavel-cli: cannot write the results to standard output\n");
}

TEST(SafeWritesTest, ARenderLeavesNumberedFilesItDidNotWriteAndNamesOnlyItsOwn)
{
    CliFixture dir;
    // A take of the user's that is also an input, and a track at another rate: a second file.
    const auto take = dir.Wave("x.2.wav", 4410);
    const auto other = dir.Wave("b.wav", 4800, 16, 48000);
    const std::string takeBytes = FileText(take);
    const auto out = dir / "x.wav";
    std::ofstream(out) << "an earlier render";
    std::ofstream(dir / "x.3.wav") << "its second file";
    std::ofstream(dir / "x.5.wav") << "the user's";
    const auto result =
        dir.Cli({"render", "--speed", "0", "--out", out.string(), take.string(), other.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\nwrote: " + out.string() + "\nwrote: " + (dir / "x.4.wav").string() +
                              "\ntracks: 2,"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(test::MusicFrames(out), 4410u);
    EXPECT_EQ(test::MusicFrames(dir / "x.4.wav"), 4800u);
    EXPECT_TRUE(FileText(take) == takeBytes) << "the take is untouched";
    EXPECT_EQ(FileText(dir / "x.3.wav"), "its second file");
    EXPECT_EQ(FileText(dir / "x.5.wav"), "the user's");
    EXPECT_EQ(test::HiddenEntries(dir.Path()), std::vector<std::string>{});
}

TEST(SafeWritesTest, AnOutputThatIsAnInputIsRefusedBeforeAnythingPlays)
{
    CliFixture dir;
    const auto wave = dir.Wave("a.wav", 4410);
    const std::string music = FileText(wave);
    std::filesystem::create_symlink("a.wav", dir / "link.wav");
    std::filesystem::create_hard_link(wave, dir / "second-name.wav");
    std::ofstream(dir / "list.ppl", std::ios::binary) << NinePlaylist(wave.string());
    const struct {
        const char* name;
        const char* out;
        const char* input;
    } cases[] = {
        {"the same name", "a.wav", "a.wav"},
        {"a link to the input", "link.wav", "a.wav"},
        {"another name of the input", "second-name.wav", "a.wav"},
        {"the file of a playlist entry", "a.wav", "list.ppl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = (dir / c.out).string();
        const auto result = dir.Cli({"render", "--speed", "0", "--out", out, (dir / c.input).string()});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "sonavel-cli: " + out + ": the output is the input " + wave.string() +
                                  "; choose another --out\n");
        EXPECT_EQ(result.out.find("track 1/"), std::string::npos) << result.out;
        EXPECT_TRUE(FileText(wave) == music) << "the input is untouched";
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.wav"));
    EXPECT_EQ(test::HiddenEntries(dir.Path()), std::vector<std::string>{});
}

} // namespace
} // namespace sonavel
