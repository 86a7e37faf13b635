/*
 * Tests reading, replacing and limiting files, making folders, following links and choosing the
 * data folder, all against the real file system. Errors are compared by their codes, and the
 * entries of a folder are counted to show that no temporary file stays behind. Tests that depend
 * on the umask set it for the whole process and put it back right after the calls they measure.
 * One test runs a second thread that keeps swapping a folder for a link.
 */
#include "core/base/DataFolder.hpp"
#include "core/base/Files.hpp"

#include "core/base/tests/TempDir.hpp"
#include "core/base/tests/Umask.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace corvane {
namespace {

using testing::TempDir;
using testing::Umask;

// Gives the number of the error thrown, or 0 when nothing was thrown. An exception that isn't a
// system_error passes through and fails the test.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

// Follows links, so for a link this is the mode of the file it leads to.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(Files, WritesAndReplacesWholeFiles) {
    TempDir dir;
    const auto path = dir / "doc.json";
    writeFileAtomically(path, "first");
    EXPECT_EQ(readFile(path), "first");
    // Going from short to long to empty shows that the content is replaced as a whole: no tail of
    // a longer version stays behind a shorter one.
    writeFileAtomically(path, std::string(200000, 'x'));
    EXPECT_EQ(readFile(path).size(), 200000u);
    writeFileAtomically(path, "");
    EXPECT_EQ(readFile(path), "");
    // Nothing but the document is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, ModeFollowsTheUmaskUnlessGiven) {
    TempDir dir;
    // With 022 a default of 0666 becomes 0644, while the mode 0600 given outright stays 0600.
    const mode_t old = ::umask(022);
    writeFileAtomically(dir / "public", "x");
    writeFileAtomically(dir / "private", "x", 0600);
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "public"), 0644u);
    EXPECT_EQ(modeOf(dir / "private"), 0600u);
}

