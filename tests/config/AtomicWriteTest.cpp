/*
 * Tests WriteFileAtomically on a real directory. Regular files, whether reached directly or
 * through relative, chained or dangling links, are replaced where they live, with links and
 * permissions kept and no temporary file left. Anything that is not a regular file is refused with
 * errno set and keeps its type.
 */
#include "config/ConfigFileIo.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace sonavel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string Text(const fs::path& path)
{
    const auto bytes = test::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(AtomicWriteTest, RegularFilesAreReplacedWhereTheyLiveAndLinksStay)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "dotfiles");
    dir.WriteText("dotfiles/config.ini", "old");
    fs::permissions(dir.Path() / "dotfiles/config.ini", fs::perms(0640));
    // config.ini is a relative link, chain.ini links to that link, and dangling.ini points by
    // absolute path at a file that does not exist yet.
    fs::create_symlink("dotfiles/config.ini", dir.Path() / "config.ini");
    fs::create_symlink("config.ini", dir.Path() / "chain.ini");
    fs::create_symlink(dir.Path() / "dotfiles/new.ini", dir.Path() / "dangling.ini");

    // Each case pairs the path that is written with the file whose content must change once links
    // are followed.
    struct Case {
        const char* written;
        const char* readBack;
    } cases[] = {
        {"plain.ini", "plain.ini"},
        {"config.ini", "dotfiles/config.ini"},
        {"chain.ini", "dotfiles/config.ini"},
        {"dangling.ini", "dotfiles/new.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_TRUE(WriteFileAtomically(dir.Path() / c.written, std::string("new ") + c.written));
        EXPECT_EQ(Text(dir.Path() / c.readBack), std::string("new ") + c.written);
    }
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "config.ini"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "chain.ini"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "dangling.ini"));
    EXPECT_EQ(fs::status(dir.Path() / "dotfiles/config.ini").permissions(), fs::perms(0640))
        << "permissions kept";
    // A leftover file with a .tmp extension anywhere in the tree fails the test.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST(AtomicWriteTest, WhatIsNoRegularFileIsRefusedAndLeftAsItIs)
{
    TempDir dir;
    const auto fifo = dir.Path() / "fifo.ppl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir.Path() / "folder.ppl");
    std::vector<fs::path> targets{fifo, dir.Path() / "folder.ppl"};
    const auto node = dir.Path() / "full.ppl";
    // Creating a device node can fail without privileges, so that target is added only when mknod
    // succeeds.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        targets.push_back(node);
    }
    // A temporary name taken by a FIFO must not block the writer either.
    ASSERT_EQ(::mkfifo(AtomicTempPath(dir.Path() / "blocked.ppl").c_str(), 0600), 0);
    dir.WriteText("blocked.ppl", "kept");
    targets.push_back(dir.Path() / "blocked.ppl");
    for (const auto& target : targets) {
        SCOPED_TRACE(target.filename().string());
        const auto before = fs::status(target).type();
        // errno is cleared first so the check below shows that the failed write set it.
        errno = 0;
        EXPECT_FALSE(WriteFileAtomically(target, "replacement"));
        EXPECT_NE(errno, 0);
        EXPECT_EQ(fs::status(target).type(), before);
    }
    EXPECT_EQ(Text(dir.Path() / "blocked.ppl"), "kept");
}

} // namespace
} // namespace sonavel
