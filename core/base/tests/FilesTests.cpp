#include "core/base/DataFolder.hpp"
#include "core/base/Files.hpp"

#include "core/base/tests/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <system_error>

namespace corvane {
namespace {

using testing::TempDir;

int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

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
    writeFileAtomically(path, std::string(200000, 'x'));
    EXPECT_EQ(readFile(path).size(), 200000u);
    writeFileAtomically(path, "");
    EXPECT_EQ(readFile(path), "");
    // Nothing but the document is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, ModeFollowsTheUmaskUnlessGiven) {
    TempDir dir;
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
    EXPECT_EQ(errorOf([&] { writeFileAtomically(dir / "no" / "such" / "folder.json", "x"); }), ENOENT);

    // Renaming over a folder fails: the folder and its content stay, the
    // temporary file is gone.
    std::filesystem::create_directory(dir / "taken");
    writeFileAtomically(dir / "taken" / "inside", "kept");
    EXPECT_NE(errorOf([&] { writeFileAtomically(dir / "taken", "x"); }), 0);
    EXPECT_EQ(readFile(dir / "taken" / "inside"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, AWriterTakesPiecesAndLeavesNothingUncommitted) {
    TempDir dir;
    const auto path = dir / "export.txt";
    writeFileAtomically(path, "old");
    {
        AtomicFileWriter file(path);
        file.write("new ");
        file.write("content");
        EXPECT_EQ(readFile(path), "old") << "untouched until the commit";
        file.commit();
    }
    EXPECT_EQ(readFile(path), "new content");
    {
        AtomicFileWriter abandoned(path);
        abandoned.write("half of it");
    }
    EXPECT_EQ(readFile(path), "new content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file left";
}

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
