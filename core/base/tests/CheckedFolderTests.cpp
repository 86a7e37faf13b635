/*
 * Checks, on real folders, which paths CheckedFolder agrees to open and what can be done through a
 * folder once it is open. A typical test builds a small tree in a temporary folder, sets modes,
 * owners and links, and compares either the opened path or the failure's text with what it
 * expects. HOME and the umask belong to the whole process, so they are changed through scope
 * objects that put them back. Steps that need a second user run only as root, because only root
 * can give files away; without it those steps are left out and the rest still counts.
 */
#include "core/base/CheckedFolder.hpp"

#include "core/base/Files.hpp"
#include "core/base/tests/StatedUserGroups.hpp"
#include "core/base/tests/TempDir.hpp"
#include "core/base/tests/Umask.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::Umask;
using Options = CheckedFolder::Options;

// Another user to hand a file or folder to: only root can.
constexpr uid_t otherUser = 65534;
bool canHandOver() {
    return ::geteuid() == 0;
}
// Changes a link itself, not what it leads to, which the cases with another user's link need. A
// failed assertion here leaves only this helper; the test calling it goes on.
void handOver(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), otherUser, otherUser), 0) << path;
}

// Looks at the name itself without following a link. The mask keeps the permission bits together
// with the sticky, setuid and setgid bits.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Only the last folder gets exactly this mode, as chmod isn't subject to the umask. Parents made
// on the way get the default mode less the umask, so a test that cares about a parent's mode sets
// it separately afterwards.
void makeFolder(const fs::path& path, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// What opening a folder gives: its path, or the failure's text.
std::string opening(const fs::path& path, Options options = {}) {
    // Success and refusal both become text, so one comparison covers either outcome. Only
    // CheckedFolder's own failure is caught; an exception of another type escapes and fails the
    // test.
    try {
        return "opened " + CheckedFolder::open(path.string(), options).path();
    } catch (const CheckedFolder::Failure& failure) {
        return failure.what();
    }
}

// HOME for one scope.
class Home {
public:
    // The old value is copied into a string before setenv, since the pointer from getenv may not
    // outlive the change.
    explicit Home(const fs::path& home) {
        if (const char* old = std::getenv("HOME")) old_ = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~Home() {
        // No old value means HOME was unset, which is put back as unset rather than as an empty
        // string.
        if (old_) {
            ::setenv("HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }
    // A copy would put the old value back a second time, perhaps in the middle of another scope.
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

private:
    // Empty when HOME wasn't set at the start of the scope.
    std::optional<std::string> old_;
};

// Each case gets a fresh temporary folder, so the modes and links of one can't affect the next.
// The expected text names the folder at which the walk stopped, which shows that the right one was
// refused and not merely that opening failed.
TEST(CheckedFolder, EveryFolderOnThePathMustBeTheUsersOrRootsAndClosedToOthers) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> arrange; // in the test's folder
        std::string path;                             // opened, in the test's folder
        std::string expected;                         // with "@" for the test's folder
        bool needsRoot = false;
    };
    const std::vector<Case> cases{
        {"the user's folders", [](const fs::path& d) { makeFolder(d / "a/b", 0755); }, "a/b", "opened @/a/b"},
        {"a folder others can write to",
         [](const fs::path& d) {
             // The folder opened is itself 0755, so the refusal can only come from the check of
             // the folder above it.
             makeFolder(d / "a/b", 0755);
             ::chmod((d / "a").c_str(), 0777);
         },
         "a/b", "@/a can be changed by other users"},
        {"the last folder open to others", [](const fs::path& d) { makeFolder(d / "a", 0777); }, "a",
         "@/a can be changed by other users"},
        {"a shared folder with the sticky bit and the user's folder below",
         [](const fs::path& d) {
             // Mode 01777 is that of a typical /tmp: everyone can add entries, but the sticky bit
             // keeps them from renaming or removing the user's folder. That is why this one passes
             // where plain 0777 is refused.
             makeFolder(d / "shared/mine", 0700);
             ::chmod((d / "shared").c_str(), 01777);
         },
         "shared/mine", "opened @/shared/mine"},
        {"another user's folder below a shared one",
         [](const fs::path& d) {
             makeFolder(d / "shared/theirs/inner", 0755);
             ::chmod((d / "shared").c_str(), 01777);
             // Done last and only for this folder: "inner" keeps its owner, so the refusal has to
             // come from its parent.
             handOver(d / "shared/theirs");
         },
         "shared/theirs/inner", "@/shared/theirs belongs to another user", true},
        {"another user's folder, closed to others",
         [](const fs::path& d) {
             makeFolder(d / "a/b", 0755);
             handOver(d / "a");
         },
         "a/b", "@/a belongs to another user", true},
        {"the user's link, followed",
         [](const fs::path& d) {
             makeFolder(d / "real/b", 0755);
             // The target is relative, so it is resolved from the folder holding the link. The
             // path reported afterwards is the one the link leads to, with "real" in place of
             // "link".
             fs::create_symlink("real", d / "link");
         },
         "link/b", "opened @/real/b"},
        {"the user's link to a folder below one open to others",
         [](const fs::path& d) {
             makeFolder(d / "open/target", 0700);
             ::chmod((d / "open").c_str(), 0777);
             // The link itself lies in a good place. Its absolute target passes through "open", so
             // the walk has to check the folders on the way to the target as well.
             fs::create_symlink(d / "open/target", d / "link");
         },
         "link", "@/open can be changed by other users"},
        {"another user's link to a folder of the user's",
         [](const fs::path& d) {
             makeFolder(d / "mine", 0700);
             fs::create_symlink("mine", d / "link");
             // The link alone changes hands; "mine" still belongs to the user. Checking only where
             // the link ends would miss this.
             handOver(d / "link");
         },
         "link", "@/link belongs to another user", true},
        {"links and dots",
         [](const fs::path& d) {
             makeFolder(d / "x/y", 0755);
             // From inside "x" the link leads to x/y. In "x/./up/../y" the dot changes nothing,
             // "up" goes to x/y, ".." goes back to x, and "y" ends at x/y.
             fs::create_symlink("../x/y", d / "x/up");
         },
         "x/./up/../y", "opened @/x/y"},
        {"a missing folder", [](const fs::path&) {}, "a/b", "can't open @/a: No such file or directory"},
        {"a file in the way",
         [](const fs::path& d) { writeFileAtomically(d / "file", "x"); }, "file/b",
         "can't open @/file: Not a directory"},
        {"a loop of links",
         [](const fs::path& d) {
             // Each of the two links leads to the other, so following them has no end; the error
             // names the link the path began with.
             fs::create_symlink("two", d / "one");
             fs::create_symlink("one", d / "two");
         },
         "one", "can't open @/one: Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that need another user are passed over without root, while the remaining ones
        // still run.
        if (c.needsRoot && !canHandOver()) continue;
        TempDir dir;
        c.arrange(dir.path());
        std::string expected = c.expected;
        // The temporary folder's name is known only now. Just the first "@" is replaced, so each
        // expected text holds exactly one.
        expected.replace(expected.find('@'), 1, dir.path().string());
        EXPECT_EQ(opening(dir / c.path), expected);
    }
}

// A folder made under umask 002 is writable by its group: still the user's
// own when nobody else (root aside) has the group as primary group or is
// listed in it, as with a private group; refused, saying so, otherwise.
TEST(CheckedFolder, AFolderItsGroupCanWriteToIsTheUsersWhenNobodyElseIsInTheGroup) {
    const uid_t me = ::geteuid();
    // A new folder normally gets the process's own group, so the groups stated below have to carry
    // this real number to apply to it.
    const gid_t group = ::getegid();
    const uid_t bob = 4242;
    using Group = UserGroups::Group;
    using User = UserGroups::User;
    // Gives the group and password entries as data, so the outcome doesn't depend on the accounts
    // of the machine running the test.
    struct Case {
        std::string name;
        std::map<gid_t, Group> groups;
        std::vector<User> users;
        mode_t mode;          // of the folder above the one opened
        std::string expected; // with "@" for the test's folder
    };
    // The name "staff" comes from the stated entry, whatever the machine calls the group with that
    // number.
    const std::string theirs = "@/a is writable by group staff, which has other members";
    const std::vector<Case> cases{
        {"the user's private group",
         {{group, {"staff", {}}}},
         {{"me", me, group}, {"bob", bob, group + 1}},
         0775,
         "opened @/a/b"},
        {"the user and root listed in it",
         {{group, {"staff", {"me", "root"}}}},
         {{"me", me, group + 1}, {"root", 0, 0}},
         0775,
         "opened @/a/b"},
        {"a group with no entry and nobody in it", {}, {{"me", me, group + 1}}, 0775, "opened @/a/b"},
        {"another user's primary group",
         {{group, {"staff", {}}}},
         {{"me", me, group}, {"bob", bob, group}},
         0775,
         theirs},
        {"another user listed in it",
         {{group, {"staff", {"me", "bob"}}}},
         {{"me", me, group}, {"bob", bob, group + 1}},
         0775,
         theirs},
        {"a listed name the password database does not know",
         {{group, {"staff", {"gone"}}}},
         {{"me", me, group}},
         0775,
         theirs},
        {"the private group, but others can write too",
         {{group, {"staff", {}}}},
         {{"me", me, group}},
         0777,
         "@/a can be changed by other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Folder "b" stays closed to the group, so only the mode of "a", set next, decides between
        // the cases.
        makeFolder(dir / "a/b", 0755);
        ::chmod((dir / "a").c_str(), c.mode);
        // Passed by address in the options, so it has to live until the opening is done.
        const testing::StatedUserGroups groups(c.groups, c.users);
        std::string expected = c.expected;
        expected.replace(expected.find('@'), 1, dir.path().string());
        EXPECT_EQ(opening(dir / "a/b", {.groups = &groups}), expected);
    }

    // The refusal says which group, and keeps its kind.
    TempDir dir;
    // Here the folder opened is itself the group-writable one, not its parent as in the table.
    makeFolder(dir / "a", 0775);
    const testing::StatedUserGroups shared({{group, {"staff", {"bob"}}}}, {{"bob", bob, group + 1}});
    try {
        CheckedFolder::open((dir / "a").string(), {.groups = &shared});
        // Reached only when nothing was thrown; without it a folder wrongly accepted would pass
        // unnoticed.
        ADD_FAILURE() << "opened";
    } catch (const CheckedFolder::Failure& failure) {
        // The error code, the kind and the reason are checked apart from the full text. The reason
        // leaves out the path, which the text of the table's cases puts in front of it.
        EXPECT_EQ(failure.code(), TrustError::groupCanWrite);
        EXPECT_TRUE(failure.isRefusal());
        EXPECT_EQ(failure.why(), "is writable by group staff, which has other members");
    }
}

// Made with their parents when asked, each 0700 whatever the umask; the last
// one, when the user's, narrowed when asked.
TEST(CheckedFolder, MissingFoldersAreMadePrivateAndTheLastIsNarrowedWhenAsked) {
    TempDir dir;
    // With a umask of 0 nothing is masked away, so the 0700 seen below must come from the code
    // that makes the folders.
    const Umask everyone(0);
    // None of the three folders exists yet, so one call has to make the whole chain.
    EXPECT_EQ(opening(dir / "a/b/c", {.create = true}), "opened " + (dir / "a/b/c").string());
    for (const char* made : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(modeOf(dir / made), 0700u) << made;

    makeFolder(dir / "open", 0777);
    EXPECT_EQ(opening(dir / "open"), (dir / "open").string() + " can be changed by other users");
    EXPECT_EQ(modeOf(dir / "open"), 0777u) << "a refused folder is left as it is";
    // The same folder that was refused just above is now accepted, because its mode is narrowed
    // from 0777 to 0700 as part of opening.
    EXPECT_EQ(opening(dir / "open", {.makePrivate = true}), "opened " + (dir / "open").string());
    EXPECT_EQ(modeOf(dir / "open"), 0700u);

    // Only the last: a folder open to others above it is refused all the same.
    makeFolder(dir / "open2/inner", 0777);
    ::chmod((dir / "open2").c_str(), 0777);
    // Asking for a private folder doesn't excuse the parent: the refusal comes at "open2", and the
    // inner folder's mode is still unchanged afterwards.
    EXPECT_EQ(opening(dir / "open2/inner", {.makePrivate = true}),
              (dir / "open2").string() + " can be changed by other users");
    EXPECT_EQ(modeOf(dir / "open2/inner"), 0777u);

    const CheckedFolder a = CheckedFolder::open((dir / "a").string());
    // The name is taken from the folder already open: "b" exists from before and only "new" is
    // made, again with 0700 under the umask of 0.
    EXPECT_EQ(a.folder("b/new", {.create = true}).path(), (dir / "a/b/new").string());
    EXPECT_EQ(modeOf(dir / "a/b/new"), 0700u);
    EXPECT_TRUE(a.isUsers());

    // Without root the test ends here as passed; what follows needs a folder of another user.
    if (!canHandOver()) return;
    makeFolder(dir / "theirs", 0777);
    handOver(dir / "theirs");
    // Root could change this folder's mode, yet ownership decides first: the folder is refused and
    // keeps 0777.
    EXPECT_EQ(opening(dir / "theirs", {.makePrivate = true}), (dir / "theirs").string() + " belongs to another user");
    EXPECT_EQ(modeOf(dir / "theirs"), 0777u);
}

// The walk starts at the home folder for a path inside it: what is above the
// home folder is the system's, and is not looked at.
TEST(CheckedFolder, APathInsideTheHomeFolderIsCheckedFromTheHomeFolder) {
    TempDir dir;
    // The folder "open" lies above home and is made writable by everyone below. It therefore shows
    // where a walk began: one from the root is refused there, one from home never meets it.
    makeFolder(dir / "open/home/data", 0755);
    makeFolder(dir / "open/elsewhere", 0755);
    ::chmod((dir / "open").c_str(), 0777);
    {
        const Home home(dir / "open/home");
        EXPECT_EQ(opening(dir / "open/home/data"), "opened " + (dir / "open/home/data").string());
        // This path shares "open" with the home folder but isn't inside home, so it gets the full
        // walk and is refused.
        EXPECT_EQ(opening(dir / "open/elsewhere"), (dir / "open").string() + " can be changed by other users");
        // Leaving it by ".." checks from the root.
        EXPECT_EQ(opening(dir / "open/home/../home/data"), (dir / "open").string() + " can be changed by other users");
        ::chmod((dir / "open/home").c_str(), 0777);
        EXPECT_EQ(opening(dir / "open/home/data"), (dir / "open/home").string() + " can be changed by other users")
            << "the home folder itself is checked";
    }
}

// A shell reaches a path from the home folder as the system does: ".."
// above a home folder that is a link leads above where the link leads, and
// the walk checks that folder, not the one beside the link.
TEST(CheckedFolder, LeavingAHomeFolderThatIsALinkGoesUpFromWhereItLeads) {
    TempDir dir;
    makeFolder(dir / "real/home", 0755);
    // Two folders named shared/History are made: this one below "real", where the home link leads,
    // with an open parent, and a harmless one beside the link. Dropping "home/.." from the text
    // would pick the harmless one.
    makeFolder(dir / "real/shared/History", 0755);
    ::chmod((dir / "real/shared").c_str(), 0777);
    makeFolder(dir / "shared/History", 0755); // beside the link, never reached by the system
    fs::create_symlink(dir / "real/home", dir / "home");
    const Home home(dir / "home");
    // Confirms the premise first: the system itself resolves the path to the folder under "real".
    // If that didn't hold, the expectations below would mean nothing.
    ASSERT_TRUE(fs::equivalent(dir / "home/../shared/History", dir / "real/shared/History"));

    EXPECT_EQ(opening(dir / "home/../shared/History"), (dir / "real/shared").string() + " can be changed by other users");
    // The link sits in real/home, so its ".." leads to "real" and on to real/shared, the open
    // folder.
    fs::create_symlink("../shared/History", dir / "real/home/up");
    EXPECT_EQ(opening(dir / "home/up"), (dir / "real/shared").string() + " can be changed by other users")
        << "a link's \"..\" the same";
    ::chmod((dir / "real/shared").c_str(), 0755);
    // With the parent closed again the same path opens, and the path reported is the resolved one
    // under "real".
    EXPECT_EQ(opening(dir / "home/../shared/History"), "opened " + (dir / "real/shared/History").string());
    const CheckedFolder start = CheckedFolder::open((dir / "home").string());
    // Going up from an already opened home folder gives the same place as the full path did.
    EXPECT_EQ(start.folder("../shared/History").resolvedPath(), (dir / "real/shared/History").string());
}

// The home folder is taken as its path names it, but a link there of
// another user's could be pointed elsewhere by them at any time.
TEST(CheckedFolder, AHomeFolderThatIsAnotherUsersLinkIsRefused) {
    if (!canHandOver()) GTEST_SKIP() << "only root can give a link to another user";
    TempDir dir;
    makeFolder(dir / "real/home/data", 0755);
    // Two links to the same folder, so that the owner of the link, changed below for the first
    // one, is the only difference between the two outcomes.
    fs::create_symlink(dir / "real/home", dir / "home");
    fs::create_symlink(dir / "real/home", dir / "mylink");
    handOver(dir / "home");
    {
        const Home home(dir / "home");
        EXPECT_EQ(opening(dir / "home/data"), (dir / "home").string() + " belongs to another user");
    }
    // The first HOME scope has ended by now, so this one saves the original value and not the
    // refused link.
    const Home home(dir / "mylink");
    // The home folder keeps the name HOME gives it, so the path still says "mylink" rather than
    // "real/home".
    EXPECT_EQ(opening(dir / "mylink/data"), "opened " + (dir / "mylink/data").string()) << "the user's own link";
}

// Puts a link, a FIFO and a folder where a file is expected and tries each way of using a file on
// them. What the link leads to is a file of the user's own, so a refusal can't be put down to its
// owner.
TEST(CheckedFolder, FilesAreUsedOnlyWhenRegularFilesOfTheUsersNeverThroughALinkAndWithoutBlocking) {
    TempDir dir;
    // Keeps the modes given below exact; 0644 would otherwise depend on the umask of whoever runs
    // the tests.
    const Umask everyone(0);
    makeFolder(dir / "f", 0700);
    writeFileAtomically(dir / "victim", "victim's own", 0644);
    writeFileAtomically(dir / "f/plain", "plain text", 0644);
    fs::create_symlink(dir / "victim", dir / "f/link");
    // Opening a FIFO normally waits for the other end. Nobody opens that here, so a blocking open
    // would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "f/fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "f/folder");
    const CheckedFolder folder = CheckedFolder::open((dir / "f").string());

    // Turns a use into text: the failure's message, or "used" when nothing was thrown. A use that
    // wrongly succeeds then shows up as a plain mismatch.
    auto refusal = [&](const std::function<void()>& use) -> std::string {
        try {
            use();
        } catch (const CheckedFolder::Failure& failure) {
            return failure.what();
        }
        return "used";
    };
    const std::string f = (dir / "f").string();
    for (const auto& [name, why] : {std::pair{"link", "is a link"}, std::pair{"fifo", "isn't a regular file"},
                                    std::pair{"folder", "isn't a regular file"}}) {
        SCOPED_TRACE(name);
        const std::string expected = f + "/" + name + " " + why;
        EXPECT_EQ(refusal([&] { folder.readFile(name, 1000); }), expected);
        EXPECT_EQ(refusal([&] { folder.openFile(name, O_WRONLY | O_APPEND, 0600); }), expected);
        EXPECT_EQ(refusal([&] { folder.makeFilePrivate(name); }), expected);
        EXPECT_FALSE(folder.hasUsersFile(name));
        // A name already taken is no exception here: the call returns false.
        EXPECT_FALSE(folder.createFile(name, "planted over")) << "what is there is left alone";
    }
    // Content and mode are both unchanged, so none of the calls wrote through the link or set a
    // mode through it. The FIFO's mode shows the same for a file of the wrong kind.
    EXPECT_EQ(readFile(dir / "victim"), "victim's own");
    EXPECT_EQ(modeOf(dir / "victim"), 0644u);
    EXPECT_EQ(modeOf(dir / "f/fifo"), 0644u);

    EXPECT_EQ(folder.readFile("plain", 1000), "plain text");
    EXPECT_TRUE(folder.hasUsersFile("plain"));
    folder.makeFilePrivate("plain");
    EXPECT_EQ(modeOf(dir / "f/plain"), 0600u);
    // "plain text" has 10 bytes, over the limit of 4, and is refused rather than cut short.
    EXPECT_EQ(refusal([&] { folder.readFile("plain", 4); }), "can't read " + f + "/plain: File too large");
    EXPECT_EQ(refusal([&] { folder.readFile("missing", 4); }), "can't open " + f + "/missing: No such file or directory");
    // A missing file has nothing to make private: the call doesn't throw, and the next line shows
    // that it doesn't create the file either.
    folder.makeFilePrivate("missing");
    EXPECT_FALSE(folder.entry("missing"));

    EXPECT_TRUE(folder.createFile("new", "data"));
    EXPECT_EQ(modeOf(dir / "f/new"), 0600u);
    EXPECT_EQ(readFile(dir / "f/new"), "data");
    // The file doesn't exist and the flags don't ask for its creation, yet it is made, with the
    // mode given as the last argument.
    const FileDescriptor log = folder.openFile("log", O_WRONLY | O_APPEND, 0600);
    EXPECT_TRUE(log);
    EXPECT_EQ(modeOf(dir / "f/log"), 0600u);

    // Replacing and removing take the name itself, never a link's target.
    folder.writeFileAtomically("link", "replaced", 0600);
    EXPECT_FALSE(fs::is_symlink(dir / "f/link"));
    EXPECT_EQ(readFile(dir / "f/link"), "replaced");
    fs::create_symlink(dir / "victim", dir / "f/link2");
    EXPECT_TRUE(folder.remove("link2"));
    // The name is gone after the first call, and removing it again reports false instead of
    // throwing.
    EXPECT_FALSE(folder.remove("link2"));
    EXPECT_EQ(readFile(dir / "victim"), "victim's own");

    if (!canHandOver()) return;
    // Mode 0666 lets everyone read and write the file, so the refusals below come from its owner
    // and not from a lack of permission.
    writeFileAtomically(dir / "f/theirs", "theirs", 0666);
    handOver(dir / "f/theirs");
    EXPECT_EQ(refusal([&] { folder.readFile("theirs", 1000); }), f + "/theirs belongs to another user");
    EXPECT_EQ(refusal([&] { folder.makeFilePrivate("theirs"); }), f + "/theirs belongs to another user");
    EXPECT_EQ(modeOf(dir / "f/theirs"), 0666u);
}

// Once checked, the folder is used through its descriptor: a link put in
// its place afterwards, or the folder moved away, redirects nothing.
TEST(CheckedFolder, AFolderSwappedForALinkAfterTheCheckRedirectsNothing) {
    TempDir dir;
    makeFolder(dir / "History", 0700);
    makeFolder(dir / "elsewhere", 0777);
    const CheckedFolder folder = CheckedFolder::open((dir / "History").string());

    // The order matters: the folder is opened first, then moved, and only then does a link take
    // its old name. A later use by path would land in "elsewhere".
    fs::rename(dir / "History", dir / "moved");
    fs::create_symlink(dir / "elsewhere", dir / "History");

    folder.writeFileAtomically("hook", "the user's hook", 0600);
    EXPECT_TRUE(folder.createFile("enabled"));
    // Each way of making something is tried after the swap: replacing a file, creating one,
    // opening one and making a folder.
    folder.openFile("log", O_WRONLY | O_APPEND, 0600);
    const CheckedFolder inner = folder.folder("inner", {.create = true});
    // Nothing arrived where the link leads; the lines below find all four in the folder that was
    // moved.
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_EQ(readFile(dir / "moved/hook"), "the user's hook");
    EXPECT_TRUE(fs::exists(dir / "moved/enabled"));
    EXPECT_TRUE(fs::exists(dir / "moved/log"));
    EXPECT_TRUE(fs::is_directory(dir / "moved/inner"));
    // The descriptor follows the folder through its renaming, so the path asked for now is the new
    // one and not the path it was opened by.
    EXPECT_EQ(folder.resolvedPath(), (dir / "moved").string());
}

} // namespace
} // namespace corvane