TEST(Files, FailuresNameTheErrorAndLeaveNothingBehind) {
    TempDir dir;
    EXPECT_EQ(errorOf([&] { readFile(dir / "missing"); }), ENOENT);
    EXPECT_EQ(errorOf([&] { readFile(dir.path()); }), EISDIR);
    // Neither "no" nor "such" exists: writing a file doesn't make its parent folders.
    EXPECT_EQ(errorOf([&] { writeFileAtomically(dir / "no" / "such" / "folder.json", "x"); }), ENOENT);

    // Renaming over a folder fails: the folder and its content stay, the
    // temporary file is gone.
    std::filesystem::create_directory(dir / "taken");
    writeFileAtomically(dir / "taken" / "inside", "kept");
    // Only the failure itself is asserted, not which error it is.
    EXPECT_NE(errorOf([&] { writeFileAtomically(dir / "taken", "x"); }), 0);
    EXPECT_EQ(readFile(dir / "taken" / "inside"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, AWriterTakesPiecesAndLeavesNothingUncommitted) {
    TempDir dir;
    const auto path = dir / "export.txt";
    writeFileAtomically(path, "old");
    {
        // The scope matters: leaving it destroys the writer, and any temporary file must be gone
        // before the entries are counted at the end.
        AtomicFileWriter file(path);
        file.write("new ");
        file.write("content");
        EXPECT_EQ(readFile(path), "old") << "untouched until the commit";
        file.commit();
    }
    EXPECT_EQ(readFile(path), "new content");
    {
        // Destroyed without a commit, so the half-written text is dropped and the earlier content
        // stays.
        AtomicFileWriter abandoned(path);
        abandoned.write("half of it");
    }
    EXPECT_EQ(readFile(path), "new content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file left";
}

TEST(Files, ADocumentIsARegularFileOfAtMostTheLimit) {
    TempDir dir;
    writeFileAtomically(dir / "doc.json", "{}");
    std::filesystem::create_symlink("doc.json", dir / "link.json");
    EXPECT_EQ(readDocument(dir / "doc.json"), "{}");
    EXPECT_EQ(readDocument(dir / "link.json"), "{}");
    // The limit itself is still allowed; the huge file further down is one byte longer and is
    // refused.
    writeFileAtomically(dir / "full.json", std::string(maxDocumentBytes, ' '));
    EXPECT_EQ(readDocument(dir / "full.json").size(), maxDocumentBytes);

    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // This device never comes to an end, so it has to be refused for its kind before anything
    // tries to read it whole.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
    writeFileAtomically(dir / "huge.json", "");
    // Sets the length without writing the bytes, which makes an oversized file cheap to have.
    std::filesystem::resize_file(dir / "huge.json", maxDocumentBytes + 1);
    std::filesystem::create_symlink("huge.json", dir / "huge-link.json");
    std::filesystem::create_symlink("nothing.json", dir / "dangling.json");
    // A std::error_code holds either kind of error, so system errors and the document's own ones
    // fit in one table.
    struct Case {
        const char* name;
        std::error_code error;
    };
    // Each returns at once: a FIFO is not waited on, a device is not read.
    const Case cases[] = {
        {"missing.json", std::make_error_code(std::errc::no_such_file_or_directory)},
        {"dangling.json", std::make_error_code(std::errc::no_such_file_or_directory)},
        {".", std::make_error_code(std::errc::is_a_directory)},
        {"fifo.json", DocumentError::notRegularFile},
        {"zero.json", DocumentError::notRegularFile},
        {"huge.json", DocumentError::tooLarge},
        {"huge-link.json", DocumentError::tooLarge},
    };
    for (const auto& c : cases) {
        try {
            readDocument(dir / c.name);
            ADD_FAILURE() << c.name;
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), c.error) << c.name;
            // The message has to contain the name asked for, so for a link it is the link's name
            // and not only that of its target.
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(make_error_code(DocumentError::tooLarge).message(), "larger than 16 MiB");
}

TEST(Files, NewFoldersGetTheModeAndExistingOnesKeepTheirs) {
    TempDir dir;
    std::filesystem::create_directory(dir / "old");
    ::chmod((dir / "old").c_str(), 0755);
    // Under 077 a plain mkdir with 0711 would give 0700. Finding 0711 below shows that the mode is
    // set regardless of the umask.
    const mode_t old = ::umask(077);
    createFolders(dir / "old" / "a" / "b", 0711);
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "old"), 0755u);
    EXPECT_EQ(modeOf(dir / "old" / "a"), 0711u);
    EXPECT_EQ(modeOf(dir / "old" / "a" / "b"), 0711u);
    // Asking again with another mode changes nothing, as the folder is already there.
    createFolders(dir / "old" / "a", 0700);
    EXPECT_EQ(modeOf(dir / "old" / "a"), 0711u);

    writeFileAtomically(dir / "file", "");
    // A file stands where a parent folder is needed, so the error is about the kind of the entry,
    // not about a missing one.
    EXPECT_EQ(errorOf([&] { createFolders(dir / "file" / "a", 0700); }), ENOTDIR);
}

// Someone who can write to the folder above swaps the new folder for a link
// between its making and its mode being set: the link's target keeps its
// mode. The swap is made a few thousand times: one landing in that moment
// would show.
TEST(Files, ANewFolderSwappedForALinkGivesItsModeToNothingElse) {
    TempDir dir;
    std::filesystem::create_directory(dir / "open");
    writeFileAtomically(dir / "victim", "", 0644);
    // Both values are shared by the two threads, so they are atomic: one tells the swapper to end,
    // the other counts the links it managed to put in place.
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        const std::string made = (dir / "open/made").string();
        const std::string away = (dir / "open/away").string();
        const std::string victim = (dir / "victim").string();
        while (!stop.load()) {
            // Succeeds only when there is something at that name to move away. The main thread may
            // make the folder again before the link is placed; symlink then fails and the round
            // isn't counted.
            if (::rename(made.c_str(), away.c_str()) == 0) {
                if (::symlink(victim.c_str(), made.c_str()) == 0) swaps.fetch_add(1);
                std::filesystem::remove_all(away);
            }
        }
    });
    // Ends after 3000 swaps or 20000 attempts, or as soon as the victim's mode has changed, since
    // that already decides the test.
    for (int attempt = 0; attempt < 20000 && swaps.load() < 3000 && modeOf(dir / "victim") == 0644u; ++attempt) {
        try {
            createFolders(dir / "open/made", 0700);
        } catch (const std::system_error&) {
        }
        // Clears the name, folder or link, so the next round makes the folder anew. It may fail
        // when the swapper has just moved it, which doesn't matter.
        std::error_code ignored;
        std::filesystem::remove(dir / "open/made", ignored);
    }
    stop.store(true);
    // The thread uses variables of this function, so it has to end before they go and before the
    // results are read.
    swapper.join();
    // Without a single swap the unchanged mode below would prove nothing.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(modeOf(dir / "victim"), 0644u);
}

TEST(Files, FollowingLinksEndsWhereTheChainEnds) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    std::filesystem::create_symlink("real/doc.json", dir / "first");
    // The chain mixes both kinds of link: this one is absolute, and the one it leads to is
    // relative to the folder it lies in.
    std::filesystem::create_symlink(dir / "first", dir / "second");
    // A path that isn't a link comes back as it is, even when nothing exists there.
    EXPECT_EQ(followingLinks(dir / "plain"), dir / "plain");
    EXPECT_EQ(followingLinks(dir / "first"), dir / "real" / "doc.json") << "the end need not exist";
    EXPECT_EQ(followingLinks(dir / "second"), dir / "real" / "doc.json");
    // A link to itself: following has to give up with an error rather than go on forever.
    std::filesystem::create_symlink("loop", dir / "loop");
    EXPECT_EQ(errorOf([&] { followingLinks(dir / "loop"); }), ELOOP);
}

// Goes down the order of sources by taking them away one at a time: an absolute XDG_DATA_HOME
// wins, a relative or unset one gives way to .local/share under HOME, and without HOME the
// password database is asked.
TEST(DataFolder, FollowsXdgDataHomeThenHome) {
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(userDataFolder(), "/data/here");
    EXPECT_EQ(corvaneDataFolder(), "/data/here/Corvane");
    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(userDataFolder(), "/home/someone/.local/share");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(corvaneDataFolder(), "/home/someone/.local/share/Corvane");
    ::unsetenv("HOME");
    // Falls back to the password database, which knows every user here.
    EXPECT_FALSE(userDataFolder().empty());
}

} // namespace
} // namespace corvane
